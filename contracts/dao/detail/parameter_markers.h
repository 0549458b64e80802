#pragma once

#include <QString>
#include <QStringList>

namespace pubs::dao::detail {

// A query text whose parameters are written by name, `:name`, turned into the engine's `?`
// markers:
//
//   "SELECT CodeValue10 FROM Code10 WHERE CodeType10 = :CodeType ORDER BY CodeValue10"
//   statement  "SELECT CodeValue10 FROM Code10 WHERE CodeType10 = ? ORDER BY CodeValue10"
//   markers    {"CodeType"}
//   parameters {"CodeType"}
//
// A name may stand more than once; each standing gets its own marker. Quoted texts, quoted
// and bracketed names and comments are left as they are, so a colon inside them is no
// parameter, and "::" is no parameter either.
struct ParameterMarkers {
    QString statement;
    QStringList markers;     // the parameter name of each `?`, in order
    QStringList parameters;  // each name once, in order of first standing, as first written

    // The position of `name` among the parameters, matched without regard to case; -1 when
    // the query has no such parameter.
    int parameterIndex(const QString& name) const;
};

ParameterMarkers parameterMarkers(const QString& query);

}  // namespace pubs::dao::detail

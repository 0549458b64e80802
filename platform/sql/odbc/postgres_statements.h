#pragma once

#include <QStringList>
#include <QStringView>

#include <optional>

namespace pubs::sql {

// Whether PostgreSQL would read `sql` as more than one statement: a ';' outside literals,
// quoted names and comments that is followed by more than spaces and comments. A literal,
// quoted name or comment that does not end counts as more too, since the text then does not
// say where its statement ends.
//
// The server reads a backslash in a '...' literal as an escape or as itself, as the session's
// standard_conforming_strings says, and a statement can change that setting; so a text is
// one statement only when it is one both ways:
//
//   holdsSeveralPostgresStatements(u"select ';' from t;")                    // false
//   holdsSeveralPostgresStatements(u"select 1; delete from t")               // true
//   holdsSeveralPostgresStatements(u"select $$;$$, E'\\';', \"a;b\" -- ;")   // false
//   holdsSeveralPostgresStatements(u"select '\\' ; delete from t; select '") // true
bool holdsSeveralPostgresStatements(QStringView sql);

// For each parameter marker of an INSERT INTO t (columns) VALUES (markers) or an UPDATE t SET
// column = marker, ... [WHERE ...]: the column it is the value of, or an empty text for a marker
// of the WHERE part. Empty when the statement has another form or writes a value that is no
// bare marker, since a value too long may then be one that no parameter holds:
//
//   writtenColumns(u"update authors set au_lname = ?, \"City\" = ? where au_id = ?")
//                                                        // {"au_lname", "City", ""}
//   writtenColumns(u"update authors set au_lname = upper(?)")   // {}
QStringList writtenColumns(QStringView sql);

// `sql` with its markers numbered as PostgreSQL numbers parameters ($1, $2, ...), for a PREPARE
// of it. None for a text with a literal, a comment or a '$', in which the markers that the
// ODBC driver finds need not be the '?' tokens found here:
//
//   numberedMarkers(u"update t set \"a?\" = ? where k = ?")   // "update t set \"a?\" = $1 where k
//   = $2" numberedMarkers(u"update t set a = '?' where k = ?")       // none
std::optional<QString> numberedMarkers(QStringView sql);

}  // namespace pubs::sql

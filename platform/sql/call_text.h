#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace pubs::sql {

// One part of a procedure's name as the call wrote it: the name without its quotes, and
// whether it was quoted ("name" or [name], where a doubled closing quote stands for one).
struct NamePart {
    QString text;
    bool quoted = false;

    bool operator==(const NamePart&) const = default;
};

// An ODBC procedure call escape, which programs send for a stored procedure:
//
//   {call GetTitleAuthorList}
//   {call spStates()}
//   {? = call AuthorTitleByRoyalty(?, ?)}
//   {? = call master.dbo.sp_password(?, ?)}
//
// The name has one to three parts ([database.][schema.]procedure), all kept as written; the
// arguments are parameter markers only. The return value, when asked for, is the first marker.
struct CallText {
    bool hasReturnValue = false;
    QList<NamePart> name;
    int arguments = 0;  // markers between the parentheses

    const NamePart& procedure() const { return name.back(); }
    // The markers of the call in order: the return value's first, then the arguments.
    int markerCount() const { return arguments + (hasReturnValue ? 1 : 0); }
};

// The call `text` holds, or nullopt when it is no procedure call (a statement, or another
// ODBC escape such as {fn ...}). Leading and trailing white space is allowed. A text that
// starts as a call escape ("{call" or "{? = call") but breaks its form, or passes anything
// but markers, throws Error naming what is wrong, with `source` as the error's source.
std::optional<CallText> parseCallText(QStringView text, const QString& source);

// The call escape that parseCallText() reads as `call`: "{? = call dbo.\"Name\"(?, ?)}", with
// each quoted part of the name in double quotes.
QString callEscape(const CallText& call);

}  // namespace pubs::sql

#pragma once

#include <QStringList>
#include <QStringView>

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

}  // namespace pubs::sql

#pragma once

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

}  // namespace pubs::sql

#pragma once

#include "contracts/rdo/rdo_error.h"

#include <QString>

namespace pubs::rdo {

class rdoConnection;

// The default environment: the one the programs open their connections on.
class rdoEnvironment {
public:
    // Opens the data source `dsName` (see settings::openDataSource): the data source of
    // odbc.ini, or for "pubs" with none defined the suite's configured database. Login
    // details the data source lacks are asked in the suite's login dialog.
    //
    // The connection connects anew after the server lost its link, as the same login (the
    // suite's own behaviour; see contracts/detail/reconnecting_driver.h): the call that met the
    // loss fails, saying that the next try connects anew, and the next call that needs the
    // server opens a new link first. A keyset result set, and one read whole, goes on over the
    // new link, on the row it stood on, with an edit that Update had not yet written; a
    // forward-only one, whose rows were the lost link's statement, is closed.
    rdoConnection OpenConnection(const QString& dsName);
};

// The process's one remote-data engine, there on first use:
//
//   rdoConnection cn = rdo::engine().rdoEnvironments(0).OpenConnection(QStringLiteral("pubs"));
//   rdoResultset rs = cn.OpenResultset(QStringLiteral("SELECT pub_id FROM publishers"),
//                                      rdOpenKeyset, rdConcurValues);
//
// Every operation of the object model that fails throws sql::Error, and its messages are then
// in rdoErrors().
class rdoEngine {
public:
    // Only the default environment, 0, exists.
    rdoEnvironment rdoEnvironments(int index);
    rdoErrorList& rdoErrors() { return errors_; }

private:
    friend rdoEngine& engine();
    rdoEngine() = default;

    rdoErrorList errors_;
};

rdoEngine& engine();

}  // namespace pubs::rdo

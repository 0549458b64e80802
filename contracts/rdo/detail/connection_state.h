#pragma once

#include "contracts/detail/reconnecting_driver.h"

#include <memory>
#include <vector>

namespace pubs::rdo::detail {

struct ResultsetState;

inline const QString kConnectionSource = QStringLiteral("rdoConnection");

struct ConnectionState {
    // Connects anew after the server lost the link: see rdoEnvironment::OpenConnection.
    std::unique_ptr<contracts::detail::ReconnectingDriver> driver;
    std::vector<std::weak_ptr<ResultsetState>> resultsets;  // closed with the connection

    ~ConnectionState() { close(); }
    // The driver of the open connection, connected anew first after a lost link.
    sql::Driver& openDriver();
    void close();
    // The failure as the caller gets it (ReconnectingDriver::failed).
    sql::Error failed(const sql::Error& error) const;
    // As a new link replaces the lost one: the result sets whose rows come from a statement of
    // the lost link close; a keyset, and rows read whole, go on over the new link.
    void closeStatementResultsets();
};

}  // namespace pubs::rdo::detail

/*
 * Holds a connection's driver and weak references to its resultsets, so the connection can reach
 * them without keeping them alive; destruction closes it too.
 */
#pragma once

#include "platform/sql/driver.h"

#include <memory>
#include <vector>

namespace pubs::rdo::detail {

struct ResultsetState;

inline const QString kConnectionSource = QStringLiteral("rdoConnection");

struct ConnectionState {
    std::unique_ptr<sql::Driver> driver;
    std::vector<std::weak_ptr<ResultsetState>> resultsets;  // closed with the connection

    ~ConnectionState() { close(); }
    sql::Driver& openDriver();
    void close();
};

}  // namespace pubs::rdo::detail

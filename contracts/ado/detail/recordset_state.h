#pragma once

#include "contracts/ado/connection.h"
#include "contracts/ado/constants.h"
#include "contracts/ado/detail/connection_state.h"
#include "platform/sql/cursor/cursor.h"

#include <QString>

#include <functional>
#include <memory>

namespace pubs::ado::detail {

inline const QString kRecordsetSource = QStringLiteral("ADODB.Recordset");

struct RecordsetState {
    CursorLocationEnum cursorLocation = adUseServer;
    std::weak_ptr<ConnectionState> connection;
    std::unique_ptr<sql::Cursor> cursor;
    // Copies output parameter values back to their Command when the recordset closes.
    std::function<void()> onRowsDone;

    // Column lookups by name happen for every field of every row, mostly with the same few
    // literal names: remembering where each literal's characters live turns them into a
    // pointer comparison.
    struct NameHit {
        const QChar* data = nullptr;
        qsizetype size = 0;
        int column = -1;
    };
    mutable NameHit hits[16];

    // A recordset released without Close is closed by its release, as an object's last
    // reference going closes it.
    ~RecordsetState();

    sql::Cursor& openCursor() const;
    int columnIndex(const QString& name) const;
    ConnectionState* connectionState() const;
    // Drops the rows not read yet; the cursor is gone afterwards even when finishing the rows
    // (a procedure's last statements) fails.
    void close();

    // Runs one operation; a failure is recorded in the connection's error collection. The
    // connection is looked up only then: field reads are the hottest path of every list.
    template <class Operation>
    decltype(auto) run(Operation&& operation) const {
        try {
            return operation();
        } catch (const sql::Error& error) {
            if (ConnectionState* c = connectionState())
                throw c->failed(error);
            throw;
        }
    }
};

}  // namespace pubs::ado::detail

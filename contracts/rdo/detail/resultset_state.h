/*
 * Holds what one resultset works on: its cursor, edit mode and two callbacks, empty until set.
 */
#pragma once

#include "contracts/rdo/constants.h"
#include "platform/sql/cursor/cursor.h"

#include <functional>
#include <memory>

namespace pubs::rdo::detail {

inline const QString kResultsetSource = QStringLiteral("rdoResultset");

struct ResultsetState {
    std::unique_ptr<sql::Cursor> cursor;
    EditModeConstants editMode = rdEditNone;
    std::function<void()> rowCurrencyChange;
    std::function<void()> beforeUpdate;

    sql::Cursor& openCursor() const;
    int columnIndex(const QString& name) const;
    // Resets both together, so no edit outlives its cursor; the callbacks stay set.
    void close() { cursor.reset(); editMode = rdEditNone; }
};

}  // namespace pubs::rdo::detail

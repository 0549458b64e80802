/*
 * Supplies what a cursor does unless its class overrides it: scrolling back, editing and resyncing
 * throw, so a forward-only, read-only cursor implements just the pure virtual calls. moveBy() is
 * built on the virtual single steps and therefore follows each cursor's own ends and refusals.
 */
#include "platform/sql/cursor/cursor.h"

#include "platform/sql/error.h"

namespace pubs::sql {

namespace {
const QString kCursorSource = QStringLiteral("ADODB.Recordset");
}

void throwNoCurrentRecord() {
    throw Error::layer(status::kNoCurrentRecord,
                       QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                      "deleted. Requested operation requires a current record."),
                       kCursorSource);
}

void throwReadOnlyCursor() {
    throw Error::layer(status::kNotSupported,
                       QStringLiteral("Current Recordset does not support updating. This may be a "
                                      "limitation of the provider, or of the selected locktype."),
                       kCursorSource);
}

namespace {

[[noreturn]] void throwForwardOnly() {
    throw Error::layer(status::kNotSupported,
                       QStringLiteral("The cursor moves forward only; open a keyset cursor to "
                                      "move back and forth."),
                       kCursorSource);
}

}  // namespace

void Cursor::moveFirst() { throwForwardOnly(); }
void Cursor::moveLast() { throwForwardOnly(); }
void Cursor::movePrevious() { throwForwardOnly(); }
void Cursor::refreshCurrent() { throwForwardOnly(); }

void Cursor::moveBy(long rows) {
    // A forward-only cursor that keeps the defaults throws here, and for a negative count too,
    // since its atStart() stays false.
    if (rows == 0)
        refreshCurrent();
    // The end is tested before each step, so overshooting raises no error: from the second of
    // three rows, moveBy(5) steps twice and stops at atEnd().
    for (; rows > 0 && !atEnd(); --rows)
        moveNext();
    for (; rows < 0 && !atStart(); ++rows)
        movePrevious();
}

// cancelUpdate() does nothing instead of throwing: with these calls refused, there is no edit to
// drop.
void Cursor::addNew() { throwReadOnlyCursor(); }
void Cursor::setValue(int, const Value&) { throwReadOnlyCursor(); }
void Cursor::update() { throwReadOnlyCursor(); }
void Cursor::deleteCurrent() { throwReadOnlyCursor(); }
void Cursor::updateBatch() { throwReadOnlyCursor(); }

void Cursor::resyncUnderlyingValues() {
    throw Error::layer(status::kNotSupported,
                       QStringLiteral("There is no refused update of the current row to resync."),
                       kCursorSource);
}

}  // namespace pubs::sql

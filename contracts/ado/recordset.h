#pragma once

#include "contracts/ado/connection.h"
#include "contracts/ado/constants.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <span>
#include <string_view>

namespace pubs::ado {

class Command;
namespace detail {
struct RecordsetState;
struct CommandSource;
}

// One column of a recordset's current row. Valid while its recordset object lives; its value
// follows the current row.
class Field {
public:
    QString Name() const;
    // The current row's value; the invalid QVariant for NULL. Throws at EOF.
    QVariant Value() const;
    // Sets the value in the row being edited or added (updatable cursors only).
    void SetValue(const QVariant& value);
    // The current row's value as it was read, before the edit that Value() shows.
    QVariant OriginalValue() const;
    // The value the database holds now, as far as the recordset knows: after an Update refused
    // because someone else changed the row since it was read, the row read again at the refusal
    // (NULL when it was deleted, which Status() tells); otherwise OriginalValue().
    QVariant UnderlyingValue() const;

private:
    friend class Recordset;
    friend class FieldTexts;
    Field(std::shared_ptr<detail::RecordsetState> state, int column)
        : state_(std::move(state)), column_(column) {}

    std::shared_ptr<detail::RecordsetState> state_;
    int column_;
};

// Not of the object model: the current row's values of some fields of one recordset as the
// UTF-8 bytes the engine holds, for fills of many rows, which then need no text object per value
// and one call per row. Made once, read at every row:
//
//   const ado::FieldTexts texts({rs.Fields(QStringLiteral("au_id")), rs.Fields(QStringLiteral("city"))});
//   std::string_view bytes[2];
//   for (; !rs.Eof(); rs.MoveNext())
//       if (texts.read(bytes))
//           use(bytes[0], bytes[1]);
//       else
//           ...  // the fields' Value()
class FieldTexts {
public:
    static constexpr std::size_t kMaxFields = 16;

    // Fields of one recordset, at most kMaxFields of them; for any others read() is always false.
    explicit FieldTexts(std::span<const Field> fields);

    // The current row's values into `bytes`, one view each, valid until the recordset moves,
    // when the engine holds every one as such a text; false otherwise (a NULL, a number, a
    // client cursor), and Value() is the way to read them.
    bool read(std::string_view* bytes) const;

private:
    std::shared_ptr<detail::RecordsetState> state_;  // null when read() is always false
    int columns_[kMaxFields] = {};
    std::size_t count_ = 0;
};

// A recordset object. Copies share one object. Open it on a table name, a statement or a
// Command; after Open the first row is current, or EOF is true at once.
//
//   Recordset rs;
//   rs.Open(QStringLiteral("authors"), cn, adOpenForwardOnly, adLockReadOnly);
//   while (!rs.Eof()) {
//       use(rs.Fields(QStringLiteral("au_id")).Value());
//       rs.MoveNext();
//   }
//   rs.Close();
//
// Eof() is the object model's EOF, named so because EOF is a macro of the C library.
class Recordset {
public:
    Recordset();

    // Must be set before Open: adUseClient reads every row at open into the recordset, so it
    // stays readable by another component and needs no server cursor.
    void SetCursorLocation(CursorLocationEnum location);
    CursorLocationEnum CursorLocation() const;

    void Open(const QString& source, const Connection& activeConnection,
              CursorTypeEnum cursorType = adOpenForwardOnly, LockTypeEnum lockType = adLockReadOnly,
              long options = adCmdUnspecified);
    void Open(const Command& source, CursorTypeEnum cursorType = adOpenForwardOnly,
              LockTypeEnum lockType = adLockReadOnly, long options = adCmdUnspecified);
    void Close();
    ObjectStateEnum State() const;

    bool Eof() const;
    void MoveNext();

    Field Fields(const QString& name) const;
    Field Fields(int index) const;
    int FieldCount() const;

    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete(AffectEnum affectRecords = adAffectCurrent);
    void UpdateBatch(AffectEnum affectRecords = adAffectAll);
    // adRecOK, or after an Update refused because someone else changed or deleted the row since
    // it was read, adRecConcurrencyViolation, with adRecDBDeleted when the row is gone. The
    // refused edit stays, to be updated again or cancelled.
    long Status() const;

    Connection ActiveConnection() const;

    bool operator==(const Recordset& other) const { return state_ == other.state_; }
    const std::shared_ptr<detail::RecordsetState>& state() const { return state_; }

private:
    void open(const Connection& activeConnection, const detail::CommandSource& source,
              CursorTypeEnum cursorType, LockTypeEnum lockType);

    std::shared_ptr<detail::RecordsetState> state_;
};

}  // namespace pubs::ado

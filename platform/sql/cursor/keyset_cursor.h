#pragma once

#include "platform/sql/cursor/cursor.h"
#include "platform/sql/driver.h"

#include <QList>
#include <QString>

#include <optional>

namespace pubs::sql {

struct BoundValue {
    Value value;
    ParamType type = ParamType::Unknown;
};

// An updatable cursor over the rows of one table. The statement runs once at open; the rows it
// returns, with their primary keys, are the cursor's fixed keyset. Moving to a row reads it
// again by key, so the values are fresh and a row deleted by someone else shows as deleted.
// Changes are written by primary key with bound parameters:
//
//   Optimistic        Update writes at once, and only if the row still holds the values it was
//                     read with; otherwise it fails (row changed or gone) and writes nothing.
//   Pessimistic       the row being edited is locked (SELECT ... FOR UPDATE on a server; the
//                     transaction's write lock on SQLite) until the transaction ends, and
//                     Update writes it by key. Opened in a transaction of the caller's, the
//                     statement locks the rows as it reads them, so the values read are the
//                     ones an edit replaces; outside one, the first edit of a row begins a
//                     transaction of the cursor's own, locks and reads the row again, and
//                     Update commits it (CancelUpdate, or the cursor's end, rolls it back).
//   BatchOptimistic   Update keeps the change in the cursor; updateBatch() sends every pending
//                     change in one transaction, all or nothing, with the optimistic check.
//
// An edit or AddNew that is never updated is dropped with the cursor: nothing is written.
class KeysetCursor final : public Cursor {
public:
    enum class Concurrency { Optimistic, Pessimistic, BatchOptimistic };

    // `select` must read from one table, its primary-key columns among the selected ones.
    KeysetCursor(Driver& driver, const QString& select, const QList<BoundValue>& parameters,
                 Concurrency concurrency);
    ~KeysetCursor() override;
    KeysetCursor(const KeysetCursor&) = delete;
    KeysetCursor& operator=(const KeysetCursor&) = delete;

    const QStringList& columnNames() const override { return columns_; }
    bool atEnd() const override { return !adding() && current_ >= rows_.size(); }
    void moveNext() override;
    Value value(int column) const override;

    bool updatable() const override { return true; }
    void addNew() override;
    void setValue(int column, const Value& value) override;
    void update() override;
    void cancelUpdate() override;
    void deleteCurrent() override;
    void updateBatch() override;

    // The table the cursor writes to, as named in the statement.
    const QString& table() const { return table_; }

private:
    enum class RowState { Unchanged, Modified, Added, Deleted, Gone };
    struct Row {
        QList<Value> original;  // as last read from the database: the optimistic check
        QList<Value> current;   // with pending batch changes
        RowState state = RowState::Unchanged;
    };
    struct Edit {
        QList<Value> values;
        QList<bool> changed;
        bool adding = false;
    };

    bool adding() const { return edit_ && edit_->adding; }
    Row& currentRow();
    const Row& currentRow() const;
    void refresh(Row& row, bool lock);
    void commitOwnTransaction();
    void rollbackOwnTransaction() noexcept;
    void beginEdit();
    void write(const Row& row, RowState state);
    void insertRow(const QList<Value>& values, const QList<bool>& changed);
    void updateRow(const QList<Value>& original, const QList<Value>& values, const QList<bool>& changed,
                   bool checkOriginal);
    void deleteRow(const QList<Value>& original, bool checkOriginal);
    QString keyCondition(QList<BoundValue>& parameters, const QList<Value>& original,
                         bool allColumns) const;
    void bindAll(Statement& statement, const QList<BoundValue>& parameters) const;

    Driver& driver_;
    Concurrency concurrency_;
    QString table_;
    QStringList columns_;
    QStringList quotedColumns_;
    QList<int> keyColumns_;
    QList<Row> rows_;
    qsizetype current_ = 0;
    std::optional<Edit> edit_;
    bool lockedAtOpen_ = false;    // pessimistic: the rows were locked in the caller's transaction
    bool ownTransaction_ = false;  // pessimistic: the cursor began one for an edit
};

}  // namespace pubs::sql

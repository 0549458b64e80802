#pragma once

#include "contracts/dao/constants.h"
#include "contracts/dao/detail/parameter_markers.h"
#include "platform/sql/cursor/cursor.h"
#include "platform/sql/driver.h"
#include "platform/sql/error.h"

#include <QString>

#include <QList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace pubs::dao::detail {

struct RecordsetState;

inline const QString kDatabaseSource = QStringLiteral("DAO.Database");
inline const QString kRecordsetSource = QStringLiteral("DAO.Recordset");
inline const QString kQueryDefSource = QStringLiteral("DAO.QueryDef");

// The object model's own failures, with its trappable numbers in the automation facility.
namespace status {
constexpr qint32 kUpdateWithoutEdit = static_cast<qint32>(0x800A0BCC);  // 3020
constexpr qint32 kNoCurrentRecord = sql::status::kNoCurrentRecord;     // 3021
constexpr qint32 kReadOnly = static_cast<qint32>(0x800A0BD3);           // 3027
constexpr qint32 kTooFewParameters = static_cast<qint32>(0x800A0BF5);   // 3061
constexpr qint32 kNoInstallableIsam = static_cast<qint32>(0x800A0C62);  // 3170
constexpr qint32 kItemNotFound = sql::status::kItemNotFound;           // 3265
constexpr qint32 kObjectInvalid = static_cast<qint32>(0x800A0D5C);      // 3420
}  // namespace status

[[noreturn]] void fail(qint32 number, const QString& description, const QString& source);

struct DatabaseState {
    QString name;
    // Why the file is open for reading only; empty when it can be written.
    QString readOnlyReason;
    std::unique_ptr<sql::Driver> driver;
    std::vector<std::weak_ptr<RecordsetState>> recordsets;  // closed with the database

    ~DatabaseState();

    sql::Driver& openDriver() const;
    // Refuses a write to a database opened for reading only, saying why it is.
    void requireUpdatable() const;
    void close();
};

// A recordset and a query definition hold their database, as their parent: it stays open
// while they are used, until it is closed.
struct RecordsetState {
    std::shared_ptr<DatabaseState> database;
    std::unique_ptr<sql::Cursor> cursor;
    // Why the rows cannot be written; empty for an updatable recordset.
    QString readOnlyReason;
    EditModeEnum editMode = dbEditNone;
    // Before the first row: the cursor's own position, or a recordset without rows.
    bool bof = false;

    sql::Cursor& openCursor() const;
    int columnIndex(const QString& name) const;
    bool hasCurrentRecord() const;
    void requireCurrentRecord() const;
    // A recordset standing at both BOF and EOF has no records.
    void requireRecords() const;
    void requireEditing() const;
    void requireUpdatable() const;
    // Drops an edit or AddNew in progress, as a move or Close does.
    void dropEdit();
    void close();

    // Runs one cursor operation; the cursor's own failures are reported as the recordset's.
    template <class Operation>
    decltype(auto) run(Operation&& operation) const {
        try {
            return operation();
        } catch (const sql::Error& error) {
            if (error.origin() == sql::Error::Origin::Provider)
                throw;
            fail(error.first().number, error.first().description, kRecordsetSource);
        }
    }
};

struct QueryDefState {
    std::shared_ptr<DatabaseState> database;
    QString sql;
    ParameterMarkers markers;
    QList<std::optional<QVariant>> values;  // per parameter; empty until one is given
    bool closed = false;

    DatabaseState& openDatabase() const;
};

// Prepares `statement`, binds `values` to its markers and runs it.
std::unique_ptr<sql::Statement> executeBound(sql::Driver& driver, const QString& statement,
                                             const QList<QVariant>& values);

// Opens a recordset of `database` over `statement`, its markers bound to `values`, through
// the cursor that the type and options ask for.
void openRecordset(RecordsetState& recordset, const std::shared_ptr<DatabaseState>& database,
                   const QString& statement, const QList<QVariant>& values, int type, int options);

}  // namespace pubs::dao::detail

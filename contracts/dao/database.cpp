/*
 * Opens, creates and closes desktop databases and makes recordsets and query definitions over
 * them. A Database is a handle on a shared DatabaseState, whose driver is null once it is closed;
 * openDriver() checks for that. OpenRecordset() turns a table name into a SELECT or takes a
 * statement as it is, and detail::openRecordset() picks the cursor that reads it. The state lists
 * its recordsets by weak pointer, so close() reaches the living ones without keeping them alive.
 * An empty readOnlyReason means that writing is allowed.
 */
#include "contracts/dao/database.h"

#include "contracts/dao/detail/state.h"
#include "platform/sql/cursor/client_cursor.h"
#include "platform/sql/cursor/forward_only_cursor.h"
#include "platform/sql/cursor/keyset_cursor.h"
#include "platform/sql/sqlite/sqlite_database_file.h"

#include <QRegularExpression>

namespace pubs::dao {

namespace detail {

void fail(qint32 number, const QString& description, const QString& source) {
    throw sql::Error::layer(number, description, source);
}

DatabaseState::~DatabaseState() {
    close();
}

sql::Driver& DatabaseState::openDriver() const {
    if (!driver)
        fail(status::kObjectInvalid, QStringLiteral("Object invalid or no longer set: the database is closed."),
             kDatabaseSource);
    return *driver;
}

void DatabaseState::requireUpdatable() const {
    if (!readOnlyReason.isEmpty())
        fail(status::kReadOnly,
             QStringLiteral("Cannot update. The database '%1' is open for reading only: %2.").arg(name, readOnlyReason),
             kDatabaseSource);
}

void DatabaseState::close() {
    // Recordsets are closed before the driver goes, because their cursors work through it. A
    // second call finds an empty list and no driver, so the destructor may follow an explicit
    // Close().
    for (auto& weak : recordsets)
        if (auto recordset = weak.lock())
            recordset->close();
    recordsets.clear();
    driver.reset();
}

DatabaseState& QueryDefState::openDatabase() const {
    if (closed || !database->driver)
        fail(status::kObjectInvalid,
             QStringLiteral("Object invalid or no longer set: the query definition or its database is closed."),
             kQueryDefSource);
    return *database;
}

namespace {

// A `?` in the text would be a marker without a value, bound as NULL without a word.
void requireNamedMarkers(const sql::Statement& prepared, const QList<QVariant>& values) {
    // The values stand for the named parameters, so an extra `?` shows in the count: a = :x AND b
    // = ? has 2 markers for 1 value and is refused.
    if (prepared.parameterCount() != values.size())
        fail(sql::status::kBadArgument,
             QStringLiteral("The query holds a parameter marker that has no name: parameters are "
                            "written :name."),
             kQueryDefSource);
}

}  // namespace

std::unique_ptr<sql::Statement> executeBound(sql::Driver& driver, const QString& statement,
                                             const QList<QVariant>& values) {
    auto prepared = driver.prepare(statement);
    requireNamedMarkers(*prepared, values);
    for (int i = 0; i < values.size(); ++i)
        prepared->bind(i, values[i]);
    prepared->execute();
    return prepared;
}

void openRecordset(RecordsetState& recordset, const std::shared_ptr<DatabaseState>& database,
                   const QString& statement, const QList<QVariant>& values, int type, int options) {
    sql::Driver& driver = database->openDriver();
    const bool forwardOnly = type == dbOpenForwardOnly || (options & dbForwardOnly);
    QString readOnlyReason;
    // The first reason that fits is kept: a snapshot over a read-only database names the database.
    if (!database->readOnlyReason.isEmpty())
        readOnlyReason = QStringLiteral("the database is open for reading only: ") + database->readOnlyReason;
    else if (forwardOnly)
        readOnlyReason = QStringLiteral("the recordset was opened forward-only");
    else if (type == dbOpenSnapshot)
        readOnlyReason = QStringLiteral("the recordset is a snapshot");
    else if (options & dbReadOnly)
        readOnlyReason = QStringLiteral("the recordset was opened read-only");

    std::unique_ptr<sql::Cursor> cursor;
    if (forwardOnly) {
        cursor = std::make_unique<sql::ForwardOnlyCursor>(executeBound(driver, statement, values));
    } else if (readOnlyReason.isEmpty()) {
        // KeysetCursor is given the text and not a prepared statement, so the markers are counted
        // on a statement made just for this check.
        requireNamedMarkers(*driver.prepare(statement), values);
        QList<sql::BoundValue> parameters;
        for (const QVariant& value : values)
            parameters.append({value, sql::ParamType::Unknown});
        // After the one error that is let through, cursor is still null and the client cursor
        // below takes over, with the error's text as the read-only reason.
        try {
            cursor = std::make_unique<sql::KeysetCursor>(driver, statement, parameters,
                                                         sql::KeysetCursor::Concurrency::Optimistic);
        } catch (const sql::Error& error) {
            // Rows without a key to write them back by (a join, a table without a primary
            // key) are still readable, as a recordset that is not updatable.
            if (error.origin() != sql::Error::Origin::Layer || error.first().number != sql::status::kNotSupported)
                throw;
            readOnlyReason = error.first().description;
        }
    }
    // The statement is destroyed at the end of this expression, so ClientCursor must read its rows
    // while it is constructed; ForwardOnlyCursor above is handed its statement to keep.
    if (!cursor)
        cursor = std::make_unique<sql::ClientCursor>(*executeBound(driver, statement, values));

    // The recordset is changed only from here on, once the new cursor exists, so a failed open
    // leaves its former cursor in place.
    recordset.close();
    recordset.database = database;
    recordset.readOnlyReason = readOnlyReason;
    recordset.cursor = std::move(cursor);
    // A cursor at its end right after opening has no rows, so the recordset is before the first
    // row as well.
    recordset.bof = recordset.cursor->atEnd();
}

}  // namespace detail

namespace {

const QString kEngineSource = QStringLiteral("DAO.DBEngine");

// Table names are the one part of a statement that cannot be bound: a source is taken as a
// table only when it is a plain name, which can carry nothing else into the text.
bool isTableName(const QString& source) {
    // Code10 passes; my table, a.b and SELECT * FROM a do not, because of their blanks, dot and
    // star.
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return kName.match(source).hasMatch();
}

Database adopt(const QString& name, sql::OpenedDatabaseFile opened) {
    Database database;
    database.state()->name = name;
    database.state()->driver = std::move(opened.driver);
    database.state()->readOnlyReason = opened.readOnlyReason;
    return database;
}

}  // namespace

Database::Database() : state_(std::make_shared<detail::DatabaseState>()) {}

QString Database::Name() const {
    return state_->name;
}

bool Database::Updatable() const {
    // Called for its check: a closed database throws here and does not report itself as updatable.
    state_->openDriver();
    return state_->readOnlyReason.isEmpty();
}

QString Database::readOnlyReason() const {
    return state_->readOnlyReason;
}

Recordset Database::OpenRecordset(const QString& source, int type, int options) {
    const QString text = source.trimmed();
    const bool table = isTableName(text);
    // Type 0 stands for a type left out: Code10 opens as a table with SELECT * FROM Code10, while
    // a statement opens as a dynaset with its text unchanged.
    if (type == 0)
        type = table ? dbOpenTable : dbOpenDynaset;
    if (type == dbOpenTable && !table)
        detail::fail(sql::status::kBadArgument,
                     QStringLiteral("A table-type recordset needs a table name, not '%1'.").arg(source),
                     detail::kDatabaseSource);
    Recordset recordset;
    // No values are passed, so a text with markers is refused; such a query goes through
    // CreateQueryDef().
    detail::openRecordset(*recordset.state(), state_,
                          table ? QStringLiteral("SELECT * FROM ") + text : source, {}, type, options);
    state_->recordsets.push_back(recordset.state());
    return recordset;
}

QueryDef Database::CreateQueryDef(const QString& name, const QString& sqlText) {
    state_->openDriver();
    if (!name.isEmpty())
        detail::fail(sql::status::kNotSupported,
                     QStringLiteral("The query definition '%1' cannot be saved in the database: only "
                                    "temporary ones, with an empty name, are supported.")
                         .arg(name),
                     detail::kDatabaseSource);
    QueryDef query(std::make_shared<detail::QueryDefState>());
    query.state_->database = state_;
    query.SetSQL(sqlText);
    return query;
}

void Database::Execute(const QString& query) {
    CreateQueryDef({}, query).Execute();
}

void Database::Close() {
    // Makes a second Close() an error, while DatabaseState::close() itself may be repeated.
    state_->openDriver();
    state_->close();
}

Database OpenDatabase(const QString& name, bool readOnly, const QString& connect) {
    // Checked before the file is opened; the match ignores case, so "access" is accepted too.
    if (!connect.isEmpty() && connect.compare(QLatin1String("Access"), Qt::CaseInsensitive) != 0)
        detail::fail(detail::status::kNoInstallableIsam,
                     QStringLiteral("The database kind '%1' is not known: a desktop database is opened "
                                    "with an empty connect text or \"Access\".")
                         .arg(connect),
                     kEngineSource);
    return adopt(name, sql::openDatabaseFile(name, readOnly ? sql::FileAccess::ReadOnly : sql::FileAccess::ReadWrite));
}

Database CreateDatabase(const QString& name) {
    return adopt(name, {sql::createDatabaseFile(name), {}});
}

}  // namespace pubs::dao

/*
 * Tests the desktop database object model against real files in temporary folders, from opening a
 * file and binding query parameters to moving through recordsets, editing them and calling the
 * same objects by name over IDispatch. Most tests build a DesktopFile with two known tables, work
 * on it through one Database, and judge the result through a second one that storedNames() or
 * open() creates, so what counts is what reached the file. That second Database also plays the
 * other program in the tests of conflicting updates. Expected failures are caught by failureOf(),
 * or by a lambda of the same kind for COM errors, and compared by number, source or text. No test
 * uses another's file, so they can run in any order or alone.
 */
#include "contracts/dao/automation/database_object.h"
#include "contracts/dao/database.h"
#include "contracts/dao/detail/parameter_markers.h"
#include "platform/com/com_error.h"
#include "platform/sql/error.h"
#include "platform/sql/sqlite/sqlite_database_file.h"
#include "platform/sql/testing/without_file_capabilities.h"

#include <QProcess>
#include <QtTest>

#include <functional>

using namespace pubs;
using namespace pubs::dao;

namespace {

// The failure `work` ends with; a record with number 0 when it succeeds.
sql::ErrorRecord failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const sql::Error& error) {
        // Only sql::Error becomes a record; an exception of another type passes through to the
        // caller. A QCOMPARE that fails inside work only returns from work, so the result is then
        // number 0 as after a success, while Qt Test has already marked the test as failed.
        return error.first();
    }
    return {};
}

// A file that cannot be opened gives the same empty array as an empty file, so callers that
// compare contents must know that the file is there.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The checks return from this helper, not from the test that called it: after a failure here the
// test is marked as failed but runs on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A desktop database file of its own in a fresh folder, with a code table (no key) and a
// table with a key, as the suite's demo file has them.
class DesktopFile {
public:
    // path_ is built from folder_, which works because folder_ is declared first and so
    // constructed first. Whatever the .mdb ending suggests, the file written here is a SQLite
    // database.
    DesktopFile() : path_(folder_.filePath(QStringLiteral("CodeValues.mdb"))) {
        Database db = CreateDatabase(path_);
        db.Execute(QStringLiteral("CREATE TABLE Code10 (CodeType10 TEXT NOT NULL, CodeValue10 TEXT)"));
        db.Execute(QStringLiteral("CREATE TABLE Subject (SuspectId INTEGER PRIMARY KEY, LastName TEXT, Alias TEXT)"));
        // One temporary query serves all six rows of Code10: its parameters are set anew before
        // each Execute. Binding also carries the apostrophe of MAR'S without any quoting.
        QueryDef code = db.CreateQueryDef({}, QStringLiteral("INSERT INTO Code10 VALUES (:type, :value)"));
        for (const auto& [type, value] : {std::pair("EYECOLOR", "Hazel"), std::pair("EYECOLOR", "Blue"),
                                          std::pair("EYECOLOR", "Brown"), std::pair("MAR'S", "Single"),
                                          std::pair("MAR", "Married")}) {
            code.Parameters(QStringLiteral("type")).SetValue(QString::fromUtf8(type));
            code.Parameters(QStringLiteral("value")).SetValue(QString::fromUtf8(value));
            code.Execute();
        }
        // The sixth row has a type but no value. An invalid QVariant stands for NULL, which the
        // parameter tests expect back as "<null>".
        code.Parameters(QStringLiteral("type")).SetValue(QStringLiteral("EYECOLOR"));
        code.Parameters(QStringLiteral("value")).SetValue(QVariant());
        code.Execute();
        db.Execute(QStringLiteral("INSERT INTO Subject VALUES (1, 'Ames', NULL), (2, 'Bé''rard', 'Owl'), "
                                  "(3, 'Cole', NULL)"));
        // Closed here so that each test starts from a finished file with no Database of the
        // fixture's still open on it.
        db.Close();
    }

    const QString& path() const { return path_; }
    QString folder() const { return folder_.path(); }
    // Every call opens the file anew. Tests use this to act as another program beside a recordset
    // that is already open. The recordset taken from such a temporary Database goes on working
    // after that handle is gone; only Close() ends it.
    Database open() const { return OpenDatabase(path_); }

private:
    // Must stay above path_, whose initializer asks it for the file's path. It removes the folder
    // with the file in it when the object is destroyed.
    QTemporaryDir folder_;
    QString path_;
};

// Reads from the current record to the end, not from the first record. The recordset is passed by
// value, but copies share one object, so the caller's recordset stands at EOF afterwards.
QStringList column(Recordset rs, const QString& name) {
    QStringList values;
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant value = rs.Fields(name).Value();
        // NULL is written as "<null>" so that a list comparison can tell it from an empty string.
        values.append(value.isValid() ? value.toString() : QStringLiteral("<null>"));
    }
    return values;
}

// Reads through a Database of its own, so an edit still pending in a test's recordset does not
// show. The order by SuspectId makes the index predictable: [0] is the record with key 1, [1] the
// one with key 2, as long as neither is deleted.
QStringList storedNames(const DesktopFile& file) {
    return column(file.open().OpenRecordset(QStringLiteral("SELECT LastName FROM Subject ORDER BY SuspectId"),
                                            dbOpenSnapshot),
                  QStringLiteral("LastName"));
}

// Where a recordset stands: its BOF and EOF, and the current key when there is one.
QString position(const Recordset& rs) {
    // Two characters, B or - and then E or -, followed by a space and the key only when a record
    // is current. The second of three records gives "-- 2", past the last gives "-E", and an empty
    // recordset gives "BE". The key is read only behind the check, because Value() fails without a
    // current record.
    QString at = QStringLiteral("%1%2").arg(rs.Bof() ? "B" : "-", rs.Eof() ? "E" : "-");
    if (!rs.Bof() && !rs.Eof())
        at += QLatin1Char(' ') + rs.Fields(QStringLiteral("SuspectId")).Value().toString();
    return at;
}

// The moves of a recordset; TwoAhead and FiveBack are Move(2) and Move(-5).
enum class Move { First, Last, Next, Previous, TwoAhead, FiveBack };

}  // namespace

// Lets QTest carry QList<Move> in a data column. The macro specializes a template of Qt's and so
// has to stand at global scope, outside the namespace that holds the enum.
Q_DECLARE_METATYPE(Move)

class TestDao : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each private slot as a test, except those ending in _data: such a slot fills
    // the table for the test of the same name, which then runs once per row. Renaming one without
    // the other parts a test from its rows.
    void fileKindDecidesWhatOpens_data();
    void fileKindDecidesWhatOpens();
    void unwritableFileOrFolderOpensReadOnly_data();
    void unwritableFileOrFolderOpensReadOnly();
    void readOnlyOpenAsked();
    void parameterMarkersByName_data();
    void parameterMarkersByName();
    void temporaryQueryBindsItsParameters_data();
    void temporaryQueryBindsItsParameters();
    void queryDefinitionMistakesAreNamed();
    void movesAndEnds_data();
    void movesAndEnds();
    void emptyRecordsetStandsAtBothEnds();
    void forwardOnlyMovesOnlyForward();
    void editAddNewAndDeleteWriteByKey();
    void editNeedsEditAndIsDroppedByAMove();
    void updateOfARowChangedElsewhereWritesNothing();
    void refusedUpdateShowsTheRecordStoredAndResyncs_data();
    void refusedUpdateShowsTheRecordStoredAndResyncs();
    void readOnlyRecordsetsRefuseEdits_data();
    void readOnlyRecordsetsRefuseEdits();
    void closingTheDatabaseClosesItsRecordsets();
    void calledByNameAsAControlDoes();
    void byNameFailuresCarryTheObjectModelsError();
};

// Each row pairs the bytes of a file with the error number and a piece of the message expected for
// it. Files of a recognizable foreign kind, and plain text, give kUnrecognizedFormat; empty or cut
// SQLite files give kFileUnusable.
void TestDao::fileKindDecidesWhatOpens_data() {
    QTest::addColumn<QByteArray>("contents");  // "<sqlite>" for a real database, "<truncated>" for half of one
    QTest::addColumn<qint32>("status");        // 0: opens
    QTest::addColumn<QString>("says");
    QByteArray jet(2048, '\0');
    // The name is 15 characters long and replaces 15 bytes from offset 4, so the array keeps its
    // 2048 bytes and stays zero everywhere else. The ACE row is made the same way.
    jet.replace(4, 15, "Standard Jet DB");
    QByteArray ace(4096, '\0');
    ace.replace(4, 15, "Standard ACE DB");
    QTest::newRow("SQLite") << QByteArray("<sqlite>") << 0 << QString();
    QTest::newRow("Jet") << jet << sql::status::kUnrecognizedFormat << QStringLiteral("is a Jet database file");
    QTest::newRow("ACE") << ace << sql::status::kUnrecognizedFormat
                         << QStringLiteral("is an ACE database file");
    QTest::newRow("text") << QByteArray("SuspectId,LastName\n1,Ames\n") << sql::status::kUnrecognizedFormat
                          << QStringLiteral("is no SQLite database file");
    QTest::newRow("empty") << QByteArray() << sql::status::kFileUnusable << QStringLiteral("is empty");
    QTest::newRow("truncated") << QByteArray("<truncated>") << sql::status::kFileUnusable
                               << QStringLiteral("fewer than the");
    // The length is given because the text holds zero bytes at which a plain conversion would
    // stop. The 19 bytes, the literal's own terminator included, begin like a SQLite file but fall
    // far short of its 100-byte header.
    QTest::newRow("header cut") << QByteArray("SQLite format 3\0\x10\0", 19) << sql::status::kFileUnusable
                                << QStringLiteral("ends inside its header");
}

void TestDao::fileKindDecidesWhatOpens() {
    QFETCH(QByteArray, contents);
    QFETCH(qint32, status);
    QFETCH(QString, says);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("CodeValues.mdb"));
    // The two placeholders are swapped for the bytes of a freshly built database. A row whose real
    // contents began with < would be taken for a placeholder too.
    if (contents.startsWith('<')) {
        const bool truncated = contents == "<truncated>";
        const DesktopFile sample;
        contents = readAll(sample.path());
        // With fewer than two pages of 4096 bytes, the halving below would leave nothing and the
        // row would repeat the empty case. Three pages, 12288 bytes, halve to 6144 and round down
        // to one whole page of 4096.
        QVERIFY(contents.size() >= 3 * 4096);
        // Cutting at a page boundary leaves the header and the first page whole, so the file can
        // be refused only for being shorter than its header says, not for a torn page.
        if (truncated)
            contents.truncate(contents.size() / 2 / 4096 * 4096);
    }
    writeAll(path, contents);

    // For the rows that fail, OpenDatabase throws and the checks after it are not reached. For the
    // SQLite row they run, and failureOf gives number 0, which matches that row's status.
    const sql::ErrorRecord error = failureOf([&] {
        Database db = OpenDatabase(path);
        QVERIFY(db.Updatable());
        QCOMPARE(column(db.OpenRecordset(QStringLiteral("Subject")), QStringLiteral("LastName")),
                 QStringList({QStringLiteral("Ames"), QStringLiteral("Bé'rard"), QStringLiteral("Cole")}));
    });
    QCOMPARE(error.number, status);
    if (status != 0) {
        // The message has to name the file as well as the cause, since the user sees it without
        // other context.
        QVERIFY2(error.description.contains(path), qPrintable(error.description));
        QVERIFY2(error.description.contains(says), qPrintable(error.description));
    }
    QCOMPARE(readAll(path), contents);  // a file that does not open is left as it was
}

// Each row takes away one permission and leaves the other. The folder matters even when the file
// is writable, because SQLite creates its journal beside the database.
void TestDao::unwritableFileOrFolderOpensReadOnly_data() {
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << false << QStringLiteral("its folder cannot be written");
    QTest::newRow("file") << true << QStringLiteral("the file cannot be written");
}

// Run by a user without write access, through a small program that opens the file and tries
// one write.
void TestDao::unwritableFileOrFolderOpensReadOnly() {
    QFETCH(bool, folderWritable);
    QFETCH(QString, reason);
    const DesktopFile file;
    const QByteArray before = readAll(file.path());
    // The bits are set for the owner and for others alike, so the outcome is the same whether the
    // probe runs as the file's owner or as another user outside its group.
    const QFile::Permissions all = QFile::ReadOwner | QFile::ReadOther | QFile::WriteOwner | QFile::WriteOther;
    const QFile::Permissions read = QFile::ReadOwner | QFile::ReadOther;
    const QFile::Permissions search = QFile::ExeOwner | QFile::ExeOther;
    QFile::setPermissions(file.path(), folderWritable ? read : all);
    // A folder needs the search bit even when it may only be read: without it the probe could not
    // reach the file, and the open would fail instead of falling back to reading.
    QFile::setPermissions(file.folder(), (folderWritable ? all : read) | search);
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // Permission bits do not hold back a superuser process that keeps its capabilities to override
    // them, so this has to be arranged before the probe starts.
    testing::withoutFileCapabilities(probe);
    probe.start(QStringLiteral(DAO_OPEN_PROBE), {file.path()});
    QVERIFY(probe.waitForFinished(30'000));
    const QString output = QString::fromUtf8(probe.readAll());
    // Write access to the folder comes back before the comparisons, because each of them leaves
    // the function when it fails, and QTemporaryDir cannot delete a file from a folder that is not
    // writable.
    QFile::setPermissions(file.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The probe returns 1 only when the open or the reading fails. A refused write is caught
    // inside it and printed, so 0 is expected here together with the error line below.
    QCOMPARE(probe.exitCode(), 0);
    QVERIFY2(output.contains(QStringLiteral("updatable: no\n")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("reason: ") + reason + u'\n'), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("rows: 3\n")), qPrintable(output));
    // The probe prints the error number as a signed decimal: 0x800A0BD3 is 2148142035 unsigned,
    // and less 4294967296 that is -2146825261. The other tests compare the same error in its
    // hexadecimal form.
    QVERIFY2(output.contains(QStringLiteral("write: -2146825261 Cannot update. The database '") + file.path() +
                             QStringLiteral("' is open for reading only: ") + reason),
             qPrintable(output));
    QCOMPARE(readAll(file.path()), before);
}

// Here the file and its folder are writable, so only the argument of OpenDatabase makes the
// database read-only. Recordsets inherit that: a dynaset on a table with a key, updatable
// otherwise, refuses Edit with the number that Execute gives.
void TestDao::readOnlyOpenAsked() {
    const DesktopFile file;
    Database db = OpenDatabase(file.path(), true);
    QVERIFY(!db.Updatable());
    QCOMPARE(db.readOnlyReason(), QStringLiteral("it was opened for reading only"));
    Recordset rs = db.OpenRecordset(QStringLiteral("Subject"), dbOpenDynaset);
    QVERIFY(!rs.Updatable());
    QCOMPARE(failureOf([&] { rs.Edit(); }).number, qint32(0x800A0BD3));
    QCOMPARE(failureOf([&] { db.Execute(QStringLiteral("DELETE FROM Subject")); }).number, qint32(0x800A0BD3));
    QCOMPARE(storedNames(file).size(), 3);
    // The third argument names the kind of database. Another kind than the desktop one is refused
    // even though the file itself would open, while the accepted name is matched in lower case
    // too.
    QCOMPARE(failureOf([&] { OpenDatabase(file.path(), false, QStringLiteral("dBASE IV;")); }).number,
             qint32(0x800A0C62));
    QVERIFY(OpenDatabase(file.path(), false, QStringLiteral("access")).Updatable());
}

// The statement has one ? for each marker; markers lists the names as written, in the order of
// those ?, and parameters lists each name once. So :p, :P and :q_2 give three ? and three markers
// but two parameters, p and q_2, the first spelling being kept.
void TestDao::parameterMarkersByName_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("markers");
    QTest::addColumn<QStringList>("parameters");
    QTest::newRow("one") << QStringLiteral("SELECT a FROM t WHERE b = :Type ORDER BY a")
                         << QStringLiteral("SELECT a FROM t WHERE b = ? ORDER BY a") << QStringList{"Type"}
                         << QStringList{"Type"};
    QTest::newRow("twice, any case") << QStringLiteral("x = :p OR y = :P AND z = :q_2")
                                     << QStringLiteral("x = ? OR y = ? AND z = ?") << QStringList{"p", "P", "q_2"}
                                     << QStringList{"p", "q_2"};
    // A colon inside single quotes, double quotes or square brackets starts no marker. The doubled
    // apostrophe in 'it''s :no' does not end the text, so the :no after it is still text.
    QTest::newRow("quoted") << QStringLiteral("'a:b' || \"c:d\" || [e:f] || 'it''s :no' || :yes")
                            << QStringLiteral("'a:b' || \"c:d\" || [e:f] || 'it''s :no' || ?") << QStringList{"yes"}
                            << QStringList{"yes"};
    QTest::newRow("comments, cast") << QStringLiteral("a::text -- :no\n/* :no */ :yes")
                                    << QStringLiteral("a::text -- :no\n/* :no */ ?") << QStringList{"yes"}
                                    << QStringList{"yes"};
    QTest::newRow("non-ASCII name") << QStringLiteral("v = :Größe") << QStringLiteral("v = ?")
                                    << QStringList{"Größe"} << QStringList{"Größe"};
}

void TestDao::parameterMarkersByName() {
    QFETCH(QString, query);
    QFETCH(QString, statement);
    QFETCH(QStringList, markers);
    QFETCH(QStringList, parameters);
    const detail::ParameterMarkers result = detail::parameterMarkers(query);
    QCOMPARE(result.statement, statement);
    QCOMPARE(result.markers, markers);
    QCOMPARE(result.parameters, parameters);
}

// The rows of each type come in the order of CodeValue10, where SQLite puts NULL before every
// text; hence "<null>" leads the first list.
void TestDao::temporaryQueryBindsItsParameters_data() {
    QTest::addColumn<QString>("codeType");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("three and a NULL") << QStringLiteral("EYECOLOR")
                                      << QStringList{"<null>", "Blue", "Brown", "Hazel"};
    QTest::newRow("apostrophe matched exactly") << QStringLiteral("MAR'S") << QStringList{"Single"};
    // Pasted between quotes, this value would make the condition 'MAR' OR '1'='1' and return all
    // six rows. Bound as a value it is compared as a whole, equals no stored type and returns
    // none.
    QTest::newRow("statement text as a value") << QStringLiteral("MAR' OR '1'='1") << QStringList();
    QTest::newRow("no rows") << QStringLiteral("HAIRCOLOR") << QStringList();
}

void TestDao::temporaryQueryBindsItsParameters() {
    QFETCH(QString, codeType);
    QFETCH(QStringList, values);
    const DesktopFile file;
    Database db = file.open();
    QueryDef qd = db.CreateQueryDef(
        QString(), QStringLiteral("SELECT CodeValue10 FROM Code10 WHERE CodeType10 = :CodeType ORDER BY CodeValue10"));
    QCOMPARE(qd.Name(), QString());
    QCOMPARE(qd.ParameterCount(), 1);
    // A parameter is found without regard to case, yet reports its name as the query spells it.
    qd.Parameters(QStringLiteral("codetype")).SetValue(codeType);
    QCOMPARE(qd.Parameters(0).Name(), QStringLiteral("CodeType"));
    // The forward-only option goes with the dynaset type here, and one pass to the end is all that
    // column() needs.
    QCOMPARE(column(qd.OpenRecordset(dbOpenDynaset, dbForwardOnly), QStringLiteral("CodeValue10")), values);
    // The same query again, read through a snapshot: the value stays set.
    QCOMPARE(column(qd.OpenRecordset(dbOpenSnapshot), QStringLiteral("codevalue10")), values);
}

void TestDao::queryDefinitionMistakesAreNamed() {
    const DesktopFile file;
    Database db = file.open();
    QueryDef qd = db.CreateQueryDef({}, QStringLiteral("SELECT * FROM Code10 WHERE CodeType10 = :t OR CodeValue10 = :v"));
    qd.Parameters(QStringLiteral("t")).SetValue(QStringLiteral("MAR"));
    // One of the two parameters is set, so the message counts the one still missing, not the two
    // in the query.
    const sql::ErrorRecord tooFew = failureOf([&] { qd.OpenRecordset(); });
    QCOMPARE(tooFew.number, qint32(0x800A0BF5));
    QCOMPARE(tooFew.description, QStringLiteral("Too few parameters. Expected 1."));
    QCOMPARE(failureOf([&] { qd.Parameters(QStringLiteral("none")); }).number, sql::status::kItemNotFound);
    QCOMPARE(failureOf([&] { db.CreateQueryDef(QStringLiteral("Saved")); }).number, sql::status::kNotSupported);
    // A bare ? is refused as a bad argument, since it has no name by which a value could be set.
    QCOMPARE(failureOf([&] { db.OpenRecordset(QStringLiteral("SELECT * FROM Code10 WHERE CodeType10 = ?")); }).number,
             sql::status::kBadArgument);
    QCOMPARE(failureOf([&] { db.OpenRecordset(QStringLiteral("Subject; DROP TABLE Subject"), dbOpenTable); }).number,
             sql::status::kBadArgument);
    // An error of the database engine keeps the engine as its source, whereas the object model's
    // own errors name a DAO class.
    QCOMPARE(failureOf([&] { db.OpenRecordset(QStringLiteral("NoSuchTable")); }).source, QStringLiteral("SQLite"));
    // Three names still stored shows that the DROP TABLE behind the semicolon did not run.
    QCOMPARE(storedNames(file).size(), 3);
}

// The three types that can move both ways have to behave alike, so the same four sequences run for
// each. Every sequence starts on the record with key 1, and positions holds one entry for each
// move.
void TestDao::movesAndEnds_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<Move>>("moves");
    QTest::addColumn<QStringList>("positions");
    using enum Move;
    for (const auto& [type, name] : {std::pair(int(dbOpenTable), "table"), std::pair(int(dbOpenDynaset), "dynaset"),
                                     std::pair(int(dbOpenSnapshot), "snapshot")}) {
        QTest::addRow("%s: forward past the end", name)
            << type << QList{Next, Next, Next, Previous} << QStringList{"-- 2", "-- 3", "-E", "-- 3"};
        QTest::addRow("%s: back past the start", name)
            << type << QList{Previous, Next, Last, First} << QStringList{"B-", "-- 1", "-- 3", "-- 1"};
        // Two ahead of record 1 is record 3. Five back from there would lie before the first
        // record, so the move stops at BOF rather than failing.
        QTest::addRow("%s: by a count, stopping past an end", name)
            << type << QList{TwoAhead, FiveBack} << QStringList{"-- 3", "B-"};
        QTest::addRow("%s: by a count, forward past the end", name)
            << type << QList{Next, TwoAhead} << QStringList{"-- 2", "-E"};
    }
}

void TestDao::movesAndEnds() {
    QFETCH(int, type);
    QFETCH(QList<Move>, moves);
    QFETCH(QStringList, positions);
    const DesktopFile file;
    Recordset rs = file.open().OpenRecordset(QStringLiteral("Subject"), type);
    QCOMPARE(position(rs), QStringLiteral("-- 1"));
    QStringList seen;
    for (Move move : moves) {
        switch (move) {
        case Move::First: rs.MoveFirst(); break;
        case Move::Last: rs.MoveLast(); break;
        case Move::Next: rs.MoveNext(); break;
        case Move::Previous: rs.MovePrevious(); break;
        case Move::TwoAhead: rs.Move(2); break;
        case Move::FiveBack: rs.Move(-5); break;
        }
        seen.append(position(rs));
    }
    QCOMPARE(seen, positions);
    // Past an end there is no current record, and no further move that way.
    if (rs.Bof() || rs.Eof()) {
        // Reached only by the rows that finish past an end; the two counted sequences cover BOF
        // and EOF for each type. Reading a value, moving further the same way and reading again
        // with Move(0) all need a current record.
        QCOMPARE(failureOf([&] { rs.Fields(QStringLiteral("LastName")).Value(); }).number, sql::status::kNoCurrentRecord);
        QCOMPARE(failureOf([&] { rs.Eof() ? rs.MoveNext() : rs.MovePrevious(); }).number, sql::status::kNoCurrentRecord);
        QCOMPARE(failureOf([&] { rs.Move(0); }).number, sql::status::kNoCurrentRecord);
    }
}

void TestDao::emptyRecordsetStandsAtBothEnds() {
    const DesktopFile file;
    Recordset rs = file.open().OpenRecordset(QStringLiteral("SELECT * FROM Subject WHERE SuspectId > 99"));
    QVERIFY(rs.Bof() && rs.Eof());
    QCOMPARE(failureOf([&] { rs.MoveFirst(); }).number, sql::status::kNoCurrentRecord);
    QCOMPARE(failureOf([&] { rs.Edit(); }).number, sql::status::kNoCurrentRecord);
    // AddNew works without a current record, unlike MoveFirst and Edit above. Update then makes
    // the new record current, so the recordset leaves the state in which BOF and EOF are both
    // true.
    rs.AddNew();
    rs.Fields(QStringLiteral("SuspectId")).SetValue(100);
    rs.Fields(QStringLiteral("LastName")).SetValue(QStringLiteral("Zorn"));
    rs.Update();
    QCOMPARE(position(rs), QStringLiteral("-- 100"));
    QCOMPARE(storedNames(file).last(), QStringLiteral("Zorn"));
}

void TestDao::forwardOnlyMovesOnlyForward() {
    const DesktopFile file;
    Recordset rs = file.open().OpenRecordset(QStringLiteral("Subject"), dbOpenForwardOnly);
    rs.MoveNext();
    const sql::ErrorRecord back = failureOf([&] { rs.MovePrevious(); });
    QCOMPARE(back.number, sql::status::kNotSupported);
    QCOMPARE(back.source, QStringLiteral("DAO.Recordset"));
    // The refused move has to leave the recordset where it was. column() then reads on from record
    // 2, which is why Ames is missing from its list.
    QCOMPARE(position(rs), QStringLiteral("-- 2"));
    QCOMPARE(column(rs, QStringLiteral("LastName")), QStringList({QStringLiteral("Bé'rard"), QStringLiteral("Cole")}));
}

void TestDao::editAddNewAndDeleteWriteByKey() {
    const DesktopFile file;
    Database db = file.open();
    Recordset rs = db.OpenRecordset(QStringLiteral("Subject"), dbOpenDynaset);
    rs.MoveNext();
    rs.Edit();
    QCOMPARE(rs.EditMode(), dbEditInProgress);
    // Apostrophe, semicolon, double quotes and a non-ASCII letter together show that the value
    // reaches the file unchanged and is not read as part of the statement.
    rs.Fields(QStringLiteral("LastName")).SetValue(QStringLiteral("O'Hara; \"Ñ\""));
    QCOMPARE(storedNames(file)[1], QStringLiteral("Bé'rard"));  // nothing before Update
    rs.Update();
    QCOMPARE(rs.EditMode(), dbEditNone);
    QCOMPARE(storedNames(file)[1], QStringLiteral("O'Hara; \"Ñ\""));

    rs.AddNew();
    QCOMPARE(rs.EditMode(), dbEditAdd);
    rs.Fields(QStringLiteral("SuspectId")).SetValue(4);
    rs.Fields(QStringLiteral("LastName")).SetValue(QStringLiteral("Dunn"));
    rs.Update();
    QCOMPARE(position(rs), QStringLiteral("-- 4"));

    rs.MoveFirst();
    rs.Delete();
    // The deleted record is left by a move, and the next one from its place is key 2, not key 3:
    // the deletion itself does not advance the recordset.
    rs.MoveNext();
    QCOMPARE(position(rs), QStringLiteral("-- 2"));
    QCOMPARE(storedNames(file), QStringList({QStringLiteral("O'Hara; \"Ñ\""), QStringLiteral("Cole"), QStringLiteral("Dunn")}));
}

void TestDao::editNeedsEditAndIsDroppedByAMove() {
    const DesktopFile file;
    Recordset rs = file.open().OpenRecordset(QStringLiteral("Subject"));
    // Setting a field outside Edit or AddNew fails at once with the error that a lone Update
    // gives, instead of being kept for a later edit.
    const sql::ErrorRecord noEdit = failureOf([&] { rs.Fields(QStringLiteral("LastName")).SetValue(QStringLiteral("X")); });
    QCOMPARE(noEdit.number, qint32(0x800A0BCC));
    QCOMPARE(noEdit.description, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    QCOMPARE(failureOf([&] { rs.Update(); }).number, qint32(0x800A0BCC));

    rs.Edit();
    rs.Fields(QStringLiteral("LastName")).SetValue(QStringLiteral("Moved away"));
    // While an edit is pending, Value() shows the new value. After the move away and back it shows
    // Ames again, so the move has dropped the edit rather than saved it.
    QCOMPARE(rs.Fields(QStringLiteral("LastName")).Value().toString(), QStringLiteral("Moved away"));
    rs.MoveNext();
    QCOMPARE(rs.EditMode(), dbEditNone);
    rs.MovePrevious();
    QCOMPARE(rs.Fields(QStringLiteral("LastName")).Value().toString(), QStringLiteral("Ames"));

    rs.Edit();
    rs.Fields(QStringLiteral("LastName")).SetValue(QStringLiteral("Cancelled"));
    rs.CancelUpdate();
    rs.Close();
    QCOMPARE(storedNames(file).first(), QStringLiteral("Ames"));
}

void TestDao::updateOfARowChangedElsewhereWritesNothing() {
    const DesktopFile file;
    Recordset rs = file.open().OpenRecordset(QStringLiteral("Subject"), dbOpenDynaset);
    rs.Edit();
    rs.Fields(QStringLiteral("Alias")).SetValue(QStringLiteral("Mine"));
    // The other program changes LastName while this edit touches only Alias. The Update is refused
    // all the same, so the check covers more of the record than the fields being written.
    file.open().Execute(QStringLiteral("UPDATE Subject SET LastName = 'Theirs' WHERE SuspectId = 1"));
    QCOMPARE(failureOf([&] { rs.Update(); }).number, sql::status::kCantLocateRow);
    QCOMPARE(rs.EditMode(), dbEditInProgress);  // the edit stays, for the user to keep or drop
    QCOMPARE(storedNames(file).first(), QStringLiteral("Theirs"));
    // The alias was NULL before, and an invalid value read through a new Database shows that the
    // refused Update wrote no part of the edit.
    QVERIFY(!file.open().OpenRecordset(QStringLiteral("Subject")).Fields(QStringLiteral("Alias")).Value().isValid());

    // Dropped and read again, the record shows the other change and takes an edit of its own.
    rs.CancelUpdate();
    QCOMPARE(rs.Fields(QStringLiteral("LastName")).Value(), QVariant(QStringLiteral("Ames")));
    // CancelUpdate goes back to the values read earlier, still Ames. Only reading the record again
    // brings in Theirs, and with it the state against which the next Update is checked.
    rs.Move(0);
    QCOMPARE(rs.Fields(QStringLiteral("LastName")).Value(), QVariant(QStringLiteral("Theirs")));
    rs.Edit();
    rs.Fields(QStringLiteral("Alias")).SetValue(QStringLiteral("Mine"));
    rs.Update();
    QCOMPARE(file.open().OpenRecordset(QStringLiteral("Subject")).Fields(QStringLiteral("Alias")).Value(),
             QVariant(QStringLiteral("Mine")));
}

// What the refused Update leaves: the alias as read, as edited and as the file holds it now;
// resynced to that record, the edit is written over it and the other program's change to the
// last name survives. A deleted record has nothing to be written over.
void TestDao::refusedUpdateShowsTheRecordStoredAndResyncs_data() {
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<int>("status");
    QTest::addColumn<QVariant>("storedAlias");
    // This change hits both the edited field and another one, so the test can tell afterwards that
    // the edit replaced the alias while the other program's last name stayed.
    QTest::newRow("changed") << QStringLiteral("UPDATE Subject SET Alias = 'Theirs', LastName = 'Them' WHERE SuspectId = 2")
                             << int(dbRecordModified) << QVariant(QStringLiteral("Theirs"));
    QTest::newRow("deleted") << QStringLiteral("DELETE FROM Subject WHERE SuspectId = 2") << int(dbRecordDBDeleted)
                             << QVariant();
}

void TestDao::refusedUpdateShowsTheRecordStoredAndResyncs() {
    QFETCH(QString, theirs);
    QFETCH(int, status);
    QFETCH(QVariant, storedAlias);
    const DesktopFile file;
    Recordset rs = file.open().OpenRecordset(QStringLiteral("Subject"), dbOpenDynaset);
    rs.MoveNext();
    QCOMPARE(rs.RecordStatus(), dbRecordUnmodified);
    rs.Edit();
    rs.Fields(QStringLiteral("Alias")).SetValue(QStringLiteral("Mine"));
    file.open().Execute(theirs);
    QCOMPARE(failureOf([&] { rs.Update(); }).number, sql::status::kCantLocateRow);

    const Field alias = rs.Fields(QStringLiteral("Alias"));
    QCOMPARE(int(rs.RecordStatus()), status);
    QCOMPARE(alias.OriginalValue(), QVariant(QStringLiteral("Owl")));
    QCOMPARE(alias.Value(), QVariant(QStringLiteral("Mine")));
    QCOMPARE(alias.VisibleValue(), storedAlias);
    // An invalid stored alias marks the deleted row of the table. With no record left to check
    // against, the resync fails like the Update before it, and the rest of the test does not
    // apply.
    if (!storedAlias.isValid()) {
        QCOMPARE(failureOf([&] { rs.ResyncUnderlyingValues(); }).number, sql::status::kCantLocateRow);
        return;
    }
    // Without this call the next Update would be checked against the old values and refused again.
    // The edit stays pending throughout, so Update can follow without another Edit.
    rs.ResyncUnderlyingValues();
    rs.Update();
    QCOMPARE(rs.RecordStatus(), dbRecordUnmodified);
    QCOMPARE(storedNames(file)[1], QStringLiteral("Them"));
    QCOMPARE(file.open().OpenRecordset(QStringLiteral("SELECT Alias FROM Subject WHERE SuspectId = 2")).Fields(0).Value(),
             QVariant(QStringLiteral("Mine")));
}

// Four separate causes, each with the word its explanation must contain: the recordset's type, two
// options, and a table without a primary key.
void TestDao::readOnlyRecordsetsRefuseEdits_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("reason");
    QTest::newRow("snapshot") << QStringLiteral("Subject") << int(dbOpenSnapshot) << 0 << QStringLiteral("snapshot");
    QTest::newRow("forward-only") << QStringLiteral("Subject") << int(dbOpenDynaset) << int(dbForwardOnly)
                                  << QStringLiteral("forward-only");
    QTest::newRow("read-only") << QStringLiteral("Subject") << int(dbOpenDynaset) << int(dbReadOnly)
                               << QStringLiteral("read-only");
    QTest::newRow("no key") << QStringLiteral("Code10") << int(dbOpenDynaset) << 0 << QStringLiteral("no primary key");
}

void TestDao::readOnlyRecordsetsRefuseEdits() {
    QFETCH(QString, source);
    QFETCH(int, type);
    QFETCH(int, options);
    QFETCH(QString, reason);
    const DesktopFile file;
    Recordset rs = file.open().OpenRecordset(source, type, options);
    QVERIFY(!rs.Updatable());
    QVERIFY2(rs.readOnlyReason().contains(reason), qPrintable(rs.readOnlyReason()));
    // Each lambda has a type of its own, so they are wrapped in std::function to share one list.
    // All three calls must give the same number and carry the reason in the message, so the user
    // learns the cause whichever is tried first.
    for (const auto& edit : {std::function<void()>([&] { rs.Edit(); }), std::function<void()>([&] { rs.AddNew(); }),
                             std::function<void()>([&] { rs.Delete(); })}) {
        const sql::ErrorRecord error = failureOf(edit);
        QCOMPARE(error.number, qint32(0x800A0BD3));
        QVERIFY2(error.description.contains(reason), qPrintable(error.description));
    }
    // The refused Delete and the others have left the recordset usable and on a record.
    QVERIFY(!rs.Eof());
}

// The handles stay alive in the caller, but what they refer to is closed with the database. The
// recordset, the query and the database itself then all give the same error, even for a plain look
// at Eof().
void TestDao::closingTheDatabaseClosesItsRecordsets() {
    const DesktopFile file;
    Database db = file.open();
    Recordset rs = db.OpenRecordset(QStringLiteral("Subject"));
    QueryDef qd = db.CreateQueryDef({}, QStringLiteral("SELECT * FROM Subject"));
    db.Close();
    for (const auto& use : {std::function<void()>([&] { rs.Eof(); }), std::function<void()>([&] { qd.OpenRecordset(); }),
                            std::function<void()>([&] { db.OpenRecordset(QStringLiteral("Subject")); })})
        QCOMPARE(failureOf(use).number, qint32(0x800A0D5C));
}

void TestDao::calledByNameAsAControlDoes() {
    using namespace pubs::com;
    const DesktopFile file;
    Database db = file.open();
    const ComPtr<IDispatch> database = automation::wrapDatabase(db);
    const ComPtr<IDispatch> qd =
        invoke(database.get(), u"CreateQueryDef", InvokeKind::Method,
               {VariantValue(QString()),
                VariantValue(QStringLiteral("SELECT CodeValue10 FROM Code10 WHERE CodeType10 = :CodeType "
                                            "ORDER BY CodeValue10"))})
            .toDispatch();
    // The parameter is an object of its own, yet a value put into it has to reach the query that
    // handed it out; the rows read below depend on that.
    const ComPtr<IDispatch> parameter =
        invoke(qd.get(), u"Parameters", InvokeKind::PropertyGet, {VariantValue(QStringLiteral("CodeType"))}).toDispatch();
    invoke(parameter.get(), u"Value", InvokeKind::PropertyPut, {VariantValue(QStringLiteral("EYECOLOR"))});
    const ComPtr<IDispatch> rs =
        invoke(qd.get(), u"OpenRecordset", InvokeKind::Method,
               {VariantValue(std::int32_t(dbOpenDynaset)), VariantValue(std::int32_t(dbForwardOnly))})
            .toDispatch();
    QStringList values;
    while (!invoke(rs.get(), u"EOF", InvokeKind::PropertyGet).toBool()) {
        const ComPtr<IDispatch> field =
            invoke(rs.get(), u"Fields", InvokeKind::PropertyGet, {VariantValue(QStringLiteral("CodeValue10"))})
                .toDispatch();
        const VariantValue value = invoke(field.get(), u"Value", InvokeKind::PropertyGet);
        // A database NULL has to arrive as a variant of type Null, which a control can tell from
        // an empty string.
        values.append(value.type() == VariantType::Null ? QStringLiteral("<null>") : value.toString());
        invoke(rs.get(), u"MoveNext", InvokeKind::Method);
    }
    invoke(rs.get(), u"Close", InvokeKind::Method);
    QCOMPARE(values, QStringList({"<null>", "Blue", "Brown", "Hazel"}));

    // An edit by name, with the fields by position, on a dynaset of the same database.
    const ComPtr<IDispatch> subjects =
        invoke(database.get(), u"OpenRecordset", InvokeKind::Method, {VariantValue(QStringLiteral("Subject"))})
            .toDispatch();
    invoke(subjects.get(), u"Edit", InvokeKind::Method);
    // Member id 0 is the default member in COM, here Fields on the recordset and Value on the
    // field. Positions count from 0, so 2 is the third column of Subject, Alias.
    const ComPtr<IDispatch> alias =
        invoke(subjects.get(), 0, InvokeKind::PropertyGet, {VariantValue(std::int32_t(2))}).toDispatch();
    QCOMPARE(invoke(alias.get(), u"Name", InvokeKind::PropertyGet).toString(), QStringLiteral("Alias"));
    invoke(alias.get(), 0, InvokeKind::PropertyPut, {VariantValue(QStringLiteral("Ém"))});
    QCOMPARE(invoke(subjects.get(), u"EditMode", InvokeKind::PropertyGet).toInt32(), int(dbEditInProgress));
    invoke(subjects.get(), u"Update", InvokeKind::Method);
    QCOMPARE(db.OpenRecordset(QStringLiteral("Subject")).Fields(QStringLiteral("Alias")).Value().toString(),
             QStringLiteral("Ém"));
}

void TestDao::byNameFailuresCarryTheObjectModelsError() {
    using namespace pubs::com;
    const DesktopFile file;
    const ComPtr<IDispatch> database = automation::wrapDatabase(file.open());
    // The counterpart of failureOf() for calls through IDispatch, where failures arrive as
    // ComError. It returns the status together with the source, or kOk and an empty string on
    // success; both returns must have the same pair type for the lambda to compile.
    const auto failure = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const ComError& error) {
            return std::pair(error.status(), error.source());
        }
        return std::pair(kOk, QString());
    };
    // An engine error keeps SQLite as its source on the way through COM, while the failures below
    // name the object model's class.
    QCOMPARE(failure([&] {
                 invoke(database.get(), u"OpenRecordset", InvokeKind::Method, {VariantValue(QStringLiteral("Missing"))});
             }),
             std::pair(sql::status::kErrorsInCommand, QStringLiteral("SQLite")));
    const ComPtr<IDispatch> rs =
        invoke(database.get(), u"OpenRecordset", InvokeKind::Method, {VariantValue(QStringLiteral("Code10"))})
            .toDispatch();
    QCOMPARE(failure([&] { invoke(rs.get(), u"Fields", InvokeKind::PropertyGet, {VariantValue(QStringLiteral("Nope"))}); }),
             std::pair(sql::status::kItemNotFound, QStringLiteral("DAO.Recordset")));
    // Code10 has no primary key, so Edit is refused with the number that the C++ interface gives.
    QCOMPARE(failure([&] { invoke(rs.get(), u"Edit", InvokeKind::Method); }),
             std::pair(Status(0x800A0BD3), QStringLiteral("DAO.Recordset")));
    invoke(database.get(), u"Close", InvokeKind::Method);
    QCOMPARE(failure([&] { invoke(rs.get(), u"EOF", InvokeKind::PropertyGet); }),
             std::pair(Status(0x800A0D5C), QStringLiteral("DAO.Recordset")));
}

// The tests need an event-capable core application but no windows, so they run without a display.
// The .moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file rather than in a header.
QTEST_GUILESS_MAIN(TestDao)
#include "tst_dao.moc"

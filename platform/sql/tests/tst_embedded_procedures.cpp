/*
 * Runs stored procedures on a real SQLite file and checks their rows, output values and refusals.
 * Each test function, and each data row of one, starts on a new sample database that init() writes
 * to a temporary directory; the test then opens that file through embedded::open. Refusal tests
 * send their call through failureOf(), which turns the thrown Error into text to compare. Upgrade
 * tests first age the file with makeEarlier() and then open it again, since opening is the step
 * that upgrades.
 */
#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/error.h"

#include <QtTest>

#include <unistd.h>

using namespace pubs::sql;

// The embedded database's stored procedures: a catalogue of data that the SQLite driver runs,
// calls checked against it as a server checks them, and files of earlier versions upgraded.
// What the suite's own procedures return is tested on both engines through the object model.
class TestEmbeddedProcedures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void procedureAddedAsRowsRunsItsSteps();
    void callsThatDoNotFitTheProcedureAreRefused_data();
    void callsThatDoNotFitTheProcedureAreRefused();
    void catalogueEntriesThatCannotRunAreRefused_data();
    void catalogueEntriesThatCannotRunAreRefused();
    void earlierFileGetsTheCatalogueAndKeepsItsData_data();
    void earlierFileGetsTheCatalogueAndKeepsItsData();
    void readOnlyEarlierFileStillOpens();

private:
    QString path() const { return QDir(dir_->path()).filePath(QStringLiteral("pubs.db")); }
    // Replacing this pointer deletes the previous directory together with the database file in it,
    // so no test sees another's changes.
    std::unique_ptr<QTemporaryDir> dir_;
};

namespace {

// An Error is not caught here, so a setup statement that fails also fails the test that ran it.
void run(Driver& driver, const QString& sql) {
    driver.prepare(sql)->execute();
}

// Gives the first message of the failure that a call causes, whether it arises in preparing,
// binding, executing or fetching.
QString failureOf(Driver& driver, const QString& call) {
    try {
        auto st = driver.prepare(call);
        // The first marker is bound as an output and the others as inputs, all with the value 1.
        // In "{? = call P(?)}" the output is the return value; in "{call P(?, ?)}" it falls on the
        // first argument, which the "output of an input" row relies on.
        for (int m = 0; m < st->parameterCount(); ++m)
            st->bind(m, 1, ParamType::Integer, m == 0 ? ParamDirection::Output : ParamDirection::Input);
        st->execute();
        // Reads to the end so that an error raised only while stepping through the rows is caught
        // too.
        while (st->fetch()) {
        }
    } catch (const Error& error) {
        return error.first().description;
    }
    // A text that no expected message equals or contains, so a call that wrongly succeeds fails
    // the comparison and says why.
    return QStringLiteral("no failure");
}

// A procedure of the kind a user adds: it writes, then reads what it wrote, then reports.
const char* const kAddState = R"(
    INSERT INTO Procedures (ProcedureName) VALUES ('AddState');
    INSERT INTO ProcedureParameters (ProcedureName, Position, ParameterName, DataType, Direction) VALUES
        ('AddState', 0, 'RETURN_VALUE', 'integer', 'return'),
        ('AddState', 1, 'code', 'varchar', 'input'),
        ('AddState', 2, 'name', 'varchar', 'input'),
        ('AddState', 3, 'added', 'bit', 'output'),
        ('AddState', 4, 'total', 'integer', 'output');
    INSERT INTO ProcedureStatements (ProcedureName, Step, Kind, StatementText) VALUES
        ('AddState', 1, 'run', 'INSERT OR IGNORE INTO States (StateCode, StateName) VALUES (@code, @name)'),
        ('AddState', 2, 'set', 'SELECT @ROWCOUNT = 1 AS added'),
        ('AddState', 3, 'rows', 'SELECT StateCode, StateName FROM States WHERE StateCode >= @code ORDER BY StateCode'),
        ('AddState', 4, 'set', 'SELECT @ROWCOUNT AS total, 7 AS RETURN_VALUE');
)";

}  // namespace

void TestEmbeddedProcedures::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    embedded::createDatabase(path(), embedded::Contents::SampleData);
}

void TestEmbeddedProcedures::procedureAddedAsRowsRunsItsSteps() {
    auto driver = embedded::open(path());
    // Splitting at every semicolon works because none of these statements has one inside a
    // literal. The line break after the last semicolon is not an empty part, hence the trimmed
    // check.
    for (const QString& statement : QString::fromUtf8(kAddState).split(u';', Qt::SkipEmptyParts))
        if (!statement.trimmed().isEmpty())
            run(*driver, statement);

    // The first pass inserts WX and the second finds it there, so INSERT OR IGNORE changes one row
    // and then none.
    for (const bool first : {true, false}) {
        // The schema's name, any case, and quotes are all the same procedure.
        auto call = driver->prepare(first ? QStringLiteral("{? = call addstate(?, ?, ?, ?)}")
                                          : QStringLiteral("{?=call dbo.\"AddState\"(?,?,?,?)}"));
        // The return value's marker counts as well: it has index 0, and the four arguments have 1
        // to 4, the same as their Position in the catalogue.
        QCOMPARE(call->parameterCount(), 5);
        call->bind(0, {}, ParamType::Integer, ParamDirection::ReturnValue);
        call->bind(1, QStringLiteral("WX"), ParamType::Text, ParamDirection::Input);
        // Quotes, a semicolon and a comment mark would break the INSERT if the value were pasted
        // into its text; the name is read back after the loop to show that it arrived unchanged.
        call->bind(2, QStringLiteral("O'Neil's \"state\"; --"), ParamType::Text, ParamDirection::Input);
        call->bind(3, {}, ParamType::Boolean, ParamDirection::Output);
        call->bind(4, {}, ParamType::Integer, ParamDirection::Output);
        call->execute();
        // The columns are those of step 3, the one step of kind 'rows'; the 'set' steps only fill
        // parameters.
        QCOMPARE(call->columnCount(), 2);
        QCOMPARE(call->columnName(1), QStringLiteral("StateName"));
        QStringList codes;
        while (call->fetch())
            codes.append(call->value(0).toString());
        // The query starts at 'WX', so it gives the new state and WY after it. The second call
        // must give the same two, not a duplicate.
        QCOMPARE(codes, (QStringList{"WX", "WY"}));
        QCOMPARE(call->parameterValue(3), QVariant(first));  // the second call inserts nothing
        // Step 4 sees the row count of step 3, which is 2, and no longer that of the INSERT.
        QCOMPARE(call->parameterValue(4), QVariant(qint64(2)));
        QCOMPARE(call->parameterValue(0), QVariant(qint64(7)));
        QCOMPARE(call->parameterValue(1), QVariant(QStringLiteral("WX")));
        // Counts the row that step 1 wrote, not the two that were read.
        QCOMPARE(call->rowsAffected(), first ? 1 : 0);
    }
    auto name = driver->prepare(QStringLiteral("SELECT StateName FROM States WHERE StateCode = 'WX'"));
    name->execute();
    QVERIFY(name->fetch());
    QCOMPARE(name->value(0).toString(), QStringLiteral("O'Neil's \"state\"; --"));
}

void TestEmbeddedProcedures::callsThatDoNotFitTheProcedureAreRefused_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown") << "{call NoSuchProcedure}" << "Could not find stored procedure 'NoSuchProcedure'.";
    QTest::newRow("other database") << "{call northwind.dbo.spStates}"
                                    << "Could not find stored procedure 'northwind.dbo': the embedded database "
                                       "has no database or schema of that name.";
    // The only marker is bound as an output, yet the complaint expected is about the number of
    // arguments.
    QTest::newRow("too many arguments") << "{call spStates(?)}"
                                        << "Procedure or function 'spStates' has too many arguments specified.";
    // Marker 0 takes the return value and marker 1 fills @percentage, which leaves nothing for
    // @numrows.
    QTest::newRow("missing argument") << "{? = call AuthorTitleByRoyalty(?)}"
                                      << "Procedure or function 'AuthorTitleByRoyalty' expects parameter "
                                         "'@numrows', which was not supplied.";
    QTest::newRow("no return value") << "{? = call GetTitleAuthorList}"
                                     << "Stored procedure 'GetTitleAuthorList' has no return value.";
    // Without a return value marker, failureOf() asks for output from @percentage, which is an
    // input.
    QTest::newRow("output of an input") << "{call AuthorTitleByRoyalty(?, ?)}"
                                        << "The formal parameter \"@percentage\" was not declared as an "
                                           "OUTPUT parameter, but the actual parameter passed in requested output.";
}

void TestEmbeddedProcedures::callsThatDoNotFitTheProcedureAreRefused() {
    QFETCH(QString, call);
    QFETCH(QString, message);
    auto driver = embedded::open(path());
    QCOMPARE(failureOf(*driver, call), message);
}

void TestEmbeddedProcedures::catalogueEntriesThatCannotRunAreRefused_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // These messages are fragments, looked for inside the full failure text.
    QTest::newRow("does not compile") << "SELEC 1" << "rows" << "Step 1 of stored procedure 'Broken' does not compile";
    QTest::newRow("unnamed marker") << "SELECT ?" << "rows" << "has a marker that names no parameter";
    QTest::newRow("unknown parameter") << "SELECT @nobody" << "rows" << "uses @nobody, which is not one of its parameters";
    // A 'set' step assigns each column to the output parameter of the same name. 'Broken' declares
    // no parameters, so no name can match.
    QTest::newRow("sets what is no output") << "SELECT 1 AS somebody" << "set"
                                           << "sets 'somebody', which is not one of its output parameters";
}

void TestEmbeddedProcedures::catalogueEntriesThatCannotRunAreRefused() {
    QFETCH(QString, statement);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    auto driver = embedded::open(path());
    run(*driver, QStringLiteral("INSERT INTO Procedures (ProcedureName) VALUES ('Broken')"));
    auto add = driver->prepare(QStringLiteral(
        "INSERT INTO ProcedureStatements (ProcedureName, Step, Kind, StatementText) VALUES ('Broken', 1, ?, ?)"));
    // Kind and statement are bound, so the "?" and "@nobody" inside a test statement are stored as
    // plain text and not taken for markers of this INSERT.
    add->bind(0, kind, ParamType::Text);
    add->bind(1, statement, ParamType::Text);
    add->execute();
    // Storing the bad step succeeds; the refusal comes only when the procedure is called.
    const QString failure = failureOf(*driver, QStringLiteral("{call Broken}"));
    QVERIFY2(failure.contains(message), qPrintable(failure));
}

namespace {

// Makes the file at `path` look like one of an earlier version: version 0 had no catalogue,
// version 1 no sp_password.
void makeEarlier(const QString& path, int version) {
    auto driver = embedded::open(path);
    const QList<const char*> statements =
        version == 0 ? QList<const char*>{"DROP TABLE ProcedureStatements", "DROP TABLE ProcedureParameters",
                                          "DROP TABLE Procedures"}
                     : QList<const char*>{"DELETE FROM Procedures WHERE ProcedureName = 'sp_password'"};
    for (const char* sql : statements)
        run(*driver, QString::fromLatin1(sql));
    run(*driver, QStringLiteral("PRAGMA user_version = %1").arg(version));
    // A row the sample data lacks: it survives an upgrade in place, but would be gone if the file
    // were created anew.
    run(*driver, QStringLiteral("INSERT INTO States (StateCode, StateName) VALUES ('ZZ', 'Kept')"));
}

qint64 count(Driver& driver, const QString& sql) {
    auto st = driver.prepare(sql);
    st->execute();
    return st->fetch() ? st->value(0).toLongLong() : -1;
}

}  // namespace

void TestEmbeddedProcedures::earlierFileGetsTheCatalogueAndKeepsItsData_data() {
    QTest::addColumn<int>("version");
    QTest::newRow("before the catalogue") << 0;
    QTest::newRow("before sp_password") << 1;
}

void TestEmbeddedProcedures::earlierFileGetsTheCatalogueAndKeepsItsData() {
    QFETCH(int, version);
    makeEarlier(path(), version);
    auto driver = embedded::open(path());
    // Both earlier versions must end with the same five procedures: version 0 gets the whole
    // catalogue, version 1 only the missing sp_password.
    QCOMPARE(count(*driver, QStringLiteral("SELECT count(*) FROM Procedures")), 5);
    QCOMPARE(count(*driver, QStringLiteral("PRAGMA user_version")), 2);
    QCOMPARE(count(*driver, QStringLiteral("SELECT count(*) FROM States WHERE StateName = 'Kept'")), 1);
    // The sample rows must be neither lost nor loaded a second time.
    QCOMPARE(count(*driver, QStringLiteral("SELECT count(*) FROM titleauthor")), 26);
    auto states = driver->prepare(QStringLiteral("{call spStates}"));
    states->execute();
    QStringList codes;
    while (states->fetch())
        codes.append(states->value(0).toString());
    // The kept ZZ is one of the 52 and sorts last.
    QCOMPARE(codes.size(), 52);
    QCOMPARE(codes.last(), QStringLiteral("ZZ"));

    // sp_password works on the upgraded file: sa, without a password, gets one.
    auto change = driver->prepare(QStringLiteral("{? = call sp_password(?, ?)}"));
    change->bind(0, {}, ParamType::Integer, ParamDirection::ReturnValue);
    change->bind(1, QString(), ParamType::Text, ParamDirection::Input);
    change->bind(2, QStringLiteral("Upgraded-1"), ParamType::Text, ParamDirection::Input);
    change->execute();
    QCOMPARE(change->parameterValue(0), QVariant(qint64(0)));
    // Opening without a password worked at the top of this test and must fail now that the login
    // has one.
    QVERIFY_THROWS_EXCEPTION(Error, embedded::open(path()));
    // Needs no check of its own: a refused login would throw and fail the test.
    embedded::open(path(), embedded::kDefaultLogin, QStringLiteral("Upgraded-1"));
}

void TestEmbeddedProcedures::readOnlyEarlierFileStillOpens() {
    // Root ignores the permission bits, so the file would be upgraded after all and the expected
    // refusal would not come.
    if (geteuid() == 0)
        QSKIP("root writes to read-only files");
    makeEarlier(path(), 0);
    // Comes after makeEarlier(), which still has to write to the file.
    QFile::setPermissions(path(), QFileDevice::ReadOwner);
    auto driver = embedded::open(path());
    QCOMPARE(count(*driver, QStringLiteral("SELECT count(*) FROM authors")), 26);
    // The missing catalogue has its own message, so it is not mistaken for a procedure that is
    // merely unknown.
    QCOMPARE(failureOf(*driver, QStringLiteral("{call spStates}")),
             QStringLiteral("Could not find stored procedure 'spStates': the database has no procedure catalogue."));
}

QTEST_GUILESS_MAIN(TestEmbeddedProcedures)
#include "tst_embedded_procedures.moc"

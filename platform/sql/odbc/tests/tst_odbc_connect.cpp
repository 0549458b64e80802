#include "platform/sql/odbc/odbc_data_sources.h"
#include "platform/sql/odbc/odbc_driver.h"
#include "platform/sql/odbc/odbc_providers.h"
#include "platform/sql/odbc/postgres_statements.h"
#include "platform/sql/odbc/tests/odbc_test_support.h"
#include "platform/sql/testing/driver_registration.h"

#include <QTcpServer>

using namespace pubs;
using testing::failureOf;
using testing::kOddPassword;
using testing::verifyNoSecretIn;
using sql::status::kBadConnectionText;
using sql::status::kFail;

// What the server providers do before a server answers: the connection texts they write,
// the values they refuse, and what a failed connection says when no server, no ODBC driver
// or no such provider is there. Needs no server.
class TestOdbcConnect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connectionTextKeepsEachValueInItsPlace_data();
    void connectionTextKeepsEachValueInItsPlace();
    void refusesValuesAConnectionTextCannotCarry_data();
    void refusesValuesAConnectionTextCannotCarry();
    void failedConnectionSaysWhatToFix_data();
    void failedConnectionSaysWhatToFix();
    void missingOdbcDriverIsNamed();
    void keepsEveryDiagnosticRecordInOrder();
    void severalPostgresStatementsAreFound_data();
    void severalPostgresStatementsAreFound();
    void writtenColumnsOfAStatement_data();
    void writtenColumnsOfAStatement();
    void markersNumberedForAPrepare_data();
    void markersNumberedForAPrepare();
    void unloadableDriverLibraryIsNamed_data();
    void unloadableDriverLibraryIsNamed();
    void sqlServerThatDoesNotAnswerIsNamedInTime_data();
    void sqlServerThatDoesNotAnswerIsNamedInTime();
};

namespace {

// Does two jobs: that it is set sends main down the child's path, and its value says which kind of
// connection to try.
const char kConnectChild[] = "PUBS_TEST_CONNECT_CHILD";

// The child side of the tests that connect in a process of their own: a connection with a
// password, by data source ("data source") or by provider ("PostgreSQL 127.0.0.1:1"), in a
// process whose ODBC settings the parent wrote (unixODBC reads where they are once per process)
// and that the parent may end. Prints how it failed.
int connectChild() {
    const QString how = qEnvironmentVariable(kConnectChild);
    const auto error = failureOf([&] {
        if (how == QLatin1String("data source"))
            sql::OdbcDriver::connectDataSource(QStringLiteral("pubs"), QStringLiteral("sa"), kOddPassword);
        else
            sql::openDriver({how.section(u' ', 0, 0), how.section(u' ', 1), QStringLiteral("pubs"),
                             QStringLiteral("sa"), kOddPassword});
    });
    std::fputs(qPrintable(error.text()), stdout);
    return 0;
}

}  // namespace

void TestOdbcConnect::connectionTextKeepsEachValueInItsPlace_data() {
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("expected");
    const QString pg = QStringLiteral("Driver={PostgreSQL Unicode};");
    // The password goes to libpq apart from the text (see passwordStaysOutOfTheDriversLogs).
    const QString tail = QStringLiteral("Database=pubs;UID=sa;") + sql::psqlOdbcOptions();
    QTest::newRow("host") << "PostgreSQL" << "db.example.org" << pg + "Server=db.example.org;" + tail;
    QTest::newRow("host and port") << "PostgreSQL" << "db:5433" << pg + "Server=db;Port=5433;" + tail;
    QTest::newRow("IPv6 and port") << "PostgreSQL" << "[::1]:5433" << pg + "Server=::1;Port=5433;" + tail;
    QTest::newRow("socket folder") << "PostgreSQL" << "/run/pg:x" << pg + "Server=/run/pg:x;" + tail;
    QTest::newRow("SQL Server") << "SQLOLEDB.1" << "sql}1:1433"
                                << "Driver={FreeTDS};Server={sql}}1};Port=1433;Database={pubs};UID={sa};"
                                   "PWD={S3cret;PWD={x}}};ClientCharset=UTF-8;TDS_Version=7.4;";
}

void TestOdbcConnect::connectionTextKeepsEachValueInItsPlace() {
    QFETCH(QString, provider);
    QFETCH(QString, location);
    QFETCH(QString, expected);
    const sql::ConnectInfo info{provider, location, QStringLiteral("pubs"), QStringLiteral("sa"), kOddPassword};
    // The texts are built without connecting and compared whole, so the order of the keywords and
    // the options at the end of the PostgreSQL text count as well.
    QCOMPARE(provider == QLatin1String("PostgreSQL") ? sql::postgresConnectionText(info)
                                                     : sql::sqlServerConnectionText(info),
             expected);
}

void TestOdbcConnect::refusesValuesAConnectionTextCannotCarry_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("no location") << "" << "pubs" << "sa" << kOddPassword;
    QTest::newRow("port not a number") << "db:pg" << "pubs" << "sa" << kOddPassword;
    QTest::newRow("port out of range") << "db:70000" << "pubs" << "sa" << kOddPassword;
    QTest::newRow("keyword in the host") << "db;Database=postgres" << "pubs" << "sa" << kOddPassword;
    QTest::newRow("keyword in the database") << "db" << "pubs;UID=postgres" << "sa" << kOddPassword;
    QTest::newRow("brace in the user") << "db" << "pubs" << "sa}" << kOddPassword;
    // libpq's password files hold one password a line.
    QTest::newRow("line break in the password") << "127.0.0.1:1" << "pubs" << "sa" << kOddPassword + u'\n';
}

// psqlODBC keeps braces as part of every value but the password, so such values are refused
// before anything is sent.
void TestOdbcConnect::refusesValuesAConnectionTextCannotCarry() {
    QFETCH(QString, location);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    const auto error = failureOf(
        [&] { sql::openDriver({QStringLiteral("PostgreSQL"), location, database, user, password}); });
    QCOMPARE(error.first().number, kBadConnectionText);
    QCOMPARE(error.first().source, QStringLiteral("PostgreSQL ODBC driver"));
    verifyNoSecretIn(error, kOddPassword);
}

void TestOdbcConnect::failedConnectionSaysWhatToFix_data() {
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("location");
    QTest::addColumn<sql::Error::Origin>("origin");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("message");
    // No provider was chosen yet, so the error comes from the layer itself; in the other rows a
    // provider was found and is the origin.
    QTest::newRow("unknown provider") << "Oracle" << "db" << sql::Error::Origin::Layer << kBadConnectionText
                                      << "Provider cannot be found: 'Oracle'";
    QTest::newRow("server not listening")
        << "PostgreSQL" << "127.0.0.1:1" << sql::Error::Origin::Provider << kFail
        << "Cannot reach the PostgreSQL server at '127.0.0.1:1': check the server name and port";
    // The top-level domain .invalid is reserved and never resolves, so this row fails at the name
    // look-up and not at the port.
    QTest::newRow("unknown host") << "PostgreSQL" << "no-such-host.invalid" << sql::Error::Origin::Provider
                                  << kFail << "Cannot reach the PostgreSQL server at 'no-such-host.invalid'";
    QTest::newRow("SQL Server not listening") << "SQLOLEDB.1" << "127.0.0.1:1" << sql::Error::Origin::Provider
                                              << kFail << "Cannot reach the SQL Server at '127.0.0.1:1'";
}

void TestOdbcConnect::failedConnectionSaysWhatToFix() {
    QFETCH(QString, provider);
    QFETCH(QString, location);
    QFETCH(sql::Error::Origin, origin);
    QFETCH(qint32, number);
    QFETCH(QString, message);
    const auto error = failureOf([&] {
        sql::openDriver({provider, location, QStringLiteral("pubs"), QStringLiteral("sa"), kOddPassword});
    });
    QCOMPARE(error.origin(), origin);
    QCOMPARE(error.first().number, number);
    // The message is searched for as a part, since rows give only as much of it as they are about;
    // on a mismatch the whole error text is printed.
    QVERIFY2(error.first().description.contains(message), qPrintable(error.text()));
    verifyNoSecretIn(error, kOddPassword);
}

void TestOdbcConnect::missingOdbcDriverIsNamed() {
    const sql::OdbcTarget target{QStringLiteral("Test ODBC driver"), QStringLiteral("the test server"),
                                 QStringLiteral("Pubs Missing Driver"), QStringLiteral("odbc-missing"),
                                 QStringLiteral("pubs"), QStringLiteral("sa")};
    // The text goes straight to OdbcDriver::connect, because openDriver picks the ODBC driver by
    // itself and could not be given one that is not installed.
    const QString text = QStringLiteral("Driver={Pubs Missing Driver};Server=db;PWD={%1};").arg(kOddPassword);
    const auto error = failureOf([&] { sql::OdbcDriver::connect(text, target); });
    QCOMPARE(error.first().number, kFail);
    // The name from the target becomes the source of the record, so a caller of connect decides
    // how the driver is called in messages.
    QCOMPARE(error.first().source, target.source);
    QVERIFY2(error.first().description.contains(
                 "The ODBC driver 'Pubs Missing Driver' is not installed or not registered in "
                 "odbcinst.ini; install the package odbc-missing."),
             qPrintable(error.text()));
    QVERIFY(error.records().size() >= 2);  // the driver manager's own message follows
    verifyNoSecretIn(error, kOddPassword);
}

// FreeTDS reports an unreachable server in several records; all of them follow the suite's
// own explanation, in the driver's order. (psqlODBC gives one record per failure: it joins
// notices into one and drops them when an error follows, so a notice cannot be shown here.)
void TestOdbcConnect::keepsEveryDiagnosticRecordInOrder() {
    const auto error = failureOf([] {
        sql::openDriver({QStringLiteral("SQLOLEDB.1"), QStringLiteral("127.0.0.1:1"),
                         QStringLiteral("pubs"), QStringLiteral("sa"), kOddPassword});
    });
    const auto& records = error.records();
    // Three are the least that tell the parts apart: the explanation, the 08S01 record and the
    // closing 08001 record. With two, records[1] and the last would be the same one.
    QVERIFY2(records.size() >= 3, qPrintable(error.text()));
    QVERIFY(records[0].description.startsWith(QLatin1String("Cannot reach the SQL Server")));
    QCOMPARE(records[1].sqlState, QStringLiteral("08S01"));
    QVERIFY(records[1].description.contains(QLatin1String("Unable to connect: Adaptive Server is unavailable")));
    QCOMPARE(records.last().sqlState, QStringLiteral("08001"));
    QVERIFY(records.last().description.contains(QLatin1String("Unable to connect to data source")));
    // Only the SQL state and the description differ between records; the source and the number are
    // the same in all of them, the explanation included.
    for (const auto& record : records) {
        QCOMPARE(record.source, QStringLiteral("SQL Server ODBC driver"));
        QCOMPARE(record.number, kFail);
    }
    // The text has one record per line, so three records give two line breaks. A line break kept
    // inside a description would make the count too high.
    QCOMPARE(error.text().count(u'\n'), records.size() - 1);
}

void TestOdbcConnect::severalPostgresStatementsAreFound_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("several");
    // Two rows need opposite readings of the backslash. In "backslash at a quote" a backslash that
    // stands for itself lets the literal end at the next quote, so the semicolon after it
    // separates statements; read as an escape, the literal runs to the last quote and hides it. In
    // "backslash read either way" it is the escape reading that exposes the semicolon, while the
    // plain one hides it in a literal. Either reading that finds a second statement is enough for
    // true.
    const struct {
        const char* name;
        const char16_t* sql;
        bool several;
    } cases[] = {
        {"one", u"select * from authors where state = 'CA'", false},
        {"final semicolon and comments", u"select 1; -- done\n/* end */ ", false},
        {"second statement", u"select * from authors where 1=1; delete from titleauthor", true},
        {"semicolon in literals and names", u"select ';', 'it''s; fine', \"a;b\" from t", false},
        {"semicolon in a line comment", u"select 1 -- ; delete\n", false},
        {"carriage return ends a comment", u"select 1 -- x\r; delete from t", true},
        {"nested block comments", u"select /* a /* b */ ; */ 1", false},
        {"dollar quotes", u"select $$;$$, $f$ ; $x$ ; $f$, 5$$;$$", false},
        {"dollar in a name", u"select x$$ ; $$", true},
        {"parameter", u"select $1; delete from t", true},
        {"E literal", u"select E'\\'; delete from t'", false},
        {"backslash at a quote", u"select '\\' ; delete from t; select '", true},
        {"backslash read either way", u"select 1 where 'a\\' ' ; delete from t; select 'b\\' '", true},
        {"unicode quotes", u"select U&\"a;b\", U&'c;d'", false},
        {"unterminated literal", u"select 'abc", true},
        {"unterminated comment", u"select 1 /* ;", true},
        {"unterminated dollar quote", u"select $q$ ;", true},
        {"no-break space is no space", u"select 1;\u00a0", true},
        {"empty", u"", false},
    };
    // In the dollar rows the character before the dollars decides: after the name x they go on
    // with the name, so the semicolon counts, while after the number 5 they open a literal that
    // hides it. A literal opened by $f$ is not closed by $x$.
    for (const auto& c : cases)
        QTest::newRow(c.name) << QString::fromUtf16(c.sql) << c.several;
}

// What PostgreSQL would read as a second statement, which the ODBC driver then refuses: the
// lexer must find every ';' the server takes as one, whatever a literal or comment hides.
void TestOdbcConnect::severalPostgresStatementsAreFound() {
    QFETCH(QString, sql);
    QFETCH(bool, several);
    QCOMPARE(sql::holdsSeveralPostgresStatements(sql), several);
}

// The columns the markers of a write stand for, which name a value too long for the server.
void TestOdbcConnect::writtenColumnsOfAStatement_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("columns");
    // There is one entry for each of the four markers: two column names, then two empty texts for
    // the WHERE part. The doubled quote inside the quoted name is read as one, which gives Ci"ty.
    QTest::newRow("update") << "UPDATE authors SET au_lname = ?, \"Ci\"\"ty\" = ? WHERE au_id = ? AND phone = ?"
                            << QStringList{"au_lname", "Ci\"ty", {}, {}};
    // Question marks in comments are not markers, so the one between the column names and the one
    // after the statement add no entry.
    QTest::newRow("insert") << "insert into authors (au_id, /* ? */ au_lname) values (?, ?) -- ?"
                            << QStringList{"au_id", "au_lname"};
    QTest::newRow("a value that is no marker") << "UPDATE authors SET au_lname = upper(?) WHERE au_id = ?"
                                               << QStringList();
    // The one marker could be matched to au_id, but the literal beside it makes the whole result
    // empty.
    QTest::newRow("a literal value") << "INSERT INTO authors (au_id, au_lname) VALUES (?, 'x?')" << QStringList();
    QTest::newRow("fewer values than columns") << "INSERT INTO authors (au_id, au_lname) VALUES (?)" << QStringList();
    QTest::newRow("a select") << "SELECT ? FROM authors" << QStringList();
    // The marker of the SET part comes before the open literal, yet no partial list is given.
    QTest::newRow("a literal that does not end") << "UPDATE authors SET au_lname = ? WHERE au_id = 'x" << QStringList();
}

void TestOdbcConnect::writtenColumnsOfAStatement() {
    QFETCH(QString, sql);
    QFETCH(QStringList, columns);
    QCOMPARE(sql::writtenColumns(sql), columns);
}

// The statement of an array of parameters is prepared on the server with its markers
// numbered; a text where the driver may find other markers than these is not.
void TestOdbcConnect::markersNumberedForAPrepare_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("numbered");  // null: none
    QTest::newRow("markers and quoted names")
        << "UPDATE authors SET \"a?b\" = ?, city = ? WHERE au_id = ? AND zip IS NOT DISTINCT FROM ?"
        << "UPDATE authors SET \"a?b\" = $1, city = $2 WHERE au_id = $3 AND zip IS NOT DISTINCT "
           "FROM $4";
    QTest::newRow("no marker") << "DELETE FROM authors"
                               << "DELETE FROM authors";
    QTest::newRow("a literal") << "UPDATE authors SET city = '?' WHERE au_id = ?" << QString();
    QTest::newRow("a number") << "UPDATE titles SET royalty = 10 WHERE title_id = ?" << QString();
    QTest::newRow("a parameter of its own")
        << "UPDATE authors SET city = $1 WHERE au_id = ?" << QString();
    QTest::newRow("a comment") << "UPDATE authors SET city = ? -- ?" << QString();
    QTest::newRow("a quoted name that does not end")
        << "UPDATE authors SET \"city = ?" << QString();
}

void TestOdbcConnect::markersNumberedForAPrepare() {
    QFETCH(QString, sql);
    QFETCH(QString, numbered);
    QCOMPARE(sql::numberedMarkers(sql).value_or(QString()), numbered);
}

void TestOdbcConnect::unloadableDriverLibraryIsNamed_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("sourceDriver");  // how the data source names its driver
    QTest::addColumn<QString>("registered");    // the Driver of [PostgreSQL Unicode]
    QTest::addColumn<QString>("libraryPath");   // where the driver manager finds it, {} the folder
    QTest::addColumn<QString>("message");       // {} the library
    const QString library = QStringLiteral("{}/pubs-cut-psqlodbcw.so");
    const QString server = QStringLiteral("The ODBC driver library '{}/pubs-cut-psqlodbcw.so' of the PostgreSQL server "
                                          "at '127.0.0.1:1' cannot be loaded: it is truncated: the file is shorter "
                                          "than its contents. Reinstall the package odbc-postgresql.");
    const QString source = QStringLiteral("The ODBC driver library '{}/pubs-cut-psqlodbcw.so' of the ODBC data "
                                          "source 'pubs' cannot be loaded: it is truncated");
    const QString pg = QStringLiteral("PostgreSQL 127.0.0.1:1");
    QTest::newRow("server") << pg << "" << library << "" << server;
    QTest::newRow("server, the library's file name") << pg << "" << "pubs-cut-psqlodbcw.so" << "{}" << server;
    QTest::newRow("data source naming the driver") << "data source" << "PostgreSQL Unicode" << library << "" << source;
    QTest::newRow("data source naming the library") << "data source" << library << "psqlodbcw.so" << "" << source;
}

// dlopen maps a library's segments without a look at the file's size, and a truncated driver
// library ended the process with SIGBUS: whichever way the connection names it, the library
// is looked at first and named in the message.
void TestOdbcConnect::unloadableDriverLibraryIsNamed() {
    QFETCH(QString, how);
    QFETCH(QString, sourceDriver);
    QFETCH(QString, registered);
    QFETCH(QString, libraryPath);
    QFETCH(QString, message);
    QTemporaryDir folder;
    const std::optional<QString> real = sql::driverLibraryFile(QStringLiteral("PostgreSQL Unicode"));
    QVERIFY2(real, "psqlODBC is not registered here");
    QFile whole(*real);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QFile cut(folder.filePath(QStringLiteral("pubs-cut-psqlodbcw.so")));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(whole.size() / 2));
    cut.close();
    const auto inFolder = [&folder](QString text) { return text.replace(QStringLiteral("{}"), folder.path()); };
    const testing::DriverRegistration registration(
        {{QStringLiteral("PostgreSQL Unicode"), {QStringLiteral("Driver=") + inFolder(registered)}}});
    QFile odbcini(folder.filePath(QStringLiteral("odbc.ini")));
    QVERIFY(odbcini.open(QIODevice::WriteOnly));
    odbcini.write(QStringLiteral("[pubs]\nDriver=%1\nServername=127.0.0.1\nPort=1\n").arg(inFolder(sourceDriver)).toUtf8());
    odbcini.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ODBCSYSINI"), registration.folder());
    environment.insert(QStringLiteral("ODBCINI"), odbcini.fileName());
    if (!libraryPath.isEmpty())
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), inFolder(libraryPath));
    environment.insert(QString::fromLatin1(kConnectChild), how);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, "the connect ended the process");
    QVERIFY2(output.contains(inFolder(message)), qPrintable(output));
    QVERIFY2(!output.contains(kOddPassword), qPrintable(output));
}

void TestOdbcConnect::sqlServerThatDoesNotAnswerIsNamedInTime_data() {
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("message");  // {} the server's location
    QTest::newRow("takes the connection and says nothing")
        << true << "The SQL Server at '{}' did not answer within 15 seconds: check that the server is running";
    QTest::newRow("refuses the connection")
        << false << "Cannot reach the SQL Server at '{}': check the server name and port in the settings";
}

// With no TDS version named, FreeTDS fell back from SQL Server's protocol to Sybase's when the
// login timed out, and waited for ever in that one's login: the connect never ended. It runs
// in a process of its own, which the test ends if it must.
void TestOdbcConnect::sqlServerThatDoesNotAnswerIsNamedInTime() {
    QFETCH(bool, listening);
    QFETCH(QString, message);
    QTcpServer server;  // its connections wait in the system's queue, never read
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString location = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    if (!listening)
        server.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kConnectChild), QStringLiteral("SQLOLEDB.1 ") + location);
    QProcess child;
    child.setProcessEnvironment(environment);
    QElapsedTimer elapsed;
    elapsed.start();
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!child.waitForFinished(40'000)) {
        child.kill();
        child.waitForFinished();
        QFAIL("the connect did not end");
    }
    QVERIFY2(elapsed.elapsed() < 25'000, qPrintable(QString::number(elapsed.elapsed())));  // the login timeout and a margin
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(output.startsWith(message.replace(QStringLiteral("{}"), location)), qPrintable(output));
    QVERIFY2(!output.contains(kOddPassword), qPrintable(output));
}

int main(int argc, char* argv[]) {
    // Must come before the tests are run: the child inherits the variable, and without this branch
    // it would run the whole suite and start children of its own.
    if (qEnvironmentVariableIsSet(kConnectChild))
        return connectChild();
    // driverLogsOnKeepThePasswordBack needs the application object, since applicationFilePath
    // gives the path of the executable to start again.
    QCoreApplication app(argc, argv);
    TestOdbcConnect test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_odbc_connect.moc"

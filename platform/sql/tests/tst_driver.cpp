/*
 * Runs the same statements against whichever engine testing::currentEngine() reports, so that
 * calling code can treat SQLite and PostgreSQL alike. Each test takes a database from
 * PUBS_TEST_DATABASE, opens a driver on it and goes through prepare, bind, execute and fetch.
 * Refusals arrive as sql::Error, whose first() entry holds the number, description and source that
 * are compared. Many expected values, such as author 102-45-7731 being Ashby, are rows of the
 * sample data, so a change to that data changes what these tests must expect.
 */
#include "platform/sql/currency.h"
#include "platform/sql/error.h"
#include "platform/sql/testing/test_database.h"

#include <QtTest>

using namespace pubs;
using pubs::sql::Currency;
using pubs::sql::ParamType;

// The driver contract, run on every engine: typed binding, NULL against empty text, rows
// affected, transactions and errors with number, description and source.
class TestDriver : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the two slots by name: the one ending in _data fills a table, and the test
    // then runs once for each row of it. Renaming one of the pair without the other breaks the
    // link.
    void bindsAndReadsBackTypedValues_data();
    void bindsAndReadsBackTypedValues();
    void nullIsNotEmptyText();
    void reportsRowsAffected();
    void rollbackUndoesWrites();
    void constraintFailureCarriesNumberDescriptionAndSource();
    void foreignKeysRefuseDeletingAnAuthorWithTitles();
    void refusedWriteSaysWhatToFixAndKeepsTheEngineText_data();
    void refusedWriteSaysWhatToFixAndKeepsTheEngineText();
    void moneyIsExactOnEveryEngine();
    void aStatementPreparedAgainStartsClean();
};

void TestDriver::bindsAndReadsBackTypedValues_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Smith");
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
    // A bound value never becomes part of the SQL text, so the quote, the semicolon and the
    // comment marks must come back as ordinary characters.
    QTest::newRow("sql characters") << QStringLiteral("a'; DROP TABLE authors; --\"=");
    QTest::newRow("non-ascii") << QStringLiteral("Zielińska Åsa");
    // Read as text, not as a byte-order mark to strip or obey.
    QTest::newRow("leading U+FEFF") << QString(QChar(0xFEFF)) + QStringLiteral("Ashby");
    // Built from a literal, this QString is empty but not null, unlike a plain QString(). It has
    // to be stored as text of no length and not as NULL.
    QTest::newRow("empty") << QString(QLatin1String(""));
}

// Inserts an author through five bound parameters, then reads the row back with a second statement
// and compares it with what went in. Parameters and result columns both count from 0, in the order
// in which the SQL names them.
void TestDriver::bindsAndReadsBackTypedValues() {
    QFETCH(QString, text);
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    auto insert = driver->prepare(QStringLiteral(
        "INSERT INTO authors (au_id, au_lname, au_fname, phone, contract) VALUES (?, ?, ?, ?, ?)"));
    insert->bind(0, QStringLiteral("999-99-9999"), ParamType::Text);
    insert->bind(1, text, ParamType::Text);
    insert->bind(2, QStringLiteral("X"), ParamType::Text);
    insert->bind(3, QStringLiteral("000"), ParamType::Text);
    insert->bind(4, true, ParamType::Boolean);
    insert->execute();
    QCOMPARE(insert->rowsAffected(), 1);

    auto select = driver->prepare(
        QStringLiteral("SELECT au_lname, contract FROM authors WHERE au_id = ?"));
    select->bind(0, QStringLiteral("999-99-9999"), ParamType::Text);
    select->execute();
    QVERIFY(select->fetch());
    QCOMPARE(select->value(0).toString(), text);
    // toString() on a NULL value gives an empty string too, so for the empty row the comparison
    // above cannot tell the two apart. This check can.
    QVERIFY(!sql::isNull(select->value(0)));
    // SQLite has no storage type of its own for booleans, yet the flag bound as true must compare
    // equal to true there as well.
    QCOMPARE(select->value(1), QVariant(true));
    // au_id is unique in authors, so a second fetch must report the end of the rows.
    QVERIFY(!select->fetch());
}

// One sample row shows both cases: this author has a NULL address and a city, Gary. The name of a
// result column must also be available, spelled as in the SELECT.
void TestDriver::nullIsNotEmptyText() {
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    auto select = driver->prepare(
        QStringLiteral("SELECT address, city FROM authors WHERE au_id = '189-21-9052'"));
    select->execute();
    QVERIFY(select->fetch());
    QVERIFY(sql::isNull(select->value(0)));
    QCOMPARE(select->value(1).toString(), QStringLiteral("Gary"));
    QCOMPARE(select->columnName(0), QStringLiteral("address"));
}

// Runs one prepared UPDATE twice. Two sample authors live in UT, so the first run reports 2; none
// has the state ZZ, so the second must report 0 and not the count left from the first.
void TestDriver::reportsRowsAffected() {
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    auto update = driver->prepare(QStringLiteral("UPDATE authors SET contract = ? WHERE state = ?"));
    update->bind(0, false, ParamType::Boolean);
    update->bind(1, QStringLiteral("UT"), ParamType::Text);
    update->execute();
    QCOMPARE(update->rowsAffected(), 2);
    // Only the state is bound again. Parameter 0 is expected to keep its false from the first run.
    update->bind(1, QStringLiteral("ZZ"), ParamType::Text);
    update->execute();
    QCOMPARE(update->rowsAffected(), 0);
}

// Deletes inside a write transaction, rolls back and counts on the same driver. inTransaction()
// has to follow both steps: true after the begin, false after the rollback.
void TestDriver::rollbackUndoesWrites() {
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    driver->beginTransaction(sql::TransactionKind::Write);
    QVERIFY(driver->inTransaction());
    // The statement is a temporary that ends with this line, so it is no longer open when the
    // rollback runs.
    driver->prepare(QStringLiteral("DELETE FROM titleauthor"))->execute();
    driver->rollback();
    QVERIFY(!driver->inTransaction());
    auto count = driver->prepare(QStringLiteral("SELECT count(*) FROM titleauthor"));
    count->execute();
    QVERIFY(count->fetch());
    // count(*) gives a row even for an empty table, so the successful fetch proves nothing about
    // the rollback; the number has to be above 0.
    QVERIFY(count->value(0).toLongLong() > 0);
}

// Inserts an id the sample data already holds. The error must say that it came from the engine,
// carry the suite's own status number whichever engine raised it, and name the same source as the
// driver does.
void TestDriver::constraintFailureCarriesNumberDescriptionAndSource() {
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    auto insert = driver->prepare(QStringLiteral(
        "INSERT INTO authors (au_id, au_lname, au_fname, phone, contract) VALUES (?, 'a', 'b', 'c', TRUE)"));
    insert->bind(0, QStringLiteral("102-45-7731"), ParamType::Text);
    try {
        insert->execute();
        // QFAIL ends the test here, so an accepted insert is reported as a failure and does not
        // pass silently for want of an exception.
        QFAIL("a duplicate key was accepted");
    } catch (const sql::Error& error) {
        QCOMPARE(error.origin(), sql::Error::Origin::Provider);
        QCOMPARE(error.first().number, sql::status::kIntegrityViolation);
        QVERIFY(!error.first().description.isEmpty());
        QCOMPARE(error.first().source, driver->source());
    }
}

// Rows of titleauthor name this author, so the delete must throw. This also shows that references
// are enforced at all: by default SQLite ignores them until a connection switches them on.
void TestDriver::foreignKeysRefuseDeletingAnAuthorWithTitles() {
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    auto remove = driver->prepare(QStringLiteral("DELETE FROM authors WHERE au_id = ?"));
    remove->bind(0, QStringLiteral("102-45-7731"), ParamType::Text);
    QVERIFY_THROWS_EXCEPTION(sql::Error, remove->execute());
}

// Each row holds a write that must be refused, its status number, the words expected from either
// engine, and a query that shows the data afterwards. The sentences differ where the engines tell
// different things: SQLite quotes the rule of a broken CHECK, whereas the PostgreSQL text expected
// here only says that one was violated.
void TestDriver::refusedWriteSaysWhatToFixAndKeepsTheEngineText_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<QStringList>("values");  // bound as texts
    QTest::addColumn<qint32>("number");
    // What each engine says: its plain sentence, then a part of its own text. SQLite names no
    // table of a broken reference; the server names no column of a value too long, which the
    // driver finds when only one bound value is longer than the limit.
    QTest::addColumn<QString>("sqliteSentence");
    QTest::addColumn<QString>("sqliteText");
    QTest::addColumn<QString>("serverSentence");
    QTest::addColumn<QString>("serverText");
    // A query whose one value shows the data as it was.
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("unchanged");
    // Starts with a space because it is appended to a select list: "SELECT au_lname" + ashby reads
    // the name of the one author that several rows try to change.
    const QString ashby = QStringLiteral(" FROM authors WHERE au_id = '102-45-7731'");
    // One character over the limit of 40, the shortest value that must be refused.
    const QString longName(41, u'x');
    const QString lnameTooLong =
        QStringLiteral("The value for au_lname is too long: it may have at most 40 characters.");
    QTest::newRow("too long") << "UPDATE authors SET au_lname = ? WHERE au_id = ?"
                              << QStringList{longName, "102-45-7731"} << sql::status::kTooLong
                              << lnameTooLong << "CHECK constraint failed: length(au_lname) <= 40"
                              << lnameTooLong << "value too long for type character varying(40)"
                              << "SELECT au_lname" + ashby << "Ashby";
    // Both values have 41 characters, so the server's message fits two columns and its sentence
    // can name neither. SQLite names au_lname from the constraint it reports. The check reads
    // address, the second column of the same UPDATE, which must not have changed either.
    QTest::newRow("two values too long")
        << "UPDATE authors SET au_lname = ?, address = ? WHERE au_id = ?"
        << QStringList{longName, longName, "102-45-7731"} << sql::status::kTooLong << lnameTooLong
        << "CHECK constraint failed: length(au_lname) <= 40"
        << "A value is too long: it may have at most 40 characters."
        << "value too long for type character varying(40)"
        << "SELECT address" + ashby << "14 Larkspur Lane";
    // 30 characters outside the BMP are 60 UTF-16 units, and fit a column of 40.
    QTest::newRow("too long, next to a value of wide characters that fits")
        << "UPDATE authors SET au_lname = ?, address = ? WHERE au_id = ?"
        << QStringList{longName, QString::fromUcs4(std::u32string(30, U'\U0001F600').data(), 30),
                       "102-45-7731"}
        << sql::status::kTooLong << lnameTooLong
        << "CHECK constraint failed: length(au_lname) <= 40" << lnameTooLong
        << "value too long for type character varying(40)"
        << "SELECT address" + ashby << "14 Larkspur Lane";
    // Five columns are filled from four parameters and a literal TRUE. Only au_fname is over its
    // limit, with 21 characters against 20, but the sentence expected from the server still names
    // no column. The count of 0 shows that no part of the row was stored.
    QTest::newRow("too long, with a value written as a literal")
        << "INSERT INTO authors (au_id, au_lname, au_fname, phone, contract) VALUES (?, ?, ?, ?, "
           "TRUE)"
        << QStringList{"900-00-0001", "L", QString(21, u'f'), "0"} << sql::status::kTooLong
        << "The value for au_fname is too long: it may have at most 20 characters."
        << "CHECK constraint failed: length(au_fname) <= 20"
        << "A value is too long: it may have at most 20 characters."
        << "value too long for type character varying(20)"
        << "SELECT count(*) FROM authors WHERE au_id = '900-00-0001'"
        << "0";
    // The NULL stands in the SQL itself, so the list of values is empty and nothing is bound. Both
    // engines are expected to give the same sentence, with column and table.
    QTest::newRow("not null") << "UPDATE authors SET au_fname = NULL WHERE au_id = '102-45-7731'"
                              << QStringList() << sql::status::kIntegrityViolation
                              << "au_fname must have a value: every row of authors needs one."
                              << "NOT NULL constraint failed: authors.au_fname"
                              << "au_fname must have a value: every row of authors needs one."
                              << "null value in column \"au_fname\""
                              << "SELECT au_fname" + ashby << "Miriam";
    // SQLite reports the key as authors.au_id, so its sentence can name the table. The server's
    // detail, "Key (au_id)=(102-45-7731)", holds only the column, and its sentence stops there.
    QTest::newRow("duplicate key")
        << "INSERT INTO authors (au_id, au_lname, au_fname, phone, contract) "
           "VALUES ('102-45-7731', 'Other', 'O', '0', TRUE)"
        << QStringList() << sql::status::kIntegrityViolation
        << "A row with this au_id already exists in authors."
        << "UNIQUE constraint failed: authors.au_id"
        << "A row with this au_id already exists."
        << "Key (au_id)=(102-45-7731) already exists."
        << "SELECT au_lname" + ashby << "Ashby";
    // With a key of two columns SQLite repeats the table before each one, as in titleauthor.au_id,
    // titleauthor.title_id. The sentence must join the columns with "and" and name the table once.
    QTest::newRow("duplicate key of two columns")
        << "INSERT INTO titleauthor (au_id, title_id) VALUES ('102-45-7731', 'BU1032')"
        << QStringList() << sql::status::kIntegrityViolation
        << "A row with this au_id and title_id already exists in titleauthor."
        << "UNIQUE constraint failed: titleauthor.au_id, titleauthor.title_id"
        << "A row with this au_id and title_id already exists."
        << "duplicate key value violates unique constraint"
        << "SELECT au_ord FROM titleauthor WHERE au_id = '102-45-7731' AND title_id = 'BU1032'"
        << "1";
    // SQLite says the same thing whether a write names a missing row or removes one still in use,
    // so both rows below expect this one general sentence from it. The server tells the two cases
    // apart.
    const QString broken = sql::refusal::brokenReference();
    const QString bu1032 = QStringLiteral(" FROM titles WHERE title_id = 'BU1032'");
    // Publisher 9999 must stay absent from the sample data, or the update would succeed.
    QTest::newRow("names a missing row")
        << "UPDATE titles SET pub_id = '9999' WHERE title_id = 'BU1032'" << QStringList()
        << sql::status::kIntegrityViolation << broken << "FOREIGN KEY constraint failed"
        << "There is no row in publishers with this pub_id."
        << "is not present in table \"publishers\""
        << "SELECT pub_id" + bu1032 << "1389";
    // The opposite direction: title BU1032 belongs to publisher 1389, as the check of the row
    // above shows, so that publisher cannot go while the title names it.
    QTest::newRow("removes a row others name")
        << "DELETE FROM publishers WHERE pub_id = '1389'" << QStringList()
        << sql::status::kIntegrityViolation << broken << "FOREIGN KEY constraint failed"
        << "Rows of titles still refer to this row of publishers by its pub_id; change or delete "
           "them first."
        << "is still referenced from table \"titles\""
        << "SELECT pub_name FROM publishers WHERE pub_id = '1389'"
        << "Algorithmic Orchard";
    // SQLite's text contains the range, BETWEEN 1 AND 11, which becomes "1 to 11 characters" in
    // the sentence. The server's text gives no limits, so there the sentence falls back to the
    // column and the table.
    QTest::newRow("empty key") << "INSERT INTO authors (au_id, au_lname, au_fname, phone, "
                                  "contract) VALUES ('', 'E', 'E', '0', TRUE)"
                               << QStringList() << sql::status::kIntegrityViolation
                               << "The value for au_id must have 1 to 11 characters."
                               << "CHECK constraint failed: length(au_id) BETWEEN 1 AND 11"
                               << "The value for au_id is not allowed: it breaks a rule of authors."
                               << "violates check constraint"
                               << "SELECT count(*) FROM authors WHERE au_id = ''"
                               << "0";
    // An equality in the rule must read as "exactly 2", not as a range. PostgreSQL folds unquoted
    // names to lower case, hence statecode and states in its sentence, while SQLite keeps the
    // spelling of the schema.
    QTest::newRow("code of the wrong length")
        << "INSERT INTO States (StateCode, StateName) VALUES ('C', 'Short')" << QStringList()
        << sql::status::kIntegrityViolation
        << "The value for StateCode must have exactly 2 characters."
        << "CHECK constraint failed: length(StateCode) = 2"
        << "The value for statecode is not allowed: it breaks a rule of states."
        << "violates check constraint"
        << "SELECT count(*) FROM States WHERE StateCode = 'C'"
        << "0";
}

// A write the database refuses says in plain words what to fix, naming the column, table and
// limit where the engine gives them, keeps the engine's own text, and leaves the data as it was.
void TestDriver::refusedWriteSaysWhatToFixAndKeepsTheEngineText() {
    QFETCH(QString, write);
    QFETCH(QStringList, values);
    QFETCH(qint32, number);
    QFETCH(QString, sqliteSentence);
    QFETCH(QString, sqliteText);
    QFETCH(QString, serverSentence);
    QFETCH(QString, serverText);
    QFETCH(QString, check);
    QFETCH(QString, unchanged);
    PUBS_TEST_DATABASE(db);
    // Every row carries the words of both engines, and only those of the running one are compared.
    const bool server = testing::currentEngine() == testing::TestEngine::PostgreSQL;
    const QString sentence = server ? serverSentence : sqliteSentence;
    const QString engineText = server ? serverText : sqliteText;
    auto driver = db->openDriver();
    try {
        auto st = driver->prepare(write);
        // Binding everything as Text is enough because the rows above bind values to text columns
        // only.
        for (int i = 0; i < values.size(); ++i) st->bind(i, values[i], ParamType::Text);
        st->execute();
        QFAIL("the write was accepted");
    } catch (const sql::Error& error) {
        const QString description = error.first().description;
        QCOMPARE(error.first().number, number);
        // The description has the form "sentence (engine text)". The engine's part is looked for
        // with contains, as its message may hold more than the piece given in the row.
        QVERIFY2(description.startsWith(sentence + QStringLiteral(" (")), qPrintable(description));
        QVERIFY2(description.contains(engineText), qPrintable(description));
        QVERIFY2(description.endsWith(u')'), qPrintable(description));
    }
    // The refused statement ended with the try block. The same driver must still take a new one
    // afterwards and find the old value.
    auto read = driver->prepare(check);
    read->execute();
    QVERIFY(read->fetch());
    QCOMPARE(read->value(0).toString(), unchanged);
}

// Money goes in and comes out as a Currency on both engines, though the embedded database
// keeps cents and the server a numeric: the same statements work on either.
void TestDriver::moneyIsExactOnEveryEngine() {
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    // 0.10 has no exact form as a binary fraction, which makes it a good amount for showing that
    // money does not pass through a double.
    const Currency amount = *Currency::parse(u"0.10");
    auto insert = driver->prepare(
        QStringLiteral("INSERT INTO Accounts (AccountId, Name, Balance) VALUES (?, ?, ?)"));
    insert->bind(0, 90, ParamType::Integer);
    insert->bind(1, QStringLiteral("Exact"), ParamType::Text);
    // In cents this is 999999999989, far beyond 32 bits, so a driver that keeps cents needs a
    // 64-bit integer for it.
    insert->bind(2, QVariant::fromValue(*Currency::parse(u"9999999999.89")), ParamType::Decimal);
    insert->execute();

    // 0.10 added to the largest balance the column holds less 0.10 gives exactly the largest.
    auto credit = driver->prepare(
        QStringLiteral("UPDATE Accounts SET Balance = Balance + ? WHERE AccountId = ?"));
    // No ParamType is given: the Currency inside the QVariant has to be enough for the driver to
    // bind it as money. Where balances are kept in cents it must arrive as 10, or the sum would be
    // wrong.
    credit->bind(0, QVariant::fromValue(amount));
    credit->bind(1, 90, ParamType::Integer);
    credit->execute();
    auto read = driver->prepare(QStringLiteral("SELECT Balance FROM Accounts WHERE AccountId = ?"));
    read->bind(0, 90, ParamType::Integer);
    read->execute();
    QVERIFY(read->fetch());
    QCOMPARE(read->value(0), QVariant::fromValue(*Currency::parse(u"9999999999.99")));
    // One cent more does not fit the column, on either engine.
    credit->bind(0, QVariant::fromValue(Currency::fromCents(1)));
    QVERIFY_THROWS_EXCEPTION(sql::Error, credit->execute());

    // Compares a stored balance with a bound amount inside the SQL. Sample account 2 holds 42.50,
    // so a limit of 42.50 finds it and 42.51 does not. If cents met whole units here, 4250 would
    // pass both limits and the second round would fail.
    auto covered = driver->prepare(
        QStringLiteral("SELECT count(*) FROM Accounts WHERE AccountId = ? AND Balance >= ?"));
    covered->bind(0, 2, ParamType::Integer);
    for (const auto& [limit, rows] : {std::pair{u"42.50", 1}, std::pair{u"42.51", 0}}) {
        covered->bind(1, QVariant::fromValue(*Currency::parse(limit)), ParamType::Decimal);
        // The second round executes again after a single fetch, without having read to the end, so
        // execute must start the statement afresh.
        covered->execute();
        QVERIFY(covered->fetch());
        QCOMPARE(covered->value(0).toLongLong(), rows);
    }
    // A binary fraction is never taken for money.
    QVERIFY_THROWS_EXCEPTION(sql::Error, {
        covered->bind(1, 42.5, ParamType::Decimal);
        covered->execute();
    });
}

// The drivers keep the prepared form of a statement that has gone for the next one of the same
// text; here the first is left with rows unread, and two of the same text are open at once.
void TestDriver::aStatementPreparedAgainStartsClean() {
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    const QString sql = QStringLiteral("SELECT au_id FROM authors WHERE state = ? ORDER BY au_id");
    // Reads a statement to its end, so the comparisons below cover the whole result. The ORDER BY
    // in the query fixes the order they rely on.
    const auto ids = [](sql::Statement& st) {
        QStringList read;
        while (st.fetch())
            read.append(st.value(0).toString());
        return read;
    };
    {
        // The block ends this statement after one fetch, with CA still bound. Neither that value
        // nor its place among the rows may show in the next statement of the same text.
        auto first = driver->prepare(sql);
        first->bind(0, QStringLiteral("CA"), ParamType::Text);
        first->execute();
        QVERIFY(first->fetch());
    }
    auto again = driver->prepare(sql);
    // Prepared while the other is still alive. Both are executed before either is read, so each
    // must keep its own bound state and its own position.
    auto alongside = driver->prepare(sql);
    QCOMPARE(again->parameterCount(), 1);
    again->bind(0, QStringLiteral("UT"), ParamType::Text);
    alongside->bind(0, QStringLiteral("IN"), ParamType::Text);
    again->execute();
    alongside->execute();
    QCOMPARE(ids(*again), (QStringList{QStringLiteral("163-07-2291"), QStringLiteral("327-05-1486")}));
    QCOMPARE(ids(*alongside), QStringList{QStringLiteral("189-21-9052")});
}

// This main sets up a QCoreApplication only, so the tests need no display. The .moc file is
// included below because a Q_OBJECT class declared in a .cpp file needs its generated code
// compiled along with it.
QTEST_GUILESS_MAIN(TestDriver)
#include "tst_driver.moc"

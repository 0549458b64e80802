/*
 * Checks the author list window from its layout to its failure messages. Each slot builds its own
 * window and, where it needs data, its own test database; it then calls load() by hand, as the
 * program does before showing the window, and reads the public list back. Where messages matter, a
 * MessageRecorder is created before load(), so that the test can inspect what the window asked to
 * show.
 */
#include "author_list/frm_authors.h"
#include "contracts/ado/connection.h"
#include "platform/forms/list_view.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/forms/twips.h"
#include "platform/sql/testing/test_database.h"

#include <QtTest>

using namespace pubs;
using pubs::author_list::frmAuthors;

// Penroll's window, through its class, on every engine.
class TestPenroll : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls these private slots in the order declared; they share no members, so none
    // depends on what an earlier one left behind.
    void layoutAndColumns();
    void listsEveryAuthorKeyedByItsId();
    void emptyTableGivesHeadersAndNoItems();
    void nameIsLastCommaBlankFirst();
    void connectionIsClosedOnceTheWindowAppears();
    void unreachableDatabaseShowsTheMessageAndAnEmptyList();
    void idsReadingAsOneKeyShowTheMessageAndAnEmptyList();
};

// Needs no database: the constructor alone sets title, geometry and columns, so load() is not
// called.
void TestPenroll::layoutAndColumns() {
    frmAuthors window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Authors"));
    QCOMPARE(window.size(), QSize(forms::twipsToPixelsX(7725), forms::twipsToPixelsY(5340)));
    // In twips the list ends at 120 + 7455 = 7575 across, 150 short of the window's width of 7725.
    QCOMPARE(window.penroll->geometry(),
             QRect(forms::twipsToPixelsX(120), forms::twipsToPixelsY(120),
                   forms::twipsToPixelsX(7455), forms::twipsToPixelsY(5055)));
    const QStringList headers{QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("City"),
                              QStringLiteral("State"), QStringLiteral("Zip")};
    const QList<int> widths{2000, 2000, 1440, 500, 700};
    QCOMPARE(window.penroll->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(window.penroll->columnHeader(c), headers[c]);
        QCOMPARE(window.penroll->columnWidthTwips(c), widths[c]);
    }
    const QStringList unnamed = forms::accessibilityProblems(window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));

    // Made larger, the window's list takes the room.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(forms::followProblems(window, {300, 200}, {{"penroll", forms::kGrows}}), QStringList());
}

void TestPenroll::listsEveryAuthorKeyedByItsId() {
    PUBS_TEST_DATABASE(db);
    frmAuthors window;
    window.load();
    forms::ListView& list = *window.penroll;
    QCOMPARE(list.count(), 26);
    QSet<QString> keys;
    for (int i = 0; i < list.count(); ++i)
        keys.insert(list.key(i));
    // A set drops duplicates, so 26 keys from 26 rows means that no two items share one.
    QCOMPARE(keys.size(), 26);

    const int oleary = list.find(QStringLiteral("127-90-4518"));
    QVERIFY(oleary >= 0);
    QCOMPARE(list.text(oleary), QStringLiteral("O'Leary, Siobhan"));
    QCOMPARE(list.subItem(oleary, 1), QStringLiteral("3 Mill Race Road"));
    QCOMPARE(list.subItem(oleary, 2), QStringLiteral("San Jose"));
    QCOMPARE(list.subItem(oleary, 3), QStringLiteral("CA"));
    QCOMPARE(list.subItem(oleary, 4), QStringLiteral("95128"));

    const int nullAddress = list.find(QStringLiteral("189-21-9052"));
    // A NULL address reads as empty text; QString compares null and empty as equal.
    QCOMPARE(list.subItem(nullAddress, 1), QString());
    // The city after the NULL shows that the later values have not moved up a column.
    QCOMPARE(list.subItem(nullAddress, 2), QStringLiteral("Gary"));
    QCOMPARE(list.text(list.find(QStringLiteral("395-08-8814"))), QStringLiteral("Zielińska, Małgorzata"));

    // The rows stand in the server's order, which a click on a header does not change.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Recorded from the loaded list rather than written out, so the test assumes no particular
    // server order.
    QStringList order;
    for (int i = 0; i < list.count(); ++i)
        order.append(list.key(i));
    forms::clickHeader(list, 0);
    for (int i = 0; i < list.count(); ++i)
        QCOMPARE(list.key(i), order[i]);
}

void TestPenroll::emptyTableGivesHeadersAndNoItems() {
    PUBS_TEST_DATABASE_WITH(db, sql::embedded::Contents::Schema);
    // Records from before load(), to show that a table without rows is not reported as an error.
    forms::MessageRecorder messages;
    frmAuthors window;
    window.load();
    QCOMPARE(window.penroll->count(), 0);
    QCOMPARE(window.penroll->columnCount(), 5);
    QVERIFY(messages.requests().isEmpty());
}

void TestPenroll::nameIsLastCommaBlankFirst() {
    PUBS_TEST_DATABASE_WITH(db, sql::embedded::Contents::Schema);
    db->execute(QStringLiteral("insert into authors (au_id, au_lname, au_fname, phone, contract) "
                               "values ('111-11-1111', 'Able', 'Ann', '555', TRUE)"));
    frmAuthors window;
    window.load();
    QCOMPARE(window.penroll->count(), 1);
    QCOMPARE(window.penroll->text(0), QStringLiteral("Able, Ann"));
    QCOMPARE(window.penroll->key(0), QStringLiteral("111-11-1111"));
    // address, city, state and zip are all NULL here
    for (int s = 1; s <= 4; ++s)
        QCOMPARE(window.penroll->subItem(0, s), QString());
}

void TestPenroll::connectionIsClosedOnceTheWindowAppears() {
    PUBS_TEST_DATABASE(db);
    frmAuthors window;
    window.load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window still exists here, so load() itself must have closed the connection, not the
    // window's destructor.
    QVERIFY(!db->openInThisProcess());
}

void TestPenroll::unreachableDatabaseShowsTheMessageAndAnEmptyList() {
    PUBS_TEST_DATABASE(db);
    // Truncate replaces the configuration that load() will read; closing the file before load()
    // flushes the buffered text to it.
    QFile conf(QDir(db->homePath()).filePath(QStringLiteral("pubs-suite.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // SQLite is named whatever engine the test runs on, so the same message is expected for each.
    conf.write("[server]\nprovider=SQLite\nlocation=" +
               QFile::encodeName(db->homePath()) + "/no/such/folder/pubs.db\n");
    conf.close();
    forms::MessageRecorder messages;
    frmAuthors window;
    window.load();
    QCOMPARE(window.penroll->count(), 0);
    // QCOMPARE leaves the function on failure, so the first request is read only when there is
    // one.
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(messages.requests()[0].text.contains(QStringLiteral("folder does not exist")),
             qPrintable(messages.requests()[0].text));
    QCOMPARE(messages.requests()[0].title, QCoreApplication::applicationName());
}

void TestPenroll::idsReadingAsOneKeyShowTheMessageAndAnEmptyList() {
    PUBS_TEST_DATABASE(db);
    if (db->engine() != testing::TestEngine::SQLite)
        QSKIP("Only SQLite keeps texts that are no UTF-8");
    // Two ids of one invalid byte each: distinct in the table, both U+FFFD once read.
    for (const char* id : {"X'FF'", "X'FE'"})
        db->execute(QStringLiteral("insert into authors (au_id, au_lname, au_fname, phone, contract) "
                                   "values (CAST(%1 AS TEXT), 'Able', 'Ann', '555', TRUE)")
                        .arg(QLatin1String(id)));
    forms::MessageRecorder messages;
    frmAuthors window;
    window.load();
    // Zero, not 26: the authors whose ids are distinct go too, since a duplicate key undoes the
    // whole fill.
    QCOMPARE(window.penroll->count(), 0);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.requests()[0].text, QStringLiteral("Key is not unique in collection"));
}

// Supplies main() with the application object that widgets need; the moc file follows because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestPenroll)
#include "tst_penroll.moc"

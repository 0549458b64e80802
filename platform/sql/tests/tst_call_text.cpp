/*
 * Checks parseCallText and callEscape against tables of texts, one table for each of the parser's
 * three answers. A well-formed call gives its parts, a text that is something else gives an empty
 * result, and a text that starts as a call but is malformed throws an Error. Each _data method
 * fills the rows that QTest then feeds, one at a time, to the method of the same name.
 */
#include "platform/sql/call_text.h"
#include "platform/sql/error.h"

#include <QtTest>

using namespace pubs::sql;

// Gives the list a metatype, so that it can be a column of test data and be fetched again by
// QFETCH.
Q_DECLARE_METATYPE(QList<NamePart>)

// The ODBC procedure call escape: what is a call, its parts, how it is written back, and what
// is refused.
class TestCallText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsCalls_data();
    void readsCalls();
    void otherTextsAreNoCalls_data();
    void otherTextsAreNoCalls();
    void brokenCallsAreRefused_data();
    void brokenCallsAreRefused();
};

namespace {

// Builds a name from unquoted parts: the false marks a part as written without quotes, whereas the
// row with quoted parts spells out its true values.
QList<NamePart> plain(std::initializer_list<const char*> parts) {
    QList<NamePart> name;
    for (const char* part : parts)
        name.append({QString::fromUtf8(part), false});
    return name;
}

}  // namespace

void TestCallText::readsCalls_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("returnValue");
    QTest::addColumn<QList<NamePart>>("name");
    QTest::addColumn<int>("arguments");
    QTest::newRow("bare name") << "{call GetTitleAuthorList}" << false << plain({"GetTitleAuthorList"}) << 0;
    QTest::newRow("empty parentheses") << "{call spStates()}" << false << plain({"spStates"}) << 0;
    QTest::newRow("one marker") << "{call spByState(?)}" << false << plain({"spByState"}) << 1;
    // The marker before the "=" is not among the arguments, so this row expects 2 although the
    // text holds three markers.
    QTest::newRow("return value") << "{? = call AuthorTitleByRoyalty(?, ?)}" << true
                                  << plain({"AuthorTitleByRoyalty"}) << 2;
    QTest::newRow("three parts") << "{? = call master.dbo.sp_password(?,?)}" << true
                                 << plain({"master", "dbo", "sp_password"}) << 2;
    QTest::newRow("no spaces, other case") << "{?=CALL dbo.x(?)}" << true << plain({"dbo", "x"}) << 1;
    QTest::newRow("white space everywhere") << "  {  ?  =  call\tp ( ? ,\n? , ? )  }  \n" << true
                                            << plain({"p"}) << 3;
    // A closing quote doubled inside a quoted part stands for itself: [odd ]]name] is read as odd
    // ]name, and "say ""hi""" as say "hi".
    QTest::newRow("quoted parts") << R"({call "my db".[odd ]]name]."say ""hi"""})" << false
                                  << QList<NamePart>{{"my db", true}, {"odd ]name", true}, {"say \"hi\"", true}}
                                  << 0;
    QTest::newRow("letters beyond ASCII") << "{call Zählung_$1()}" << false << plain({"Zählung_$1"}) << 0;
}

void TestCallText::readsCalls() {
    QFETCH(QString, text);
    QFETCH(bool, returnValue);
    QFETCH(QList<NamePart>, name);
    QFETCH(int, arguments);
    const auto call = parseCallText(text, QStringLiteral("test"));
    QVERIFY(call);
    QCOMPARE(call->hasReturnValue, returnValue);
    QCOMPARE(call->name, name);
    QCOMPARE(call->procedure(), name.back());
    QCOMPARE(call->arguments, arguments);
    // The return value takes a marker of its own: "{? = call p(?, ?)}" has 2 arguments and 3
    // markers.
    QCOMPARE(call->markerCount(), arguments + (returnValue ? 1 : 0));
    // Written back, it reads as the same call.
    const auto again = parseCallText(callEscape(*call), QStringLiteral("test"));
    QVERIFY(again);
    QCOMPARE(again->hasReturnValue, returnValue);
    QCOMPARE(again->name, name);
    QCOMPARE(again->arguments, arguments);
}

// These texts must come back as no call, without an exception, so that they can still be treated
// as ordinary statements or as other escapes.
void TestCallText::otherTextsAreNoCalls_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("statement") << "select * from titles";
    QTest::newRow("statement naming call") << "call GetTitleAuthorList()";
    QTest::newRow("scalar function escape") << "{fn UCASE(?)}";
    QTest::newRow("date escape") << "{d '1991-06-12'}";
    // Without the "=" the text is not taken for a call at all, while "{? = exec p}" in the table
    // of broken calls is refused.
    QTest::newRow("marker without =") << "{? call p}";
}

void TestCallText::otherTextsAreNoCalls() {
    QFETCH(QString, text);
    QVERIFY(!parseCallText(text, QStringLiteral("test")));
}

// `why` is a fragment of the expected message, so a row also settles which rule turns the text
// down, not merely that it fails.
void TestCallText::brokenCallsAreRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("why");
    QTest::newRow("no name") << "{call }" << "must start with a letter";
    QTest::newRow("keyword glued to name") << "{callp}" << "must follow 'call'";
    QTest::newRow("return without call") << "{? = exec p}" << "'call' must follow";
    QTest::newRow("four parts") << "{call a.b.c.d}" << "at most three parts";
    // The empty middle part is met where a name should begin, hence the same reason as for a call
    // with no name.
    QTest::newRow("empty part") << "{call a..b}" << "must start with a letter";
    QTest::newRow("literal argument") << "{call p(1)}" << "parameter markers";
    // The quoted text is refused before the parser gets to what follows the brace, so the message
    // speaks of markers and not of trailing text.
    QTest::newRow("text argument") << "{call p('x'); drop table authors}" << "parameter markers";
    QTest::newRow("unclosed arguments") << "{call p(?, ?}" << "separated by ','";
    QTest::newRow("trailing comma") << "{call p(?,)}" << "parameter markers";
    QTest::newRow("no closing brace") << "{call p(?)" << "must end with '}'";
    QTest::newRow("text after the call") << "{call p}; delete from authors" << "nothing may follow";
    // Here the ";" stands before the closing brace, so the missing brace is the reason; in the row
    // above it stands after a complete call.
    QTest::newRow("second statement inside") << "{call p; delete from authors}" << "must end with '}'";
    QTest::newRow("unclosed quote") << "{call \"p}" << "not closed";
    QTest::newRow("empty quoted name") << "{call []}" << "is empty";
    QTest::newRow("name starting with a digit") << "{call 1p}" << "must start with a letter";
}

void TestCallText::brokenCallsAreRefused() {
    QFETCH(QString, text);
    QFETCH(QString, why);
    try {
        parseCallText(text, QStringLiteral("test"));
        QFAIL("the call was accepted");
    } catch (const Error& error) {
        // The number and the source are checked too: the source must be the name that was passed
        // to parseCallText.
        QCOMPARE(error.first().number, status::kErrorsInCommand);
        QCOMPARE(error.first().source, QStringLiteral("test"));
        QVERIFY2(error.first().description.contains(why), qPrintable(error.first().description));
    }
}

// No application object is created, as these tests need no event loop. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestCallText)
#include "tst_call_text.moc"

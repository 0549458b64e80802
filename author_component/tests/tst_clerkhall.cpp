/*
 * Creates the author component through the COM runtime, calls it, and compares both what the
 * caller receives and what the database then holds. Most tests take one path: open a test
 * database, create the object, call it through helpers that reduce either way of calling to an
 * Outcome, then read the rows back through db, a connection of the test's own. The component
 * connects in its constructor, so databases, settings and fault drivers are put in place before
 * the object is created. Failures are judged by status number and by the text built in
 * raiseOnFailure. The final test needs no database: it runs the registration program on a copy of
 * the registry file.
 */
#include "author_component/c_author.h"
#include "contracts/ado/automation/recordset_object.h"
#include "platform/com/creation.h"
#include "platform/com/registry_file.h"
#include "platform/sql/error.h"
#include "platform/sql/testing/fault_injecting_driver.h"
#include "platform/sql/testing/test_database.h"

#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <array>
#include <optional>
#include <thread>

using namespace pubs;
using namespace pubs::clerkhall;
using namespace pubs::com;

namespace {

// Data rows carry this value, so one test body serves both ways of calling and must give the same
// Outcome for each.
enum class Road { Table, Name };

// Fields stand in the order of the component's arguments. kNewAuthor and the update test fill them
// by position, so a reordering here would still compile and put texts into the wrong columns.
struct Author {
    QString id, lname, fname, phone, address, city, state, zip;
    bool contract = false;
};

// What a call gave its caller: the status, the description of a failure, GetList's object.
struct Outcome {
    Status status = kOk;
    QString description;
    ComPtr<IDispatch> list;
};

// Call this straight after the component call and on the same thread: the description comes from
// the thread's error information, which a later call may replace. On success the description stays
// empty, since there is no failure to fetch.
Outcome fromTable(Status status, ComPtr<IDispatch> list = {}) {
    return {status, failed(status) ? ComError::fromErrorInfo(status).description() : QString(),
            std::move(list)};
}

// By name a failure arrives as a thrown ComError, not as a returned status; catching it here gives
// the tests one shape to compare for both roads.
Outcome fromName(IDispatch* object, QStringView member,
                 const std::vector<VariantValue>& arguments) {
    try {
        const VariantValue result = invoke(object, member, InvokeKind::Method, arguments);
        // Methods without a result leave the list null, as a failed call does, so a null list
        // alone does not tell success from failure.
        return {kOk, {}, result.type() == VariantType::Dispatch ? result.toDispatch() : nullptr};
    } catch (const ComError& error) {
        return {error.status(), error.description(), {}};
    }
}

// The nine arguments of NewAuthor and UpdateAuthor as the caller's own storage, passed by
// reference on both roads, so a test can see that the component left them alone.
class AuthorArguments {
public:
    // The contract comes separately from Author::contract because a bool has two values and the
    // tests need three: True, False and a true value given as 1.
    explicit AuthorArguments(const Author& a, VariantBool contract)
        : texts_{UniqueComString(a.id),    UniqueComString(a.lname),   UniqueComString(a.fname),
                 UniqueComString(a.phone), UniqueComString(a.address), UniqueComString(a.city),
                 UniqueComString(a.state), UniqueComString(a.zip)},
          contract_(contract) {}
    explicit AuthorArguments(const Author& a) : AuthorArguments(a, toVariantBool(a.contract)) {}

    // Both branches hand out pointers into texts_ and contract_, so this object has to live until
    // the call returns. Keeping it longer lets a test read the arguments back afterwards.
    Outcome call(_cAuthor* author, Road road, bool update) {
        if (road == Road::Name) {
            std::vector<VariantValue> references;
            for (auto& text : texts_)
                references.push_back(VariantValue::reference(text.address()));
            // The references go in declaration order: au_id first, zip eighth and the contract
            // ninth.
            references.push_back(VariantValue::reference(&contract_));
            return fromName(author, update ? u"UpdateAuthor" : u"NewAuthor", references);
        }
        // Index 0 is au_id and 7 is zip for both methods. UpdateAuthor also takes au_id first, and
        // moves it behind the other values itself to fit its where clause.
        auto t = [&](int i) { return texts_[i].address(); };
        return fromTable(
            update
                ? author->UpdateAuthor(t(0), t(1), t(2), t(3), t(4), t(5), t(6), t(7), &contract_)
                : author->NewAuthor(t(0), t(1), t(2), t(3), t(4), t(5), t(6), t(7), &contract_));
    }

    QStringList texts() const {
        QStringList result;
        for (const auto& text : texts_)
            result.append(text.toQString());
        return result;
    }
    VariantBool contract() const { return contract_; }

private:
    std::array<UniqueComString, 8> texts_;
    VariantBool contract_;
};

// The temporary AuthorArguments lives to the end of the full expression, so its storage outlasts
// the call; the returned Outcome keeps no pointer into it.
Outcome newAuthor(_cAuthor* author, Road road, const Author& a) {
    return AuthorArguments(a).call(author, road, false);
}

Outcome updateAuthor(_cAuthor* author, Road road, const Author& a) {
    return AuthorArguments(a).call(author, road, true);
}

// One UniqueComString backs either road and stays alive until the call has returned. By name it
// travels as a reference, matching the by-reference parameter of the method.
Outcome deleteAuthor(_cAuthor* author, Road road, const QString& id) {
    UniqueComString text(id);
    if (road == Road::Name)
        return fromName(author, u"DeleteAuthor", {VariantValue::reference(text.address())});
    return fromTable(author->DeleteAuthor(text.address()));
}

// GetList with the condition, or with none passed at all.
Outcome getList(_cAuthor* author, Road road, const std::optional<QString>& where) {
    // By name, an omitted condition is an empty argument list, which the dispatch table permits
    // through optionalArguments = 1. A given condition is passed by value here, unlike the
    // references the other methods get.
    if (road == Road::Name) {
        std::vector<VariantValue> arguments;
        if (where)
            arguments.emplace_back(*where);
        return fromName(author, u"GetList", arguments);
    }
    // An absent condition becomes a null pointer, while an empty one becomes the address of an
    // empty text. GetList tests for these separately, so the distinction has to survive up to the
    // call.
    UniqueComString text(where.value_or(QString()));
    ComPtr<IDispatch> list;
    const Status status = author->GetList(where ? text.address() : nullptr, list.put());
    return fromTable(status, list);
}

// For tests that expect creation to succeed. Those that expect it to fail use the createInstance
// overload that returns a status, so they can examine the number and the description.
ComPtr<_cAuthor> createAuthor() {
    return createInstance<_cAuthor>(kCAuthorClassId);
}

// A list read back as the recordset it wraps: each row's au_id and contract.
QMap<QString, QVariant> readAsRecordset(IDispatch* list) {
    // Keying by au_id makes the comparison independent of row order, which GetList leaves open
    // because its statement has no order by.
    ado::Recordset rows = ado::automation::unwrapRecordset(list);
    QMap<QString, QVariant> result;
    for (; !rows.Eof(); rows.MoveNext())
        result.insert(rows.Fields(QStringLiteral("au_id")).Value().toString(),
                      rows.Fields(QStringLiteral("contract")).Value());
    return result;
}

// The same, read by name as a late-bound caller does.
QMap<QString, QVariant> readByName(IDispatch* list) {
    QMap<QString, QVariant> result;
    auto field = [&](const char16_t* name) {
        // Each column takes two calls by name, first Fields for the field object and then Value on
        // it. The ComPtr holds the field until its value has been read.
        const ComPtr<IDispatch> f = invoke(list, u"Fields", InvokeKind::PropertyGet,
                                           {VariantValue(QString::fromUtf16(name))})
                                        .toDispatch();
        return invoke(f.get(), u"Value", InvokeKind::PropertyGet);
    };
    while (!invoke(list, u"EOF", InvokeKind::PropertyGet).toBool()) {
        const VariantValue contract = field(u"contract");
        // The variant's type is itself under test. Looking at it before toBool keeps a numeric 1
        // from counting as a Boolean.
        if (contract.type() != VariantType::Boolean)
            return {};  // the comparisons of the callers then fail
        // The contract is stored as a plain bool, so that the map compares equal to the one
        // expectedList builds with toBool.
        result.insert(field(u"au_id").toString(), contract.toBool());
        invoke(list, u"MoveNext", InvokeKind::Method);
    }
    return result;
}

// A list is read the same way it was requested, so the by-name rows exercise late binding from the
// call through to the field values.
QMap<QString, QVariant> readList(IDispatch* list, Road road) {
    return road == Road::Table ? readAsRecordset(list) : readByName(list);
}

// The row on a second connection, with the contract as the integer the server holds.
QStringList storedRow(const testing::TestDatabase& db, const QString& id, int* contract) {
    // The cast makes the contract a number whatever type an engine gives the column, so the test
    // can tell 1 from 0 without relying on a driver's Boolean conversion.
    const QList<QVariantList> rows = db.query(
        QStringLiteral("select au_id, au_lname, au_fname, phone, address, city, state, zip, "
                       "cast(contract as integer) from authors where au_id = ?"),
        {id});
    // With no row found, *contract is left as it was. Callers start it at -1, which is neither
    // stored value, so a missing row cannot pass for a contract of 0.
    if (rows.isEmpty())
        return {};
    QStringList row;
    // toString turns a NULL column into an empty text, so this helper compares texts only;
    // listValuesKeepTheirKinds looks at null itself.
    for (int c = 0; c < 8; ++c)
        row.append(rows.first()[c].toString());
    *contract = rows.first()[8].toInt();
    return row;
}

// Every row of authors, in key order, for checking that nothing changed.
QList<QVariantList> allAuthors(const testing::TestDatabase& db) {
    return db.query(QStringLiteral("select * from authors order by au_id"));
}

// The au_id and contract of each row satisfying `where`, from a second connection.
QMap<QString, QVariant> expectedList(const testing::TestDatabase& db, const QString& where) {
    QMap<QString, QVariant> rows;
    // The condition is appended in the same way as in GetList, and an empty one leaves the where
    // clause out, so both connections run equivalent selections.
    for (const QVariantList& row :
         db.query(QStringLiteral("select au_id, contract from authors") +
                  (where.isEmpty() ? QString() : QStringLiteral(" where ") + where)))
        rows.insert(row[0].toString(), row[1].toBool());
    return rows;
}

// Points the suite's settings at a server of the test's choosing, for one test.
class ScopedSettings {
public:
    // Construct this before the component: the environment variables must already name the folder
    // when the constructor looks for its settings.
    ScopedSettings(const QString& provider, const QString& location) {
        QSettings file(folder_.filePath(QStringLiteral("pubs-suite.conf")), QSettings::IniFormat);
        file.setValue(QStringLiteral("server/provider"), provider);
        file.setValue(QStringLiteral("server/location"), location);
        // Writes the file out before the environment points to its folder, so a reader finds both
        // values there.
        file.sync();
        qputenv("PUBS_SUITE_HOME", QFile::encodeName(folder_.path()));
        qputenv("PUBS_PASSWORD", kPassword);
    }
    // The variables are removed, not put back to earlier values. A test that also needs a test
    // database therefore ends this scope first, as layerFailuresStillNameTheirCause does with its
    // inner block.
    ~ScopedSettings() {
        qunsetenv("PUBS_SUITE_HOME");
        qunsetenv("PUBS_PASSWORD");
    }
    QString folder() const { return folder_.path(); }

    // A distinctive text, so that a search of the failure description shows whether the password
    // got into it.
    static constexpr char kPassword[] = "not-to-be-shown-7Qx";

private:
    // Destroyed after the destructor's body has run, so the variables are already gone when the
    // folder is deleted.
    QTemporaryDir folder_;
};

// Returns the program's exit code, or -1 if it did not start, ran longer than 30 seconds or
// crashed. *output is written once the program has finished, so it keeps its old content after a
// timeout.
int runRegsvr(const QStringList& arguments, QString* output) {
    QProcess process;
    // Merging the channels, which has to be set before start, puts error messages into *output as
    // well, where a failed check can print them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(PUBS_TEST_REGSVR), arguments);
    if (!process.waitForFinished(30'000))
        return -1;
    *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The last name has a space at each end and an apostrophe: it comes back unchanged only if nothing
// trims it and the quote does not end an SQL literal. The id must not occur in the test data,
// because unknownIdChangesNothing uses it as the unknown one.
const Author kNewAuthor{
    QStringLiteral("998-00-1234"),  QStringLiteral(" O'Hara "),   QStringLiteral("Ann"),
    QStringLiteral("212 555-0100"), QStringLiteral("1 Main St."), QStringLiteral("Boston"),
    QStringLiteral("MA"),           QStringLiteral("02110"),      true};
// An existing author whom title rows refer to. The update test needs the row to exist, and the
// refused delete needs the references to it.
const QString kAuthorWithTitles = QStringLiteral("102-45-7731");

}  // namespace

// Qt needs these declarations to carry the types in a QVariant, which is how addColumn and QFETCH
// pass test data.
Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(pubs::com::VariantBool)
Q_DECLARE_METATYPE(std::optional<QString>)

// Clerkhall's cAuthor, created by class id from the build tree's registry and called through
// its table and by name, on every engine.
class TestClerkhall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs these slots in declaration order. A slot whose name ends in _data is not a test:
    // it supplies the rows for the slot named before the suffix, whose body then runs once per
    // row.
    void createsByClassIdAndProgId();
    void newAuthorStoresTheArgumentsAsPassed_data();
    void newAuthorStoresTheArgumentsAsPassed();
    void updateRewritesAllButTheId_data();
    void updateRewritesAllButTheId();
    void deleteRemovesTheAuthor_data();
    void deleteRemovesTheAuthor();
    void unknownIdChangesNothing_data();
    void unknownIdChangesNothing();
    void deleteRefusedBecauseOfTitleRows();
    void getListReturnsTheRowsOfTheCondition_data();
    void getListReturnsTheRowsOfTheCondition();
    void getListRunsOneConditionOnly_data();
    void getListRunsOneConditionOnly();
    void listValuesKeepTheirKinds();
    void listIsClosedWithItsObject();
    void providerMessagesGiveOneLineEach_data();
    void providerMessagesGiveOneLineEach();
    void layerFailuresStillNameTheirCause();
    void unreachableServerFailsCreation_data();
    void unreachableServerFailsCreation();
    void callFromAnotherThreadIsRefused();
    void registerThenUnregisterRestoresTheRegistry();
};

// The two roads of every call: through the table, and by name through Invoke.
static void roads() {
    // The column's name and type must agree with QFETCH(Road, road) in the tests that use these
    // rows, or the fetch fails at run time.
    QTest::addColumn<Road>("road");
    QTest::newRow("table") << Road::Table;
    QTest::newRow("by name") << Road::Name;
}

void TestClerkhall::createsByClassIdAndProgId() {
    PUBS_TEST_DATABASE(db);
    const auto byClassId = createAuthor();
    const auto byProgId = createInstance<IDispatch>(QStringView(kCAuthorProgId));
    QVERIFY(byClassId && byProgId);
    // COM identity is decided by the IUnknown pointer, so different pointers prove that the two
    // creations made two objects.
    QVERIFY(byClassId.as<IUnknown>() != byProgId.as<IUnknown>());
    // The interface is dual: asking for IDispatch has to give the very pointer of _cAuthor, whose
    // table begins with the IDispatch members.
    QCOMPARE(byClassId.as<IDispatch>().get(), static_cast<IDispatch*>(byClassId.get()));
    QVERIFY(byProgId.as<_cAuthor>());

    // The odd capitals are deliberate: names are looked up without regard to case, so u"GETLIST"
    // must yield the id registered for GetList.
    const std::pair<const char16_t*, DispId> members[] = {{u"NewAuthor", dispid::kNewAuthor},
                                                          {u"updateauthor", dispid::kUpdateAuthor},
                                                          {u"DeleteAuthor", dispid::kDeleteAuthor},
                                                          {u"GETLIST", dispid::kGetList}};
    for (const auto& [name, id] : members)
        QCOMPARE(dispIdOf(byProgId.get(), QStringView(name)), id);
}

void TestClerkhall::newAuthorStoresTheArgumentsAsPassed_data() {
    QTest::addColumn<Road>("road");
    QTest::addColumn<VariantBool>("contract");
    QTest::addColumn<int>("stored");
    QTest::newRow("table, true") << Road::Table << VariantBool::True << 1;
    QTest::newRow("table, false") << Road::Table << VariantBool::False << 0;
    // A true flag other than the usual True. authorValues maps any true flag to 1, so this row
    // must store 1 as well.
    QTest::newRow("table, true as 1") << Road::Table << VariantBool(1) << 1;
    QTest::newRow("by name, true") << Road::Name << VariantBool::True << 1;
    QTest::newRow("by name, false") << Road::Name << VariantBool::False << 0;
}

void TestClerkhall::newAuthorStoresTheArgumentsAsPassed() {
    QFETCH(Road, road);
    QFETCH(VariantBool, contract);
    QFETCH(int, stored);
    PUBS_TEST_DATABASE(db);
    const auto author = createAuthor();

    // Kept as a named object, unlike in newAuthor(), because its contents are compared after the
    // call.
    AuthorArguments arguments(kNewAuthor, contract);
    const Outcome outcome = arguments.call(author.get(), road, false);
    QVERIFY2(succeeded(outcome.status), qPrintable(outcome.description));

    const QStringList passed{kNewAuthor.id,    kNewAuthor.lname,   kNewAuthor.fname,
                             kNewAuthor.phone, kNewAuthor.address, kNewAuthor.city,
                             kNewAuthor.state, kNewAuthor.zip};
    QCOMPARE(arguments.texts(), passed);
    // For the row that passes 1 this also shows that the component normalises its own copy and
    // leaves the caller's flag at 1.
    QCOMPARE(arguments.contract(), contract);
    int storedContract = -1;
    QCOMPARE(storedRow(*db, kNewAuthor.id, &storedContract), passed);
    QCOMPARE(storedContract, stored);

    // The component's own list gives the contract back as a Boolean on every engine.
    const Outcome list = getList(author.get(), road, QStringLiteral("au_id = '998-00-1234'"));
    QVERIFY2(list.list, qPrintable(list.description));
    const QMap<QString, QVariant> rows = readList(list.list.get(), road);
    // A missing key gives an invalid QVariant, whose toBool is false. Without this check of the
    // type, the rows that store 0 would pass even on an empty list.
    QCOMPARE(rows.value(kNewAuthor.id).metaType().id(), QMetaType::Bool);
    QCOMPARE(rows.value(kNewAuthor.id).toBool(), stored == 1);
}

void TestClerkhall::updateRewritesAllButTheId_data() {
    roads();
}

void TestClerkhall::updateRewritesAllButTheId() {
    QFETCH(Road, road);
    PUBS_TEST_DATABASE(db);
    const auto author = createAuthor();
    // Each text differs from the others, so exchanged columns are noticed. The null QString for
    // the address checks that an empty argument is accepted and reads back as empty.
    const Author changed{kAuthorWithTitles,
                         QStringLiteral("Ashby-Lowe"),
                         QStringLiteral(" Mim"),
                         QStringLiteral("415 555-0999"),
                         QString(),
                         QStringLiteral("Albany"),
                         QStringLiteral("NY"),
                         QStringLiteral("12207"),
                         false};
    const Outcome outcome = updateAuthor(author.get(), road, changed);
    QVERIFY2(succeeded(outcome.status), qPrintable(outcome.description));

    int contract = -1;
    // UpdateAuthor moves au_id from index 0 to index 8 of its nine values so that it meets the
    // last marker. A slip in that order would show here as shifted texts or as a row left
    // unchanged.
    QCOMPARE(storedRow(*db, kAuthorWithTitles, &contract),
             QStringList({changed.id, changed.lname, changed.fname, changed.phone, QString(),
                          changed.city, changed.state, changed.zip}));
    QCOMPARE(contract, 0);
}

void TestClerkhall::deleteRemovesTheAuthor_data() {
    roads();
}

void TestClerkhall::deleteRemovesTheAuthor() {
    QFETCH(Road, road);
    PUBS_TEST_DATABASE(db);
    const auto author = createAuthor();
    // The author is inserted through the table in both rows, so that only the delete depends on
    // the road under test. The insert is needed because the id is not in the test data.
    QCOMPARE(newAuthor(author.get(), Road::Table, kNewAuthor).status, kOk);
    const Outcome outcome = deleteAuthor(author.get(), road, kNewAuthor.id);
    QVERIFY2(succeeded(outcome.status), qPrintable(outcome.description));
    int contract = -1;
    QCOMPARE(storedRow(*db, kNewAuthor.id, &contract), QStringList());
}

void TestClerkhall::unknownIdChangesNothing_data() {
    QTest::addColumn<Road>("road");
    QTest::addColumn<bool>("update");
    QTest::newRow("update, table") << Road::Table << true;
    QTest::newRow("update, by name") << Road::Name << true;
    QTest::newRow("delete, table") << Road::Table << false;
    QTest::newRow("delete, by name") << Road::Name << false;
}

void TestClerkhall::unknownIdChangesNothing() {
    QFETCH(Road, road);
    QFETCH(bool, update);
    PUBS_TEST_DATABASE(db);
    const auto author = createAuthor();
    const QList<QVariantList> before = allAuthors(*db);
    // Nothing inserts kNewAuthor here, so both statements match no row. The call must still
    // succeed, because the component does not ask how many rows were affected.
    const Outcome outcome = update ? updateAuthor(author.get(), road, kNewAuthor)
                                   : deleteAuthor(author.get(), road, kNewAuthor.id);
    QVERIFY2(succeeded(outcome.status), qPrintable(outcome.description));
    // Comparing the whole table also catches a statement that changed some other author.
    QCOMPARE(allAuthors(*db), before);
}

void TestClerkhall::deleteRefusedBecauseOfTitleRows() {
    PUBS_TEST_DATABASE(db);
    const auto author = createAuthor();
    const Outcome outcome = deleteAuthor(author.get(), Road::Table, kAuthorWithTitles);
    QCOMPARE(outcome.status, aeDeleteError);
    // The number as clients see it. aeDeleteError is kObjectErrorBase + 3, so the base is
    // -2147221504 and the sum -2147221501; the literal catches a renumbering that the comparison
    // by name would miss.
    QCOMPARE(outcome.status, -2147221501);
    const QStringList lines = outcome.description.split(QStringLiteral("\r\n"));
    // The bound is a minimum because a server may explain one refusal in several messages, each
    // adding a line.
    QVERIFY2(lines.size() >= 3, qPrintable(outcome.description));  // message, the server's, ""
    QCOMPARE(lines.front(), QStringLiteral("An error occured while deleting the author."));
    QVERIFY2(lines[1].contains(QStringLiteral(" reported ")), qPrintable(outcome.description));
    QCOMPARE(lines.back(), QString());
    int contract = -1;
    QVERIFY(!storedRow(*db, kAuthorWithTitles, &contract).isEmpty());
}

void TestClerkhall::getListReturnsTheRowsOfTheCondition_data() {
    QTest::addColumn<Road>("road");
    QTest::addColumn<std::optional<QString>>("where");
    for (const auto& [road, name] :
         {std::pair(Road::Table, "table"), std::pair(Road::Name, "by name")}) {
        // The omitted and the empty condition reach GetList differently, as a null pointer and as
        // an empty text, and both must select the whole table.
        QTest::addRow("%s, omitted", name) << road << std::optional<QString>();
        QTest::addRow("%s, empty", name) << road << std::optional<QString>(QString());
        QTest::addRow("%s, condition", name)
            << road << std::optional(QStringLiteral("state = 'CA'"));
        QTest::addRow("%s, no row", name)
            << road << std::optional(QStringLiteral("au_id = 'none'"));
        // One semicolon is inside a literal and the other ends the statement with nothing after
        // it. Neither begins a second statement, so GetList has to accept this condition.
        QTest::addRow("%s, semicolon in a literal", name)
            << road << std::optional(QStringLiteral("au_lname = 'O;Brien' or state = 'CA';"));
    }
}

void TestClerkhall::getListReturnsTheRowsOfTheCondition() {
    QFETCH(Road, road);
    QFETCH(std::optional<QString>, where);
    PUBS_TEST_DATABASE(db);
    const auto author = createAuthor();
    const Outcome outcome = getList(author.get(), road, where);
    // Checked before the rows are read: a condition that matches nothing still returns a list,
    // only an empty one, whereas a failure returns none.
    QVERIFY2(outcome.list, qPrintable(outcome.description));
    const QMap<QString, QVariant> expected = expectedList(*db, where.value_or(QString()));
    QCOMPARE(readList(outcome.list.get(), road), expected);
    // expectedList builds a map, in which repeated ids would merge. Comparing its size with the
    // full row count shows that, without a condition, no author was lost on the way.
    if (!where || where->isEmpty())
        QCOMPARE(expected.size(), allAuthors(*db).size());
}

void TestClerkhall::getListRunsOneConditionOnly_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("second statement") << QStringLiteral("1=1; delete from titleauthor");
    // The first semicolon is inside a comment and separates nothing; the one after the comment
    // does, and must still be found.
    QTest::newRow("after a comment") << QStringLiteral("1=1 /* ; */; delete from titleauthor");
    // The SQL begins '\' = '\'; and then goes on to the delete. In standard SQL a backslash is an
    // ordinary character, so both literals close before the semicolon. A scan that took it as an
    // escape would see the literal run on past the second quote, and the semicolon would seem to
    // lie inside another literal.
    QTest::newRow("after a backslash") << QStringLiteral("'\\' = '\\'; delete from titleauthor; select '\\'");
}

// The condition is the caller's SQL, but one condition: every engine refuses a second statement
// and runs none of it.
void TestClerkhall::getListRunsOneConditionOnly() {
    QFETCH(QString, where);
    PUBS_TEST_DATABASE(db);
    const auto author = createAuthor();
    // Counted on the test's own connection before the call, to be compared with the count after
    // it.
    const QVariant titleAuthors = db->query(QStringLiteral("select count(*) from titleauthor")).first().first();
    const Outcome outcome = getList(author.get(), Road::Table, where);
    QCOMPARE(outcome.status, aeFillError);
    QVERIFY2(outcome.description.contains(QStringLiteral("Only one statement")), qPrintable(outcome.description));
    QVERIFY(!outcome.list);
    // The failed status alone would not show that the delete never took effect; the unchanged
    // count does.
    QCOMPARE(db->query(QStringLiteral("select count(*) from titleauthor")).first().first(), titleAuthors);
}

void TestClerkhall::listValuesKeepTheirKinds() {
    PUBS_TEST_DATABASE(db);
    const auto author = createAuthor();
    // An author with no address: NULL reads as null, the contract as a Boolean.
    const QString where = QStringLiteral("au_id = '189-21-9052'");

    // The Outcome is a temporary and releases its wrapper at the end of this statement. The reads
    // below therefore also show that the unwrapped recordset stands on its own while author keeps
    // the connection open.
    const ado::Recordset rows =
        ado::automation::unwrapRecordset(getList(author.get(), Road::Table, where).list.get());
    QVERIFY(!rows.Eof());
    // Read as a recordset, NULL is an invalid QVariant; read by name below, the same column must
    // come out as VariantType::Null.
    QVERIFY(!rows.Fields(QStringLiteral("address")).Value().isValid());
    QCOMPARE(rows.Fields(QStringLiteral("city")).Value(), QVariant(QStringLiteral("Gary")));
    QCOMPARE(rows.Fields(QStringLiteral("contract")).Value(), QVariant(false));

    const ComPtr<IDispatch> list = getList(author.get(), Road::Name, where).list;
    // Asks for Fields by id and with both kinds combined, as late-bound callers do when they
    // cannot tell a method call from a property read with an argument.
    auto value = [&](const QString& column) {
        const ComPtr<IDispatch> field =
            invoke(list.get(), dispIdOf(list.get(), u"Fields"),
                   InvokeKind(InvokeKind::Method | InvokeKind::PropertyGet), {VariantValue(column)})
                .toDispatch();
        return invoke(field.get(), u"Value", InvokeKind::PropertyGet);
    };
    QCOMPARE(value(QStringLiteral("address")).type(), VariantType::Null);
    // The capitals check that a column is found by name without regard to case.
    QCOMPARE(value(QStringLiteral("CITY")).toString(), QStringLiteral("Gary"));
    QCOMPARE(value(QStringLiteral("contract")).type(), VariantType::Boolean);
    try {
        value(QStringLiteral("no_such_column"));
        QFAIL("a missing column was read");
    } catch (const ComError& error) {
        QCOMPARE(error.status(), sql::status::kItemNotFound);
    }

    // Only a wrapped recordset gives one back.
    try {
        ado::automation::unwrapRecordset(author.get());
        QFAIL("the component passed for a recordset");
    } catch (const ComError& error) {
        QCOMPARE(error.status(), kNoInterface);
    }
}

void TestClerkhall::listIsClosedWithItsObject() {
    PUBS_TEST_DATABASE(db);
    auto author = createAuthor();
    const ComPtr<IDispatch> list = getList(author.get(), Road::Name, std::nullopt).list;
    QVERIFY(list);
    author.reset();  // closes the connection, and with it the list
    // The test still holds its own reference to the list, so the wrapper is alive and can be
    // called; it is the recordset inside that now reports being closed.
    try {
        invoke(list.get(), u"EOF", InvokeKind::PropertyGet);
        QFAIL("a list outlived its connection");
    } catch (const ComError& error) {
        QCOMPARE(error.status(), sql::status::kObjectClosed);
        QCOMPARE(error.description(),
                 QStringLiteral("Operation is not allowed when the object is closed."));
    }
}

void TestClerkhall::providerMessagesGiveOneLineEach_data() {
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("message");
    struct Method {
        const char* name;
        const char* statement;
        Status status;
        const char* message;
    };
    // The patterns follow the opening words of the component's statements and are anchored, so
    // other statements on the connection go through. Changing a statement's opening in the
    // component means changing it here too.
    const Method methods[] = {
        {"NewAuthor", "^insert into authors", aeInsertError,
         "An error occured while inserting the author."},
        {"UpdateAuthor", "^update authors", aeUpdateError,
         "An error occured while updating the author."},
        {"DeleteAuthor", "^delete from authors", aeDeleteError,
         "An error occured while deleting the author."},
        {"GetList", "^select \\* from authors", aeFillError,
         "An error occured while getting the list of authors."},
    };
    for (const Method& m : methods)
        for (const auto& [road, name] :
             {std::pair(Road::Table, "table"), std::pair(Road::Name, "by name")})
            QTest::addRow("%s, %s", m.name, name) << road << QString::fromLatin1(m.statement)
                                                  << m.status << QString::fromLatin1(m.message);
}

void TestClerkhall::providerMessagesGiveOneLineEach() {
    QFETCH(Road, road);
    QFETCH(QString, statement);
    QFETCH(Status, status);
    QFETCH(QString, message);
    PUBS_TEST_DATABASE(db);
    // Installed before createAuthor, so that the connection the constructor opens already goes
    // through the driver.
    auto faults = testing::FaultInjectingDriver::install(*db);
    const auto author = createAuthor();
    // Two messages from one failure check that BuildErrorText writes a line for each and keeps
    // their order.
    faults->failStatements(QRegularExpression(statement, QRegularExpression::CaseInsensitiveOption),
                           testing::Faults::providerError(
                               {{-2147217900, QStringLiteral("Line 1: bad syntax")},
                                {3621, QStringLiteral("The statement has been terminated.")}}));
    Outcome outcome;
    // The expected status also selects the method to call. The author does not have to exist,
    // since the statement fails before any row matters.
    if (status == aeInsertError)
        outcome = newAuthor(author.get(), road, kNewAuthor);
    else if (status == aeUpdateError)
        outcome = updateAuthor(author.get(), road, kNewAuthor);
    else if (status == aeDeleteError)
        outcome = deleteAuthor(author.get(), road, kNewAuthor.id);
    else
        outcome = getList(author.get(), road, QStringLiteral("1 = 1"));
    // Exactly one injected failure shows that the pattern met the intended statement and that the
    // component did not try it again.
    QCOMPARE(faults->thrown(), 1);
    QCOMPARE(outcome.status, status);
    QCOMPARE(
        outcome.description,
        message + QStringLiteral(
                      "\r\n"
                      "FaultInjecting reported -2147217900 - Line 1: bad syntax\r\n"
                      "FaultInjecting reported 3621 - The statement has been terminated.\r\n"));
    QVERIFY(!outcome.list);
}

void TestClerkhall::layerFailuresStillNameTheirCause() {
    {
        // Unreadable settings fail before the connection reaches any provider.
        ScopedSettings settings(QStringLiteral("NoSuchProvider"), QString());
        ComPtr<_cAuthor> author;
        // This overload returns the status instead of throwing, so the empty pointer and the
        // thread's error information can both be examined.
        const Status status = createInstance(kCAuthorClassId, iidOf<_cAuthor>(), author.putVoid());
        QCOMPARE(status, aeInitializeError);
        QVERIFY(!author);
        const QString description = ComError::fromErrorInfo(status).description();
        // No provider was reached, so the Errors collection is empty and raiseOnFailure falls back
        // to the error's own records for the second line.
        QVERIFY2(description.startsWith(QStringLiteral(
                     "An error occured while making the database connection.\r\n"
                     "Pubs Suite settings reported -2146824582 - The settings file ")),
                 qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("unknown provider 'NoSuchProvider'")),
                 qPrintable(description));
        QVERIFY(description.endsWith(QStringLiteral("\r\n")));
    }
    PUBS_TEST_DATABASE(db);
    auto faults = testing::FaultInjectingDriver::install(*db);
    const auto author = createAuthor();
    // The same fallback with a connection that is open: a layer error adds nothing to the Errors
    // collection, so its source, number and text have to come from the exception.
    faults->failStatements(
        QRegularExpression(QStringLiteral("^insert")),
        sql::Error::layer(sql::status::kNotSupported, QStringLiteral("Not supported here."),
                          QStringLiteral("ADODB.Command")));
    // The whole text is compared, so a cause reported twice, or lines in another order, would
    // fail.
    QCOMPARE(newAuthor(author.get(), Road::Table, kNewAuthor).description,
             QStringLiteral("An error occured while inserting the author.\r\n"
                            "ADODB.Command reported -2146825037 - Not supported here.\r\n"));
}

void TestClerkhall::unreachableServerFailsCreation_data() {
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("location");
    // SQLite can create a missing database file but not the folder it belongs in, so opening
    // fails.
    QTest::newRow("missing SQLite folder")
        << QStringLiteral("SQLite") << QStringLiteral("missing/pubs.db");
    // A port on the local machine where no server is expected to listen, so the attempt needs no
    // outside network.
    QTest::newRow("unreachable PostgreSQL host")
        << QStringLiteral("PostgreSQL") << QStringLiteral("127.0.0.1:1");
}

void TestClerkhall::unreachableServerFailsCreation() {
    QFETCH(QString, provider);
    QFETCH(QString, location);
    QTemporaryDir folder;
    // The SQLite path is placed inside the temporary folder, where the subfolder is known to be
    // missing; the other location is used as it stands.
    ScopedSettings settings(provider, provider == u"SQLite" ? folder.filePath(location) : location);

    ComPtr<_cAuthor> author;
    const Status status = createInstance(kCAuthorClassId, iidOf<_cAuthor>(), author.putVoid());
    // aeInitializeError is kObjectErrorBase + 5, that is -2147221504 + 5.
    QCOMPARE(status, -2147221499);
    QVERIFY(!author);
    const QString description = ComError::fromErrorInfo(status).description();
    const QStringList lines = description.split(QStringLiteral("\r\n"));
    QVERIFY2(lines.size() >= 3, qPrintable(description));
    QCOMPARE(lines.front(),
             QStringLiteral("An error occured while making the database connection."));
    // Leaves out the fixed first line and the empty last item: of three items, sliced(1, 1) checks
    // just the middle one. The pattern lets a dot match line breaks because a server's message may
    // contain a bare line feed, which the split at CR LF keeps within one item.
    for (const QString& line : lines.sliced(1, lines.size() - 2))
        QVERIFY2(QRegularExpression(QStringLiteral("^.+ reported -?\\d+ - .+$"),
                                    QRegularExpression::DotMatchesEverythingOption)
                     .match(line)
                     .hasMatch(),
                 qPrintable(line));
    QCOMPARE(lines.back(), QString());
    QVERIFY(!description.contains(QLatin1String(ScopedSettings::kPassword)));
}

void TestClerkhall::callFromAnotherThreadIsRefused() {
    PUBS_TEST_DATABASE(db);
    const auto author = createAuthor();
    const ComPtr<IDispatch> list = getList(author.get(), Road::Table, std::nullopt).list;
    const QList<QVariantList> before = allAuthors(*db);

    // The thread only records its results. A failing QCOMPARE returns from the function it stands
    // in, so inside the lambda it would end the lambda and not the test.
    Status byTable = kOk;
    QString description;
    Status byName = kOk;
    Status listByName = kOk;
    std::thread other([&] {
        UniqueComString id(kAuthorWithTitles);
        byTable = author->DeleteAuthor(id.address());
        // Error information belongs to a thread, so the description has to be fetched here and not
        // after the join.
        description = ComError::fromErrorInfo(byTable).description();
        byName = fromName(author.get(), u"DeleteAuthor", {VariantValue(kAuthorWithTitles)}).status;
        listByName = fromName(list.get(), u"MoveNext", {}).status;
    });
    // Joined before the first check: a failing check returns early, and destroying a std::thread
    // that is still joinable terminates the program.
    other.join();
    QCOMPARE(byTable, kWrongThread);
    QCOMPARE(description, statusText(kWrongThread));
    QCOMPARE(byName, kWrongThread);
    QCOMPARE(listByName, kWrongThread);
    QCOMPARE(allAuthors(*db), before);
    // The owning thread is still served.
    QVERIFY(!readAsRecordset(list.get()).isEmpty());
}

void TestClerkhall::registerThenUnregisterRestoresTheRegistry() {
    // Made absolute because the registry entry is later compared with this same path.
    const QString library = QFileInfo(QStringLiteral(CLERKHALL_LIBRARY)).absoluteFilePath();
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("registry.ini"));
    // The build tree's registry with a hand-written entry of another component, less Clerkhall.
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/registry.ini"),
                        copy));
    QFile file(copy);
    QVERIFY(file.open(QIODevice::Append));
    // The entry mixes a bare line feed with CR LF and includes a comment, details that a rewrite
    // of the file could easily lose.
    file.write(
        "\n; the control library\r\n[Class {EF50C1D2-C73B-11D1-83D0-002078124F06}]\r\n"
        "Library = /opt/pubs/libcodepick.so\r\n");
    file.close();
    QString output;
    // Clerkhall is taken out first, so that the file has a known state without it for the final
    // comparison.
    QVERIFY2(runRegsvr({QStringLiteral("-u"), QStringLiteral("--registry"), copy, library},
                       &output) == 0,
             qPrintable(output));
    QVERIFY(!RegistryFile(copy).findClass(kCAuthorClassId));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read after the first unregistration, so any change that step makes to the file is already
    // part of the reference.
    const QByteArray before = file.readAll();
    file.close();
    QVERIFY(before.contains("libcodepick.so"));

    QVERIFY2(runRegsvr({QStringLiteral("--registry"), copy, library}, &output) == 0,
             qPrintable(output));
    const auto entry = RegistryFile(copy).findClass(kCAuthorClassId);
    QVERIFY(entry);
    QCOMPARE(entry->library, library);
    QCOMPARE(entry->threadingModel, QStringLiteral("Apartment"));
    QCOMPARE(entry->progId, QStringLiteral("Clerkhall.cAuthor"));
    QCOMPARE(entry->typeLibrary, std::optional(kLibraryId));
    const auto typeLibrary = RegistryFile(copy).findTypeLibrary(kLibraryId);
    QVERIFY(typeLibrary);
    QCOMPARE(typeLibrary->name, QStringLiteral("Clerkhall"));
    // Built from the major version 6 and the minor version 0 declared in the component's header.
    QCOMPARE(typeLibrary->version, QStringLiteral("6.0"));

    QVERIFY2(runRegsvr({QStringLiteral("-u"), QStringLiteral("--registry"), copy, library},
                       &output) == 0,
             qPrintable(output));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A comparison byte by byte: registering and unregistering must give back the other
    // component's entry with its comment, blank lines and line endings intact.
    QCOMPARE(file.readAll(), before);
}

// Sets up a QCoreApplication without a user interface, which applicationDirPath in the registry
// test relies on. The moc file is included below because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestClerkhall)
#include "tst_clerkhall.moc"

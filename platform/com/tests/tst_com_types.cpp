/*
 * Checks identifiers, counted strings and variants at two levels: the bytes another component
 * would see, and the values that come back through the C++ wrappers. Each table-driven test is a
 * pair, in which the _data function fills rows and the function of the same name runs once per row
 * and fetches the columns by name. The variant tests send a QVariant into VariantValue, convert
 * it, and compare the type code, the status or the QVariant that returns. The last tests cover
 * ownership: a copied string is separate, while a by-reference variant keeps reading its caller's
 * variable.
 */
#include "platform/com/com_error.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

#include <QtTest>

#include <cstring>
#include <unordered_set>

using namespace pubs::com;

// Lets a VariantType travel in a test table: addColumn and QFETCH need the type known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(pubs::com::VariantType)

// The value types of the binary contract: identifiers, strings and variants, in the layouts
// a component compiled elsewhere expects.
class TestComTypes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void guidRoundTrip_data();
    void guidRoundTrip();
    void guidRefusesMalformedText_data();
    void guidRefusesMalformedText();
    void guidHasTheStandardLayoutAndHashes();
    void comStringIsLengthPrefixedAndNullIsEmpty();
    void variantBoolean_data();
    void variantBoolean();
    void variantConversions_data();
    void variantConversions();
    void qvariantConversions_data();
    void qvariantConversions();
    void unsupportedQVariantIsRefused();
    void copiedVariantOwnsItsString();
    void byReferenceVariantReadsTheCallersStorage();
};

void TestComTypes::guidRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formatted");
    // The one form toString writes: braces and upper-case digits. The next rows differ from it in
    // braces or case and must all format back to it.
    const QString clerkhall = QStringLiteral("{D7AD0408-DCB0-11D1-A8E4-002078124F06}");
    QTest::newRow("braces, upper case") << clerkhall << clerkhall;
    QTest::newRow("no braces") << QStringLiteral("D7AD0408-DCB0-11D1-A8E4-002078124F06") << clerkhall;
    QTest::newRow("lower case") << QStringLiteral("{d7ad0408-dcb0-11d1-a8e4-002078124f06}") << clerkhall;
    // Each field keeps its full width when printed, so a first field of 1 comes back as 00000001.
    QTest::newRow("leading zeros") << QStringLiteral("{00000001-0000-0000-C000-000000000046}")
                                   << QStringLiteral("{00000001-0000-0000-C000-000000000046}");
}

void TestComTypes::guidRoundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, formatted);
    const auto guid = Guid::parse(text);
    QVERIFY(guid);
    QCOMPARE(guid->toString(), formatted);
    // Compares two parse results, not two identifiers, so a second parse that failed would show up
    // here as a difference.
    QCOMPARE(Guid::parse(guid->toString()), guid);
}

void TestComTypes::guidRefusesMalformedText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one brace") << QStringLiteral("{D7AD0408-DCB0-11D1-A8E4-002078124F06");
    // The total length is still right: seven digits before the dash and five after it. The
    // position of the dash is the one thing wrong.
    QTest::newRow("dash misplaced") << QStringLiteral("{D7AD040-8DCB0-11D1-A8E4-002078124F06}");
    QTest::newRow("not hex") << QStringLiteral("{D7AD0408-DCB0-11D1-A8E4-002078124G06}");
    QTest::newRow("too short") << QStringLiteral("{D7AD0408-DCB0-11D1-A8E4-002078124F0}");
    QTest::newRow("too long") << QStringLiteral("{D7AD0408-DCB0-11D1-A8E4-002078124F066}");
    // U+0663 is a decimal digit in Unicode and fills the last place, so length and dashes are
    // right. A parser that asked for any Unicode digit would let it through.
    QTest::newRow("non-Latin digit") << QStringLiteral("{D7AD0408-DCB0-11D1-A8E4-002078124F0\u0663}");
    QTest::newRow("a ProgID") << QStringLiteral("Clerkhall.cAuthor");
}

void TestComTypes::guidRefusesMalformedText() {
    QFETCH(QString, text);
    QVERIFY(!Guid::parse(text));
}

void TestComTypes::guidHasTheStandardLayoutAndHashes() {
    constexpr Guid dispatch = Guid::literal("{00020400-0000-0000-C000-000000000046}");
    // Evaluated by the compiler, so this also proves that literal, iidOf and the comparison work
    // in constant expressions.
    static_assert(dispatch == iidOf<IDispatch>());
    // The first field D7AD0408 is stored as 08 04 AD D7, then DCB0 as B0 DC and 11D1 as D1 11. The
    // last eight bytes keep the order of the text.
    const unsigned char bytes[16] = {0x08, 0x04, 0xAD, 0xD7, 0xB0, 0xDC, 0xD1, 0x11,
                                     0xA8, 0xE4, 0x00, 0x20, 0x78, 0x12, 0x4F, 0x06};
    const Guid clerkhall = Guid::literal("{D7AD0408-DCB0-11D1-A8E4-002078124F06}");
    QCOMPARE(std::memcmp(&clerkhall, bytes, sizeof bytes), 0);  // little-endian fields, bytes as written

    // Three entries with one repeated leave two, which needs equal identifiers to hash alike and
    // compare equal.
    std::unordered_set<Guid> set{clerkhall, dispatch, clerkhall};
    QCOMPARE(set.size(), std::size_t(2));
    QVERIFY(dispatch < clerkhall);
}

void TestComTypes::comStringIsLengthPrefixedAndNullIsEmpty() {
    // The null in the middle shows that the explicit count of 3 decides the length, not the first
    // terminator.
    const char16_t text[] = {u'a', u'\0', u'b'};
    const UniqueComString string = UniqueComString::adopt(allocComString(text, 3));
    std::uint32_t prefix = 0;
    // The prefix lies in the four bytes just before the character pointer. It is copied out with
    // memcpy, so no integer is read through a character pointer.
    std::memcpy(&prefix, reinterpret_cast<const char*>(string.get()) - sizeof prefix, sizeof prefix);
    QCOMPARE(prefix, 6u);  // bytes, not characters
    QCOMPARE(string.length(), 3u);
    // A terminator follows the counted characters and is not part of the length of 3.
    QCOMPARE(string.get()[3], u'\0');
    QCOMPARE(string.toQString(), QString::fromUtf16(text, 3));

    QCOMPARE(comStringLength(nullptr), 0u);
    QVERIFY(toQString(nullptr).isEmpty());
    // QString tells null from empty; a null string of the contract has to arrive as the empty,
    // non-null one.
    QVERIFY(!toQString(nullptr).isNull());
    QCOMPARE(UniqueComString(QStringLiteral("Zielińska")).toQString(), QStringLiteral("Zielińska"));
    // Any UTF-16 units come back as they were: a leading U+FEFF or U+FFFE is a character of
    // the text, not a byte-order mark.
    for (const char16_t first : {u'\uFEFF', u'\uFFFE'}) {
        // The last unit is a high surrogate without its partner, so the text is not valid UTF-16
        // and must still survive unchanged.
        const char16_t units[] = {first, u'A', u'\xD800'};
        // The expected text is built from QChar units because QString::fromUtf16 would interpret a
        // leading byte-order mark.
        QCOMPARE(UniqueComString::adopt(allocComString(units, 3)).toQString(),
                 QString(reinterpret_cast<const QChar*>(units), 3));
    }
}

void TestComTypes::variantBoolean_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("text");
    QTest::newRow("true") << QVariant(true) << -1 << QStringLiteral("True");
    QTest::newRow("false") << QVariant(false) << 0 << QStringLiteral("False");
    // Any non-zero number becomes -1: the 5 itself must not end up in boolValue.
    QTest::newRow("number 5") << QVariant(5) << -1 << QStringLiteral("True");
    QTest::newRow("number 0") << QVariant(0) << 0 << QStringLiteral("False");
    QTest::newRow("text true") << QVariant(QStringLiteral("true")) << -1 << QStringLiteral("True");
    // This text is neither True nor False, so it is read as a number, and -1 is not zero.
    QTest::newRow("text -1") << QVariant(QStringLiteral("-1")) << -1 << QStringLiteral("True");
}

void TestComTypes::variantBoolean() {
    QFETCH(QVariant, value);
    QFETCH(int, raw);
    QFETCH(QString, text);
    const VariantValue boolean = VariantValue(value).changedTo(VariantType::Boolean);
    QCOMPARE(boolean.raw().type, typeCode(VariantType::Boolean));
    QCOMPARE(static_cast<int>(boolean.raw().boolValue), raw);
    QCOMPARE(boolean.toString(), text);
    // Read back as an integer, True is -1 and not 1.
    QCOMPARE(boolean.toInt32(), raw);
    QCOMPARE(boolean.toQVariant(), QVariant(raw != 0));
}

void TestComTypes::variantConversions_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<VariantType>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("int to text") << QVariant(42) << VariantType::String << kOk << QVariant(QStringLiteral("42"));
    QTest::newRow("text to int") << QVariant(QStringLiteral(" 12 ")) << VariantType::Int32 << kOk << QVariant(12);
    // Rounding halves away from zero would give 3 here, and truncation would give 3 in the next
    // row, so the two rows together allow only half to even.
    QTest::newRow("half rounds to even") << QVariant(2.5) << VariantType::Int16 << kOk
                                         << QVariant::fromValue(std::int16_t(2));
    QTest::newRow("other half too") << QVariant(3.5) << VariantType::Int16 << kOk
                                    << QVariant::fromValue(std::int16_t(4));
    // Fifteen significant digits print 0.1 as written; seventeen would show 0.10000000000000001.
    QTest::newRow("double to text") << QVariant(0.1) << VariantType::String << kOk << QVariant(QStringLiteral("0.1"));
    QTest::newRow("too big for 16 bits") << QVariant(70000) << VariantType::Int16 << kOverflow << QVariant();
    QTest::newRow("text not a number") << QVariant(QStringLiteral("abc")) << VariantType::Int32 << kTypeMismatch
                                       << QVariant();
    // An invalid QVariant becomes Null, which has no text, unlike Empty, which converts to the
    // empty one.
    QTest::newRow("null to text") << QVariant() << VariantType::String << kTypeMismatch << QVariant();
    QTest::newRow("text to object") << QVariant(QStringLiteral("x")) << VariantType::Dispatch << kTypeMismatch
                                    << QVariant();
}

void TestComTypes::variantConversions() {
    QFETCH(QVariant, value);
    QFETCH(VariantType, type);
    QFETCH(int, status);
    QFETCH(QVariant, expected);
    const VariantValue source(value);
    VariantValue target;
    // Calls the function directly to see the status, which changedTo would turn into an exception.
    QCOMPARE(variantChangeType(target.get(), &source.raw(), type), status);
    // A failed conversion leaves the target as it was, here still Empty from its construction.
    if (status == kOk)
        QCOMPARE(target.toQVariant(), expected);
    else
        QCOMPARE(target.type(), VariantType::Empty);
}

void TestComTypes::qvariantConversions_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<VariantType>("type");
    QTest::addColumn<QVariant>("back");
    QTest::newRow("text") << QVariant(QStringLiteral("O'Brien")) << VariantType::String
                          << QVariant(QStringLiteral("O'Brien"));
    QTest::newRow("empty text") << QVariant(QString()) << VariantType::String << QVariant(QString(QLatin1String("")));
    QTest::newRow("int") << QVariant(-7) << VariantType::Int32 << QVariant(-7);
    QTest::newRow("16 bits") << QVariant::fromValue(std::int16_t(-3)) << VariantType::Int16
                             << QVariant::fromValue(std::int16_t(-3));
    // The original width is not remembered: a qint64 that fits comes back as an int.
    QTest::newRow("64-bit that fits") << QVariant(qint64(1234)) << VariantType::Int32 << QVariant(1234);
    QTest::newRow("64-bit that does not") << QVariant(qint64(1) << 40) << VariantType::Double
                                          << QVariant(double(qint64(1) << 40));
    QTest::newRow("double") << QVariant(2.25) << VariantType::Double << QVariant(2.25);
    QTest::newRow("bool") << QVariant(true) << VariantType::Boolean << QVariant(true);
    QTest::newRow("database null") << QVariant() << VariantType::Null << QVariant();
}

void TestComTypes::qvariantConversions() {
    QFETCH(QVariant, value);
    QFETCH(VariantType, type);
    QFETCH(QVariant, back);
    const VariantValue variant(value);
    QCOMPARE(variant.type(), type);
    QCOMPARE(variant.toQVariant(), back);
}

void TestComTypes::unsupportedQVariantIsRefused() {
    try {
        VariantValue(QVariant(QDate(2024, 1, 2)));
        // Reached only if the constructor did not throw.
        QFAIL("a date crossed the boundary");
    } catch (const ComError& error) {
        QCOMPARE(error.status(), kTypeMismatch);
        QVERIFY2(error.description().contains(u"QDate"), qPrintable(error.description()));
    }
}

void TestComTypes::copiedVariantOwnsItsString() {
    // Held by pointer so that the original can be destroyed before the copy is read.
    auto original = std::make_unique<VariantValue>(QStringLiteral("kept"));
    const VariantValue copy = *original;
    // Two variants sharing one string would both free it.
    QVERIFY(copy.raw().stringValue != original->raw().stringValue);
    original.reset();
    QCOMPARE(copy.toString(), QStringLiteral("kept"));
}

void TestComTypes::byReferenceVariantReadsTheCallersStorage() {
    std::int16_t key = 65;
    const VariantValue reference = VariantValue::reference(&key);
    QVERIFY(reference.isByReference());
    QCOMPARE(reference.type(), VariantType::Int16);
    key = 0;
    QCOMPARE(reference.toInt32(), 0);
    // Copying duplicates the pointer and not the number, so the later write of 13 is visible
    // through the copy.
    const VariantValue copy = reference;  // still a reference to the same storage
    key = 13;
    QCOMPARE(copy.toQVariant(), QVariant::fromValue(std::int16_t(13)));
}

QTEST_GUILESS_MAIN(TestComTypes)
#include "tst_com_types.moc"

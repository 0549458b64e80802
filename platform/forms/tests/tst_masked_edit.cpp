/*
 * Checks a masked edit box through three routes: typed keys, what an accessibility client reads,
 * and what such a client edits. Each test is driven by a table of rows giving the input and the
 * expected strings. The same content has several forms that must not be mixed up: the display with
 * underscores, the masked text with blanks, the plain text and the spoken value.
 */
#include "platform/forms/masked_edit.h"

#include <QAccessible>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

using pubs::forms::MaskedEdit;

// The masked edit box as a user types into it: digits fill the places, a typed literal skips
// to it, nothing else gets in, and empty places read as blanks.
class TestMaskedEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typing_data();
    void typing();
    void readsToAScreenReaderAsItLooks_data();
    void readsToAScreenReaderAsItLooks();
    void editsThroughTheScreenReader_data();
    void editsThroughTheScreenReader();
};

namespace {

// The box with its mask, the keys typed into it, shown in a window with its label.
struct AmountBox {
    QWidget window;
    // The window is the parent of both label and box and deletes them, so neither needs a delete.
    // It has to stay declared above them, since members are initialised in that order.
    QLabel* label = new QLabel(QStringLiteral("&Amount:"), &window);
    MaskedEdit* box = new MaskedEdit(&window);

    explicit AmountBox(const QString& keys) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(label);
        layout->addWidget(box);
        // The buddy link gives the box its accessible name, which is read as "Amount:" without the
        // ampersand.
        label->setBuddy(box);
        box->setMask(QStringLiteral("###.##"));
        window.show();
        box->setFocus();
        // Typing starts at the first place whatever position the box took when it got the focus.
        box->setCursorPosition(0);
        QTest::keyClicks(box, keys);
    }
    QAccessibleInterface* accessible() const { return QAccessible::queryAccessibleInterface(box); }
};

}  // namespace

void TestMaskedEdit::typing_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("maskedText");
    QTest::newRow("nothing typed") << "###.##" << "" << "___.__" << "   .  ";
    QTest::newRow("every place") << "###.##" << "01250" << "012.50" << "012.50";
    // 1 and 2 fill two of the three places, the point jumps over the third, and 5 lands in the
    // first decimal place, so one blank is left on each side.
    QTest::newRow("point skips ahead") << "###.##" << "12.5" << "12_.5_" << "12 .5 ";
    // Refused keys use up no place: only 1, the point and 9 have an effect.
    QTest::newRow("sign and letters refused") << "###.##" << "-a1 x.+9" << "1__.9_" << "1  .9 ";
    QTest::newRow("places full") << "###.##" << "9999999" << "999.99" << "999.99";
    // The backslash makes the # after it a literal, and A stands for itself although QLineEdit's
    // own masks give it a meaning. The two typed digits fill the only two places.
    QTest::newRow("reserved and escaped literals") << "A\\#-##" << "42" << "A#-42" << "A#-42";
}

void TestMaskedEdit::typing() {
    QFETCH(QString, mask);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, maskedText);
    MaskedEdit box;
    box.setMask(mask);
    box.show();
    box.setFocus();
    box.setCursorPosition(0);
    QTest::keyClicks(&box, keys);
    // The mask reads back exactly as it was set, backslash included.
    QCOMPARE(box.mask(), mask);
    QCOMPARE(box.displayText(), shown);
    QCOMPARE(box.maskedText(), maskedText);
}

// A screen reader reads what a sighted user sees, the empty places as blanks, and nothing for an
// empty box (not the point alone); what the program reads from the box stays as it was.
void TestMaskedEdit::readsToAScreenReaderAsItLooks_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("maskedText");
    // The four forms differ most here: nothing is spoken, the plain text keeps only the point, and
    // the masked text still has all six characters.
    QTest::newRow("empty") << "" << "" << "." << "   .  ";
    QTest::newRow("partly typed") << "12.5" << "12 .5 " << "12.5" << "12 .5 ";
    QTest::newRow("full") << "01250" << "012.50" << "012.50" << "012.50";
}

void TestMaskedEdit::readsToAScreenReaderAsItLooks() {
    QFETCH(QString, keys);
    QFETCH(QString, spoken);
    QFETCH(QString, text);
    QFETCH(QString, maskedText);
    AmountBox amount(keys);
    QAccessibleInterface* accessible = amount.accessible();
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Amount:"));
    QCOMPARE(accessible->text(QAccessible::Value), spoken);
    QVERIFY(accessible->state().editable && accessible->state().focusable);
    QAccessibleTextInterface* shown = accessible->textInterface();
    QVERIFY(shown);
    QVERIFY(accessible->editableTextInterface());
    // The text interface must agree with the spoken value, so an empty box counts 0 characters
    // rather than 6, and the loop below is skipped.
    QCOMPARE(shown->characterCount(), spoken.size());
    QCOMPARE(shown->text(0, shown->characterCount()), spoken);
    QVERIFY(shown->cursorPosition() >= 0 && shown->cursorPosition() <= spoken.size());
    // Character rectangles are in screen coordinates, so the box is mapped to them before
    // comparing.
    const QRect box(amount.box->mapToGlobal(QPoint(0, 0)), amount.box->size());
    int right = box.left();
    for (int offset = 0; offset < spoken.size(); ++offset) {
        const QRect character = shown->characterRect(offset);
        // Characters must lie inside the box and run left to right. QRect's right() is the last
        // pixel within the rectangle, so neighbours that touch pass.
        QVERIFY2(box.contains(character) && character.left() >= right, qPrintable(QString::number(offset)));
        // Maps the position back: the centre of a character must lead to its own offset.
        QCOMPARE(shown->offsetAtPoint(character.center()), offset);
        right = character.right();
    }
    amount.box->selectAll();
    // Starts at -1 so that a call which writes nothing fails, even in the empty row, where 0 to 0
    // is expected.
    int start = -1;
    int end = -1;
    shown->selection(0, &start, &end);
    QCOMPARE(QPair(start, end), QPair(0, int(spoken.size())));
    // Checked last, to show that reading and selecting changed nothing in the box.
    QCOMPARE(amount.box->text(), text);
    QCOMPARE(amount.box->maskedText(), maskedText);
}

// Text a screen reader inserts, deletes or replaces goes through the mask as typed keys do.
void TestMaskedEdit::editsThroughTheScreenReader_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("insert into an empty box") << "" << "insert" << 0 << 0 << "12" << "12 .  ";
    QTest::newRow("insert a letter") << "" << "insert" << 0 << 0 << "x" << "";
    // The end offset is exclusive, so 1 to 2 removes one digit. Its place turns blank and the
    // digits after it do not move up: 012.50 becomes "0 2.50".
    QTest::newRow("delete a place") << "01250" << "delete" << 1 << 2 << "" << "0 2.50";
    // The range runs across the point, which is part of the mask and stays, yet the box then
    // counts as empty and speaks nothing.
    QTest::newRow("delete all") << "01250" << "delete" << 0 << 6 << "" << "";
    QTest::newRow("replace the cents") << "01250" << "replace" << 4 << 6 << "75" << "012.75";
}

void TestMaskedEdit::editsThroughTheScreenReader() {
    QFETCH(QString, keys);
    QFETCH(QString, edit);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    AmountBox amount(keys);
    QAccessibleEditableTextInterface* editable = amount.accessible()->editableTextInterface();
    // Insert ignores the end column and delete ignores the text column. Any other word in the edit
    // column is taken as a replace.
    if (edit == QLatin1String("insert"))
        editable->insertText(start, text);
    else if (edit == QLatin1String("delete"))
        editable->deleteText(start, end);
    else
        editable->replaceText(start, end, text);
    QCOMPARE(amount.accessible()->text(QAccessible::Value), spoken);
}

QTEST_MAIN(TestMaskedEdit)
#include "tst_masked_edit.moc"

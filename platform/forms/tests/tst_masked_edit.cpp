#include "platform/forms/masked_edit.h"

#include <QtTest>

using pubs::forms::MaskedEdit;

// The masked edit box as a user types into it: digits fill the places, a typed literal skips
// to it, nothing else gets in, and empty places read as blanks.
class TestMaskedEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typing_data();
    void typing();
};

void TestMaskedEdit::typing_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("maskedText");
    QTest::newRow("nothing typed") << "###.##" << "" << "___.__" << "   .  ";
    QTest::newRow("every place") << "###.##" << "01250" << "012.50" << "012.50";
    QTest::newRow("point skips ahead") << "###.##" << "12.5" << "12_.5_" << "12 .5 ";
    QTest::newRow("sign and letters refused") << "###.##" << "-a1 x.+9" << "1__.9_" << "1  .9 ";
    QTest::newRow("places full") << "###.##" << "9999999" << "999.99" << "999.99";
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
    QCOMPARE(box.mask(), mask);
    QCOMPARE(box.displayText(), shown);
    QCOMPARE(box.maskedText(), maskedText);
}

QTEST_MAIN(TestMaskedEdit)
#include "tst_masked_edit.moc"

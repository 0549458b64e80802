/*
 * Checks what execModal returns and what it does to a dialog, both with a DialogResponder in scope
 * and without one. With a responder, its callback receives the dialog while it is on screen, may
 * fill it in or click a button, and execModal then returns the result. Without one, the dialog
 * waits in its own event loop until something closes it. NameDialog stands in for a real dialog
 * and counts how often it was shown.
 */
#include "platform/forms/modal_dialogs.h"
#include "platform/forms/testing/dialog_responder.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace pubs::forms;

namespace {

// A details dialog in small: one box, OK and Cancel, and work done when it is shown.
class NameDialog : public QDialog {
public:
    NameDialog() {
        setWindowTitle(QStringLiteral("New Author"));
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("txtName"));
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("cmdOK"));
        ok->move(0, 40);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("cmdCancel"));
        cancel->move(100, 40);
        // Both buttons end the dialog through QDialog's own slots, which set the result and hide
        // it without destroying it, so its fields can still be read afterwards.
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    QLineEdit* name;
    int shown = 0;

protected:
    void showEvent(QShowEvent* event) override {
        ++shown;
        QDialog::showEvent(event);
    }
};

}  // namespace

class TestModalDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void responderActsOnTheShownDialog_data();
    void responderActsOnTheShownDialog();
    void anEarlierResultDoesNotCarryOver();
    void withoutResponderTheDialogRunsModally();
};

void TestModalDialogs::responderActsOnTheShownDialog_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("ok") << QStringLiteral("cmdOK") << int(QDialog::Accepted);
    QTest::newRow("cancel") << QStringLiteral("cmdCancel") << int(QDialog::Rejected);
    // With no button named, the callback clicks nothing; execModal must still come back, with
    // Rejected.
    QTest::newRow("left open") << QString() << int(QDialog::Rejected);
}

void TestModalDialogs::responderActsOnTheShownDialog() {
    QFETCH(QString, button);
    QFETCH(int, result);
    NameDialog dialog;
    bool wasModal = false;
    DialogResponder responder([&](QDialog& shown) {
        // Noted here and verified after execModal returns, because a failing QVERIFY inside a
        // lambda would leave only the lambda, not the test.
        wasModal = shown.isVisible() && QApplication::activeModalWidget() == &shown;
        shown.findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("Able"));
        if (!button.isEmpty())
            QTest::mouseClick(shown.findChild<QPushButton*>(button), Qt::LeftButton);
    });
    QCOMPARE(execModal(&dialog), result);
    QVERIFY(wasModal);
    QCOMPARE(dialog.shown, 1);
    QVERIFY(dialog.isHidden());
    QCOMPARE(dialog.result(), result);
    QCOMPARE(dialog.name->text(), QStringLiteral("Able"));
    QCOMPARE(responder.titles(), QStringList{QStringLiteral("New Author")});
}

// QDialog keeps its last result, so a second run that nobody answers could still read as Accepted.
// The callback holds confirm by reference, so clearing it changes what the same responder does.
void TestModalDialogs::anEarlierResultDoesNotCarryOver() {
    NameDialog dialog;
    bool confirm = true;
    DialogResponder responder([&](QDialog& shown) {
        if (confirm)
            shown.accept();
    });
    QCOMPARE(execModal(&dialog), int(QDialog::Accepted));
    confirm = false;
    QCOMPARE(execModal(&dialog), int(QDialog::Rejected));
    QCOMPARE(dialog.shown, 2);
    QCOMPARE(responder.titles().size(), 2);
}

void TestModalDialogs::withoutResponderTheDialogRunsModally() {
    { DialogResponder gone([](QDialog&) {}); }
    // The responder above has already gone out of scope, so this call must run a real modal loop.
    NameDialog dialog;
    // The timer is set before the blocking call and fires once execModal's event loop turns.
    QTimer::singleShot(0, this, [&] {
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
        dialog.name->setText(QStringLiteral("Bennet"));
        dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    QCOMPARE(execModal(&dialog), int(QDialog::Accepted));
    QCOMPARE(dialog.name->text(), QStringLiteral("Bennet"));
}

QTEST_MAIN(TestModalDialogs)
#include "tst_modal_dialogs.moc"

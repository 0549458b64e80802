/*
 * Checks showMessage on both of its routes. While a MessageRecorder lives, it keeps each request
 * and answers at once, from its queue first and then by its fixed answer. With none alive a real
 * QMessageBox opens, and a timer set before the call presses a button from inside the box's own
 * event loop. The default title the tests expect is the name main hands to initProgram, so they
 * hold only after that start-up.
 */
#include "platform/forms/message_boxes.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/message_recorder.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace pubs::forms;

// Message boxes carry the program's title unless given one, and are answered by a test's
// recorder or else by the user in a real modal box.
class TestMessageBoxes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void programIsNamedByItsTitle();
    void recorderAnswersAndKeepsRequestsInOrder();
    void yesNoBoxesTakeQueuedAnswersThenTheFixedOne();
    void withoutResponderTheUserAnswersARealBox_data();
    void withoutResponderTheUserAnswersARealBox();
};

void TestMessageBoxes::programIsNamedByItsTitle() {
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quillbench"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Quillbench"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("pubs-suite"));
    QCOMPARE(QGuiApplication::highDpiScaleFactorRoundingPolicy(),
             Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

// The recorder has to exist before the first showMessage, which would otherwise open a modal box
// and wait. The first call leaves out buttons, icon and title, and the request shows what they
// become: Ok, None and the program's title. The trailing line break of the text is kept.
void TestMessageBoxes::recorderAnswersAndKeepsRequestsInOrder() {
    MessageRecorder messages;
    QCOMPARE(showMessage(nullptr, QStringLiteral("-2147217900 - Syntax error\r\n")), Answer::Ok);
    QCOMPARE(showMessage(nullptr, QStringLiteral("Done"), Buttons::Ok, Icon::Information,
                         QStringLiteral("Transfer")),
             Answer::Ok);

    QCOMPARE(messages.requests().size(), 2);
    const MessageRequest& error = messages.requests().at(0);
    QCOMPARE(error.text, QStringLiteral("-2147217900 - Syntax error\r\n"));
    QCOMPARE(error.title, QStringLiteral("Quillbench"));
    QCOMPARE(error.buttons, Buttons::Ok);
    QCOMPARE(error.icon, Icon::None);
    const MessageRequest& done = messages.requests().at(1);
    QCOMPARE(done.title, QStringLiteral("Transfer"));
    QCOMPARE(done.icon, Icon::Information);
}

void TestMessageBoxes::yesNoBoxesTakeQueuedAnswersThenTheFixedOne() {
    MessageRecorder messages(Answer::No);
    messages.queue(Answer::Yes);
    const QString question = QStringLiteral("Transfer 100.00?");
    QCOMPARE(showMessage(nullptr, question, Buttons::YesNo, Icon::Question), Answer::Yes);
    // The queue is empty by now and the fixed answer is No, but a box with just an OK button is
    // answered Ok.
    QCOMPARE(showMessage(nullptr, QStringLiteral("Transferred")), Answer::Ok);
    QCOMPARE(showMessage(nullptr, question, Buttons::YesNo, Icon::Question), Answer::No);
    QCOMPARE(messages.requests().size(), 3);
    QCOMPARE(messages.requests().at(2).buttons, Buttons::YesNo);

    // The question before closing takes a queued answer too; without one it keeps what is
    // there, as Escape does.
    const QString closing = QStringLiteral("The changes have not been sent.");
    messages.queue(Answer::Discard);
    QCOMPARE(showMessage(nullptr, closing, Buttons::SaveDiscardCancel), Answer::Discard);
    // The fixed No is not among this box's buttons, so it is not given here.
    QCOMPARE(showMessage(nullptr, closing, Buttons::SaveDiscardCancel), Answer::Cancel);
}

void TestMessageBoxes::withoutResponderTheUserAnswersARealBox_data() {
    QTest::addColumn<Buttons>("buttons");
    // Holds the button as an int so that -1, which is no standard button, can stand for the Escape
    // key.
    QTest::addColumn<int>("pressed");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("ok") << Buttons::Ok << int(QMessageBox::Ok) << Answer::Ok;
    QTest::newRow("yes") << Buttons::YesNo << int(QMessageBox::Yes) << Answer::Yes;
    QTest::newRow("no") << Buttons::YesNo << int(QMessageBox::No) << Answer::No;
    QTest::newRow("save") << Buttons::SaveDiscardCancel << int(QMessageBox::Save) << Answer::Save;
    QTest::newRow("discard") << Buttons::SaveDiscardCancel << int(QMessageBox::Discard) << Answer::Discard;
    QTest::newRow("cancel") << Buttons::SaveDiscardCancel << int(QMessageBox::Cancel) << Answer::Cancel;
    QTest::newRow("Escape on the question") << Buttons::SaveDiscardCancel << -1 << Answer::Cancel;
}

// The recorder made and destroyed at the start shows that real boxes come back once it has gone.
void TestMessageBoxes::withoutResponderTheUserAnswersARealBox() {
    QFETCH(Buttons, buttons);
    QFETCH(int, pressed);
    QFETCH(Answer, answer);
    { MessageRecorder gone; }

    // Text from a server is shown as it came, not read as markup.
    const QString text = QStringLiteral("Value <b>1</b> & more");
    QString seenText, seenTitle;
    // Starts as something other than the expected PlainText, so the last check cannot pass unless
    // the timer's code has run.
    Qt::TextFormat seenFormat = Qt::AutoText;
    // Must be set before showMessage, which blocks until the box is answered; the timer fires in
    // the loop that the box runs.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenFormat = box->textFormat();
        if (pressed < 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(static_cast<QMessageBox::StandardButton>(pressed))->click();
    });
    QCOMPARE(showMessage(nullptr, text, buttons, Icon::Warning), answer);
    QCOMPARE(seenText, text);
    QCOMPARE(seenTitle, QStringLiteral("Quillbench"));
    QCOMPARE(seenFormat, Qt::PlainText);
}

// The order of a program's own start-up, which QTEST_MAIN would not follow.
int main(int argc, char* argv[]) {
    // Qt takes the high-DPI rounding policy only before the application object exists, so this
    // call comes first.
    prepareProgram();
    QApplication app(argc, argv);
    initProgram(app, QStringLiteral("Quillbench"), CommandLine::Ignored);
    TestMessageBoxes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_message_boxes.moc"

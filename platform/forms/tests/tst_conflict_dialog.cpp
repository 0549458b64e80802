/*
 * Checks the conflict dialog in two ways: shown directly, to inspect its contents, and through
 * resolveConflict() and resolveConflicts(), to see which decisions come back. Fixed author rows
 * feed both, and the table is read through Qt's accessibility interface, so the tests compare what
 * is spoken and not only what is painted. In the interactive tests a DialogResponder must exist
 * before the resolving call, because its callback acts on the dialog while that call runs. The
 * callback leaves its findings in locals of the test, which are compared after the call returns.
 */
#include "platform/forms/conflict_dialog.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/form_checks.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

using namespace pubs::forms;

namespace {

// The closing line break is part of the text: the label is compared with the whole string, so a
// dialog that trimmed it would fail.
const QString kRefusal = QStringLiteral(
    "-2147217864 - Row cannot be located for updating. Some values may have been changed since it was "
    "last read.\r\n");

// Each field gives its name, then the value when read, the user's and the stored one. The null
// string is the user's emptied Address, which the table must speak as "empty". Two fields make two
// table lines, 0 and 1 in the batch.
ConflictRow changedAuthor() {
    return {QStringLiteral("Whitcombe, Alaric (378-23-4479)"),
            false,
            {{QStringLiteral("City"), QStringLiteral("Cambridge"), QStringLiteral("Boston"), QStringLiteral("Salem")},
             {QStringLiteral("Address"), QStringLiteral("18 Harvard Yard"), QString(), QStringLiteral("18 Harvard Yard")}}};
}

ConflictRow deletedAuthor() {
    return {QStringLiteral("Yellowhorse, Dana (389-67-2230)"),
            true,
            {{QStringLiteral("Zip"), QStringLiteral("85004"), QStringLiteral("85005"), QString()}}};
}

ConflictRow otherAuthor() {
    return {QStringLiteral("Ashby, Miriam (102-45-7731)"),
            false,
            {{QStringLiteral("State"), QStringLiteral("CA"), QStringLiteral("NV"), QStringLiteral("OR")}}};
}

// Every cell of the table as a screen reader reads it, line by line.
QList<QStringList> spokenCells(QTableView* table) {
    // Without an accessible table the result is an empty list, so the caller's comparison fails
    // instead of a null pointer being followed.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(table);
    QAccessibleTableInterface* cells = accessible ? accessible->tableInterface() : nullptr;
    if (!cells)
        return {};
    QList<QStringList> lines;
    QStringList headers;
    for (int c = 0; c < cells->columnCount(); ++c)
        headers.append(cells->columnDescription(c));
    // The headers take index 0, so table line r is found at index r + 1 of the result.
    lines.append(headers);
    for (int r = 0; r < cells->rowCount(); ++r) {
        QStringList line;
        for (int c = 0; c < cells->columnCount(); ++c)
            line.append(cells->cellAt(r, c)->text(QAccessible::Name));
        lines.append(line);
    }
    return lines;
}

// Tells a cancelled dialog from a list of decisions: no value gives "cancel", while keep, take,
// keep gives "KTK".
QString answerText(const std::optional<QList<Resolution>>& answer) {
    if (!answer)
        return QStringLiteral("cancel");
    QString text;
    for (const Resolution r : *answer)
        text += r == Resolution::KeepMine ? u'K' : u'T';
    return text;
}

// Key events and focus checks need the active window. A failed QVERIFY by default returns from
// this helper only, so the calling callback still goes on.
void activate(QDialog& dialog) {
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

}  // namespace

// The conflict view on its own: what it shows, cell by cell as a screen reader reads it, and
// what each key and button answers, for one row and for the rows of a batch.
class TestConflictDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneRowIsReadCellByCell_data();
    void oneRowIsReadCellByCell();
    void keysAnswerForOneRow_data();
    void keysAnswerForOneRow();
    void batchDecidesTheSelectedRows_data();
    void batchDecidesTheSelectedRows();
};

// Both cases use the same author and differ only in the gone flag, so "(deleted)" must replace the
// stored values even though the row still carries "Salem".
void TestConflictDialog::oneRowIsReadCellByCell_data() {
    QTest::addColumn<bool>("gone");
    QTest::addColumn<QList<QStringList>>("cells");
    QTest::addColumn<bool>("keepOffered");
    const QStringList headers{QStringLiteral("Field"), QStringLiteral("When read"), QStringLiteral("Yours"),
                              QStringLiteral("Stored now")};
    QTest::newRow("changed") << false
                             << QList<QStringList>{headers,
                                                   {"City", "Cambridge", "Boston", "Salem"},
                                                   {"Address", "18 Harvard Yard", "empty", "18 Harvard Yard"}}
                             << true;
    QTest::newRow("deleted") << true
                             << QList<QStringList>{headers,
                                                   {"City", "Cambridge", "Boston", "(deleted)"},
                                                   {"Address", "18 Harvard Yard", "empty", "(deleted)"}}
                             << false;
}

void TestConflictDialog::oneRowIsReadCellByCell() {
    QFETCH(bool, gone);
    QFETCH(QList<QStringList>, cells);
    QFETCH(bool, keepOffered);
    QCoreApplication::setApplicationName(QStringLiteral("Quillbench"));
    ConflictRow row = changedAuthor();
    row.gone = gone;
    // Constructed and shown here without a resolving call, so the test can inspect it with no
    // responder and needs no answer.
    ConflictDialog dialog(kRefusal, {row}, QString());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Quillbench"));
    QCOMPARE(dialog.lblRefusal->text(), kRefusal);
    QCOMPARE(dialog.lblRefusal->textFormat(), Qt::PlainText);
    QCOMPARE(spokenCells(dialog.tblFields), cells);
    QCOMPARE(dialog.cmdKeepMine->isEnabled(), keepOffered);
    // The tooltip must be there exactly when Keep mine is disabled, and absent when it can be
    // used.
    QCOMPARE(dialog.cmdKeepMine->toolTip().isEmpty(), keepOffered);
    QVERIFY(dialog.cmdTakeTheirs->isEnabled());
    QVERIFY(dialog.cmdCancel->isDefault());
    QCOMPARE(dialog.lblFields->buddy(), dialog.tblFields);
    QCOMPARE(accessibilityProblems(dialog), QStringList());
    QCOMPARE(clippedCaptions({dialog.cmdKeepMine, dialog.cmdTakeTheirs, dialog.cmdCancel}), QStringList());
    QCOMPARE(tabOrder(dialog.tblFields),
             (QStringList{"tblFields", "cmdKeepMine", "cmdTakeTheirs", "cmdCancel"}));
    // Every value is seen whole.
    QCOMPARE(dialog.tblFields->horizontalScrollBar()->maximum(), 0);
    // No scrolling alone could also mean squeezed columns, so each must be at least as wide as its
    // header asks.
    for (int c = 0; c < dialog.tblFields->model()->columnCount(); ++c)
        QVERIFY(dialog.tblFields->columnWidth(c) >= dialog.tblFields->horizontalHeader()->sectionSizeHint(c));
}

void TestConflictDialog::keysAnswerForOneRow_data() {
    QTest::addColumn<bool>("gone");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("answer");  // "stays open" when the key does nothing
    QTest::newRow("Alt+K") << false << int(Qt::Key_K) << int(Qt::AltModifier) << QStringLiteral("K");
    QTest::newRow("Alt+T") << false << int(Qt::Key_T) << int(Qt::AltModifier) << QStringLiteral("T");
    QTest::newRow("Escape") << false << int(Qt::Key_Escape) << 0 << QStringLiteral("cancel");
    // The key is sent to the table, which has the focus, so it must get past the table to the
    // default button.
    QTest::newRow("Enter is Cancel") << false << int(Qt::Key_Return) << 0 << QStringLiteral("cancel");
    QTest::newRow("Alt+K, row deleted") << true << int(Qt::Key_K) << int(Qt::AltModifier)
                                        << QStringLiteral("stays open");
    QTest::newRow("Alt+T, row deleted") << true << int(Qt::Key_T) << int(Qt::AltModifier) << QStringLiteral("T");
}

void TestConflictDialog::keysAnswerForOneRow() {
    QFETCH(bool, gone);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, answer);
    bool open = false;
    DialogResponder responder([&](QDialog& dialog) {
        activate(dialog);
        // Proves that the dialog opens with the focus in the table, before any key is sent there.
        QCOMPARE(QApplication::focusWidget(), dialog.findChild<QTableView*>(QStringLiteral("tblFields")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // An access key presses its button as a click shows it, a moment later.
        open = !QTest::qWaitFor([&] { return !dialog.isVisible(); }, 500);
    });
    // The single decision is wrapped in a one-element list so that answerText() serves here too.
    // When the dialog stayed open, the returned value is ignored.
    const auto decided = resolveConflict(nullptr, kRefusal, gone ? deletedAuthor() : changedAuthor());
    QCOMPARE(open ? QStringLiteral("stays open") : answerText(decided ? std::optional(QList{*decided}) : std::nullopt),
             answer);
}

// Three authors of a batch, the middle one deleted; the steps a user takes, and the decisions
// they give, K for Keep mine and T for Take theirs in the authors' order.
void TestConflictDialog::batchDecidesTheSelectedRows_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("answer");
    // With everything selected, "keep" decides only the two rows that still exist; "take" then
    // settles the deleted one without altering them.
    QTest::newRow("keep all, then take the deleted") << QStringList{"keep", "take"} << QStringLiteral("KTK");
    QTest::newRow("take all") << QStringList{"take"} << QStringLiteral("TTT");
    QTest::newRow("take one, keep the rest, take the deleted")
        << QStringList{"select 3", "take", "keep", "take"} << QStringLiteral("KTT");
    QTest::newRow("a line selects its whole row")
        << QStringList{"select 1", "keep", "select 3", "keep", "take"} << QStringLiteral("KTK");
    QTest::newRow("cancel after a decision") << QStringList{"select 0", "take", "cancel"} << QStringLiteral("cancel");
}

void TestConflictDialog::batchDecidesTheSelectedRows() {
    QFETCH(QStringList, steps);
    QFETCH(QString, answer);
    QList<QStringList> spoken;
    DialogResponder responder([&](QDialog& shown) {
        auto& dialog = static_cast<ConflictDialog&>(shown);
        // Read before any step, so the Decision column still says "not decided".
        spoken = spokenCells(dialog.tblFields);
        for (const QString& step : steps) {
            if (step.startsWith(QStringLiteral("select "))) {
                const int line = step.mid(7).toInt();
                QTest::mouseClick(dialog.tblFields->viewport(), Qt::LeftButton, {},
                                  dialog.tblFields->visualRect(dialog.tblFields->model()->index(line, 1)).center());
                // The whole row of the line is selected, and only it.
                const int lines = line < 2 ? 2 : 1;
                QCOMPARE(dialog.tblFields->selectionModel()->selectedRows().size(), lines);
            } else {
                QPushButton* button = step == u"keep"   ? dialog.cmdKeepMine
                                      : step == u"take" ? dialog.cmdTakeTheirs
                                                        : dialog.cmdCancel;
                // A click on a disabled button would do nothing and the later steps would run from
                // the wrong state, so the failure names the step.
                QVERIFY2(button->isEnabled(), qPrintable(step));
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
    });
    const auto decided = resolveConflicts(nullptr, kRefusal, {changedAuthor(), deletedAuthor(), otherAuthor()},
                                          QStringLiteral("Author"));
    QCOMPARE(answerText(decided), answer);
    // value() yields an empty list if the callback never ran, so the comparison fails rather than
    // reading out of range.
    QCOMPARE(spoken.value(0), (QStringList{"Author", "Field", "When read", "Yours", "Stored now", "Decision"}));
    QCOMPARE(spoken.value(3), (QStringList{"Yellowhorse, Dana (389-67-2230)", "Zip", "85004", "85005", "(deleted)",
                                           "not decided"}));
    // One header line, two fields of the first author and one of each other: 1 + 2 + 1 + 1.
    QCOMPARE(spoken.size(), 5);
}

QTEST_MAIN(TestConflictDialog)
#include "tst_conflict_dialog.moc"

#include "platform/forms/list_view.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/tree_view.h"
#include "platform/sql/testing/connection_loss.h"
#include "platform/sql/testing/test_database.h"
#include "procedure_clients/tests/choose_percentage.h"
#include "procedure_clients/tithelist/frm_main.h"
#include "procedure_clients/treeroll/frm_main.h"

#include <QListWidget>
#include <QRadioButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace pubs;
using LossPoint = pubs::testing::ConnectionLoss::Point;

namespace {

// One of the procedure clients as the test drives it: its window made and loaded, the choice
// that runs a procedure, and what the window shows (the choice, then the rows).
struct Program {
    std::function<std::unique_ptr<QWidget>()> open;
    std::function<void(QWidget&)> choose;
    std::function<QStringList(QWidget&)> shown;
    int reportsAfterRows = 0;  // messages a successful choice shows
};

Program treerollProgram() {
    using treeroll::frmMain;
    return {[] {
                auto window = std::make_unique<frmMain>();
                window->load();
                return window;
            },
            [](QWidget& w) { static_cast<frmMain&>(w).optAuthorTitle->click(); },
            [](QWidget& w) {
                const auto& window = static_cast<frmMain&>(w);
                const forms::TreeView& tree = *window.treeResults;
                QStringList shown{window.optTitleAuthor->isChecked() ? QStringLiteral("Title Author")
                                                                      : QStringLiteral("Author Title")};
                for (int r = 0; r < tree.childCount(forms::TreeView::kNoNode); ++r)
                    shown.append(tree.text(tree.child(forms::TreeView::kNoNode, r)));
                return shown;
            },
            0};
}

Program tithelistProgram() {
    using tithelist::frmMain;
    return {[] {
                auto window = std::make_unique<frmMain>();
                window->load();
                window->show();
                tithelist::choosePercentage(*window, QStringLiteral("75"));
                return window;
            },
            [](QWidget& w) { tithelist::choosePercentage(static_cast<frmMain&>(w), QStringLiteral("40")); },
            [](QWidget& w) {
                const auto& window = static_cast<frmMain&>(w);
                QStringList shown{window.lstRoyalty->currentItem() ? window.lstRoyalty->currentItem()->text()
                                                                   : QString()};
                for (int i = 0; i < window.listWorks->count(); ++i)
                    shown.append(window.listWorks->text(i) + QStringLiteral(" | ") + window.listWorks->subItem(i, 1));
                return shown;
            },
            1};
}

}  // namespace

Q_DECLARE_METATYPE(Program)
Q_DECLARE_METATYPE(LossPoint)

// Treeroll and Tithelist after the server ended their session, on every engine: the choice that
// meets the loss says so and leaves the window as it was, the choice made before it chosen
// again; making the same choice again connects anew and shows its rows.
class TestProcedureClientsReconnect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lostConnectionLeavesTheRowsShown_data();
    void lostConnectionLeavesTheRowsShown();
};

void TestProcedureClientsReconnect::lostConnectionLeavesTheRowsShown_data() {
    QTest::addColumn<Program>("program");
    QTest::addColumn<LossPoint>("point");
    QTest::addColumn<QString>("statement");  // the procedure's call, for a loss as it is made
    QTest::newRow("Treeroll, between choices") << treerollProgram() << LossPoint::BetweenCommands << "";
    QTest::newRow("Treeroll, as the procedure is called")
        << treerollProgram() << LossPoint::InCommand << "GetAuthorTitleList";
    QTest::newRow("Tithelist, between choices") << tithelistProgram() << LossPoint::BetweenCommands << "";
    QTest::newRow("Tithelist, as the procedure is called")
        << tithelistProgram() << LossPoint::InCommand << "AuthorTitleByRoyalty";
}

void TestProcedureClientsReconnect::lostConnectionLeavesTheRowsShown() {
    QFETCH(Program, program);
    QFETCH(LossPoint, point);
    QFETCH(QString, statement);
    PUBS_TEST_DATABASE(db);
    testing::ConnectionLoss loss(*db, point);
    forms::MessageRecorder messages;
    const std::unique_ptr<QWidget> window = program.open();
    const QStringList before = program.shown(*window);
    const qsizetype shownBefore = messages.requests().size();
    loss.endSession(QRegularExpression(statement));

    program.choose(*window);
    QCOMPARE(loss.ended(), 1);
    QCOMPARE(messages.requests().size(), shownBefore + 1);
    const QString lost = messages.requests().last().text;
    QVERIFY2(lost.contains(QLatin1String("The connection to the server was lost. The next try connects anew.")),
             qPrintable(lost));
    QCOMPARE(program.shown(*window), before);

    program.choose(*window);
    QCOMPARE(messages.requests().size(), shownBefore + 1 + program.reportsAfterRows);
    const QStringList after = program.shown(*window);
    QVERIFY(after.first() != before.first());
    QVERIFY(after.size() > 1);
}

QTEST_MAIN(TestProcedureClientsReconnect)
#include "tst_procedure_clients_reconnect.moc"

// One Quillbench user of the kill test: saves authors through the program's window, one save
// after the other, and logs each (see platform/sql/testing/worker_process.h).
//
//   quillbench_worker --log FILE --first N --seed N
//
// Step n is one click on Update or Delete, picked at random: an author of the list edited in
// every box it writes, a new author 9nn-nn-nnnn added with New, or an author this test added
// deleted; by recordset or, with "Use Execute" ticked, by statement. Every value written
// carries n (see writtenBy() in tst_quillbench_kills.cpp). The step's detail is
// "<update|insert|delete> <au_id>".

#include "author_editor/frm_authors.h"
#include "platform/forms/list_view.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/window_worker.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

using namespace pubs;

namespace {

void fill(author_editor::frmAuthors& w, qint64 n) {
    w.txtFirstName->setText(QStringLiteral("F%1").arg(n));
    w.txtLastName->setText(QStringLiteral("L%1").arg(n));
    w.txtAddress->setText(QStringLiteral("A%1 Kill Street").arg(n));
    w.txtCity->setText(QStringLiteral("C%1").arg(n));
    w.txtPhone->setText(QStringLiteral("P%1").arg(n));
    w.chkContract->setChecked(n % 2);
}

// The authors this test added that the list still shows.
QStringList addedAuthors(const forms::ListView& list) {
    QStringList ids;
    for (int item = 0; item < list.count(); ++item)
        if (list.key(item).startsWith(u'9'))
            ids.append(list.key(item));
    return ids;
}

}  // namespace

int main(int argc, char* argv[]) {
    forms::prepareProgram();
    QApplication app(argc, argv);
    forms::initProgram(app, QStringLiteral("Quillbench"), forms::CommandLine::Ignored);
    const testing::WorkerCommandLine arguments(app);
    testing::WorkLog log(arguments.log());
    QRandomGenerator random(arguments.seed());

    forms::MessageRecorder messages;
    author_editor::frmAuthors w;
    if (!forms::startWorkerWindow(w, messages))
        return 1;
    for (qint64 n = arguments.first();; ++n) {
        if (w.chkExecute->isChecked() != bool(random.bounded(2)))
            forms::click(w.chkExecute);
        const QStringList added = addedAuthors(*w.penroll);
        const int kind = random.bounded(10);
        QString id;
        QPushButton* button = w.cmdUpdate;
        if (kind < 2 && !added.isEmpty()) {
            id = added[random.bounded(int(added.size()))];
            forms::clickItem(*w.penroll, w.penroll->find(id));
            button = w.cmdDelete;
            log.begin(n, {QStringLiteral("delete"), id});
        } else if (kind < 5) {
            id = QStringLiteral("9%1-%2-%3")
                     .arg(n / 1000000 % 100, 2, 10, QLatin1Char('0'))
                     .arg(n / 10000 % 100, 2, 10, QLatin1Char('0'))
                     .arg(n % 10000, 4, 10, QLatin1Char('0'));
            forms::click(w.cmdNew);
            w.txtId->setText(id);
            fill(w, n);
            log.begin(n, {QStringLiteral("insert"), id});
        } else {
            const int item = random.bounded(w.penroll->count());
            id = w.penroll->key(item);
            forms::clickItem(*w.penroll, item);
            fill(w, n);
            log.begin(n, {QStringLiteral("update"), id});
        }
        if (!forms::clickStep(button, n, messages, log))
            return 3;
    }
}

// One Sheafsend user of the kill test: edits authors in the program's window and sends them
// with Apply Changes, one batch after the other, and logs each (see
// platform/sql/testing/worker_process.h).
//
//   sheafsend_worker --log FILE --first N --seed N
//
// Step n is one click on Apply Changes after one to eight authors, picked at random, had their
// names, address and city edited in the details dialog to texts that carry n (see writtenBy()
// in tst_sheafsend_kills.cpp). The step's detail is the ids of the batch.

#include "batch_update/frm_details.h"
#include "batch_update/frm_main.h"
#include "platform/forms/list_view.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/window_worker.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

using namespace pubs;

int main(int argc, char* argv[]) {
    forms::prepareProgram();
    QApplication app(argc, argv);
    forms::initProgram(app, QStringLiteral("Sheafsend"), forms::CommandLine::Ignored);
    const testing::WorkerCommandLine arguments(app);
    testing::WorkLog log(arguments.log());
    QRandomGenerator random(arguments.seed());

    forms::MessageRecorder messages;
    batch_update::frmMain w;
    if (!forms::startWorkerWindow(w, messages))
        return 1;
    qint64 n = arguments.first();
    forms::DialogResponder details([&n](QDialog& dialog) {
        auto& d = static_cast<batch_update::frmDetails&>(dialog);
        d.txtFirstName->setText(QStringLiteral("F%1").arg(n));
        d.txtLastName->setText(QStringLiteral("L%1").arg(n));
        d.txtAddress->setText(QStringLiteral("A%1 Kill Street").arg(n));
        d.txtCity->setText(QStringLiteral("C%1").arg(n));
        forms::click(d.cmdOK);
    });
    for (;; ++n) {
        QStringList batch;
        for (int edits = 1 + random.bounded(8); edits > 0; --edits) {
            const int item = random.bounded(w.penroll->count());
            forms::doubleClickItem(*w.penroll, item);
            if (!batch.contains(w.penroll->key(item)))
                batch.append(w.penroll->key(item));
        }
        log.begin(n, batch);
        if (!forms::clickStep(w.cmdApply, n, messages, log))
            return 3;
    }
}

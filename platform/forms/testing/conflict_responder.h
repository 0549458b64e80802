#pragma once

#include "platform/forms/conflict_dialog.h"
#include "platform/forms/testing/dialog_responder.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTest>

#include <functional>
#include <utility>

namespace pubs::forms {

// What one conflict view showed: its first text and its table, line by line, each line's cells
// in the order of the columns as their headers name them.
struct ShownConflict {
    QString refusal;
    QStringList headers;
    QList<QStringList> lines;

    // The cells of the lines whose column `header` holds `text`.
    QList<QStringList> linesWith(const QString& header, const QString& text) const {
        QList<QStringList> found;
        const qsizetype column = headers.indexOf(header);
        for (const QStringList& line : lines)
            if (column >= 0 && line.value(column) == text)
                found.append(line);
        return found;
    }
};

enum class ConflictAnswer { KeepMine, TakeTheirs, Cancel };

// Answers the conflict views of a test, in place of the user, and keeps what each one showed.
// Each view takes the next queued action, or Cancel when none is queued; an action may first
// do what another user does while the view is up (`meanwhile`). Any other dialog is left open,
// so it ends as Rejected. Installed for its lifetime.
//
//   ConflictResponder conflicts;
//   conflicts.queue(ConflictAnswer::KeepMine, [&] { db->execute("update ..."); });
//   click(window.cmdUpdate);
//   QCOMPARE(conflicts.shown().size(), 2);   // refused again after the third change
class ConflictResponder {
public:
    ConflictResponder()
        : dialogs_([this](QDialog& dialog) {
              if (auto* conflict = qobject_cast<ConflictDialog*>(&dialog))
                  answer(*conflict);
          }) {}

    void queue(std::function<void(ConflictDialog&)> action) { queued_.append(std::move(action)); }
    void queue(ConflictAnswer answer, std::function<void()> meanwhile = {}) {
        queue([answer, meanwhile = std::move(meanwhile)](ConflictDialog& dialog) {
            if (meanwhile)
                meanwhile();
            QTest::mouseClick(answer == ConflictAnswer::KeepMine     ? dialog.cmdKeepMine
                              : answer == ConflictAnswer::TakeTheirs ? dialog.cmdTakeTheirs
                                                                     : dialog.cmdCancel,
                              Qt::LeftButton);
        });
    }

    // One answer for each of `answers`, as the tests' tables write them: "keep", "take",
    // "cancel", or "keep after a third change", before which `thirdChange` runs, as another
    // user's change while the view is up. `eachTime` runs first at every view.
    void queueAnswers(const QStringList& answers, const std::function<void()>& thirdChange,
                      const std::function<void()>& eachTime = {}) {
        for (const QString& answer : answers) {
            const bool third = answer == u"keep after a third change";
            queue(answer == u"take"     ? ConflictAnswer::TakeTheirs
                  : answer == u"cancel" ? ConflictAnswer::Cancel
                                        : ConflictAnswer::KeepMine,
                  [=] {
                      if (eachTime)
                          eachTime();
                      if (third)
                          thirdChange();
                  });
        }
    }

    const QList<ShownConflict>& shown() const { return shown_; }
    // The line of `field` in each view shown, in order.
    QList<QStringList> linesOf(const QString& field) const {
        QList<QStringList> lines;
        for (const ShownConflict& view : shown_)
            lines.append(view.linesWith(QStringLiteral("Field"), field).value(0));
        return lines;
    }

private:
    void answer(ConflictDialog& dialog) {
        const QAbstractItemModel& model = *dialog.tblFields->model();
        ShownConflict seen{dialog.lblRefusal->text(), {}, {}};
        for (int c = 0; c < model.columnCount(); ++c)
            seen.headers.append(model.headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < model.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model.columnCount(); ++c)
                cells.append(model.index(r, c).data().toString());
            seen.lines.append(cells);
        }
        shown_.append(seen);
        if (queued_.isEmpty())
            QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
        else
            queued_.takeFirst()(dialog);
    }

    QList<std::function<void(ConflictDialog&)>> queued_;
    QList<ShownConflict> shown_;
    DialogResponder dialogs_;
};

}  // namespace pubs::forms

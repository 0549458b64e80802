#include "publisher_browsers/inkbind/frm_main.h"

#include "contracts/rdo/rdo_engine.h"
#include "platform/forms/layout.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/twips.h"
#include "platform/sql/error.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

namespace pubs::publisher_browsers::inkbind {

namespace {

// The design-time settings of rdc; its caption in the user's language.
forms::RemoteDataControl::Settings publishersSettings() {
    return {QStringLiteral("pubs"),
            QStringLiteral("SELECT pub_id, pub_name, city, state, country FROM publishers"),
            QCoreApplication::translate("pubs::publisher_browsers::inkbind::FMain", "Publishers")};
}

QString remoteErrorReport(const sql::Error& error) {
    return remoteErrorText(rdo::engine().rdoErrors(), error.first());
}

}  // namespace

QString remoteErrorText(const rdo::rdoErrorList& errors, const sql::ErrorRecord& failure) {
    const auto line = [](qint32 number, const QString& description) {
        return QString::number(number) + QStringLiteral(": ") + description + QStringLiteral("\r\n");
    };
    QString text;
    for (const rdo::rdoError& error : errors)
        text += line(error.Number(), error.Description());
    return errors.Count() > 0 ? text : line(failure.number, failure.description);
}

FMain::FMain(QWidget* parent)
    : PublisherWindow(parent),
      txtID(new QLineEdit(centralWidget())),
      txtName(new QLineEdit(centralWidget())),
      txtCity(new QLineEdit(centralWidget())),
      txtState(new QLineEdit(centralWidget())),
      txtCountry(new QLineEdit(centralWidget())),
      rdc(new forms::RemoteDataControl(publishersSettings(), centralWidget())) {
    // The client area in twips, in tab order; the data control takes no focus. It is docked
    // at the bottom edge: it keeps the width of the window and its bottom. The name and the
    // city grow with the window; state and country keep to its right edge.
    const forms::Placement layout[] = {
        {lbl[0], "lbl(0)", 180, 180, 1095, 195},
        {txtID, "txtID", 180, 450, 1095, 375},
        {lbl[1], "lbl(1)", 180, 990, 1095, 195},
        {txtName, "txtName", 180, 1260, 2445, 375, forms::kGrowsRight},
        {lbl[2], "lbl(2)", 180, 1710, 1095, 195},
        {txtCity, "txtCity", 180, 1980, 2445, 375, forms::kGrowsRight},
        {lbl[3], "lbl(3)", 2790, 1710, 645, 195, forms::kFollowsRight},
        {txtState, "txtState", 2790, 1980, 645, 375, forms::kFollowsRight},
        {lbl[4], "lbl(4)", 3600, 1710, 1095, 195, forms::kFollowsRight},
        {txtCountry, "txtCountry", 3600, 1980, 1095, 375, forms::kFollowsRight},
        {rdc, "rdc", 0, 2520, 6165, 330, forms::kGrowsRight | forms::kFollowsBottom},
    };
    forms::layOutWindow(centralWidget(), 6165, 2850, layout, forms::WindowSizing::Sizable);
    forms::placeWindowTwips(this, 1650, 2610);

    // Each box with its column of rdc's rows.
    const std::pair<QLineEdit*, QString> bound[] = {
        {txtID, QStringLiteral("pub_id")}, {txtName, QStringLiteral("pub_name")},
        {txtCity, QStringLiteral("city")}, {txtState, QStringLiteral("state")},
        {txtCountry, QStringLiteral("country")}};
    for (std::size_t i = 0; i < std::size(bound); ++i) {
        forms::labelBox(lbl[i], bound[i].first);
        rdc->bind(bound[i].first, bound[i].second);
    }

    connect(mnuDataSave, &QAction::triggered, this, &FMain::mnuDataSaveClick);
    connect(mnuDataNew, &QAction::triggered, this, &FMain::mnuDataNewClick);
    connect(mnuDataDelete, &QAction::triggered, this, &FMain::mnuDataDeleteClick);
    connect(rdc, &forms::RemoteDataControl::Error, this, &FMain::rdcError);
    // Until rdc has its rows, and when it could not open them, there is nothing Save, New and
    // Delete could act on.
    const auto followRows = [this] {
        for (QAction* command : {mnuDataSave, mnuDataNew, mnuDataDelete})
            command->setEnabled(rdc->recordSource() != nullptr);
    };
    connect(rdc, &forms::DataControl::recordSourceChanged, this, followRows);
    followRows();
}

// Unload: what is pending is saved; a failed save is reported and the window still closes. The
// data control closes its rows when the window has closed.
void FMain::closeEvent(QCloseEvent* event) {
    attempt([&] { SavePublisher(); });
    event->accept();
}

void FMain::mnuDataSaveClick() {
    attempt([&] { SavePublisher(); }, remoteErrorReport);
}

void FMain::mnuDataNewClick() {
    attempt([&] { AddPublisher(); });
}

void FMain::mnuDataDeleteClick() {
    attempt([&] { DeletePublisher(); }, remoteErrorReport);
}

// The handler leaves CancelDisplay as it came; the event's own number and description stand in
// only for an empty error collection.
void FMain::rdcError(forms::RemoteDataControl::ErrorEvent& event) {
    const QString text = remoteErrorText(rdo::engine().rdoErrors(), {event.Number, event.Description});
    if (event.Number != sql::status::kCantLocateRow || !resolveConflict(text))
        forms::showMessage(this, text);
}

bool FMain::resolveConflict(const QString& report) {
    return rdc->resolveConflict(report);
}

void FMain::SavePublisher() {
    rdo::rdoResultset* publishers = rdc->Resultset();
    if (!publishers)
        return;
    switch (publishers->EditMode()) {
    case rdo::rdEditInProgress:
        rdc->saveRow();
        break;
    case rdo::rdEditAdd:
        publishers->Update();
        break;
    case rdo::rdEditNone:
        break;
    }
}

void FMain::AddPublisher() {
    if (rdo::rdoResultset* publishers = rdc->Resultset()) {
        publishers->AddNew();
        txtID->setFocus();
    }
}

void FMain::DeletePublisher() {
    if (rdo::rdoResultset* publishers = rdc->Resultset()) {
        publishers->Delete();
        publishers->MovePrevious();
        if (publishers->BOF())
            publishers->MoveFirst();
    }
}

}  // namespace pubs::publisher_browsers::inkbind

#include "code_combo_demo/frm_test_bound_combo.h"

#include "contracts/dao/automation/database_object.h"
#include "platform/com/com_error.h"
#include "platform/com/property_binding.h"
#include "platform/forms/layout.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/ole_types.h"
#include "platform/forms/standard_keys.h"
#include "platform/forms/stored_form.h"
#include "platform/sql/error.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace pubs::code_combo_demo {

namespace {

using forms::StoredControl;
using Kind = StoredControl::Kind;

forms::StoredForm readForm() {
    QFile file(QStringLiteral(":/code_combo_demo/frm_test_bound_combo.form"));
    if (!file.open(QIODevice::ReadOnly))
        throw forms::StoredFormError(
            0, QStringLiteral("the program holds no stored form of frmTestBoundCombo"));
    return forms::readStoredForm(file.readAll());
}

}  // namespace

frmTestBoundCombo::frmTestBoundCombo(QString programFolder, QWidget* parent)
    : QWidget(parent), programFolder_(std::move(programFolder)) {
    const forms::StoredForm form = readForm();
    setObjectName(form.name);
    setWindowTitle(form.translated(form.caption));
    forms::addStandardKeys(this);
    // Start-up position 3, where the system places new windows: the window is not moved.
    if (form.font)
        setFont(forms::toQFont(*form.font));

    // The window's geometry, in twips: the places and anchors of the form.
    QList<forms::Placement> layout;
    const auto place = [&](QWidget* control, const StoredControl& stored) {
        const forms::TwipsRect& at = stored.place;
        layout.append({control, stored.name, at.left, at.top, at.width, at.height, stored.anchors,
                       stored.autoSize ? forms::ControlSize::FitsCaption
                                       : forms::ControlSize::AtLeastPlace});
    };
    const auto label = [&](QStringView name) {
        const StoredControl& stored = form.control(name, Kind::Label);
        auto* control = new QLabel(form.translated(stored.caption), this);
        place(control, stored);
        return control;
    };
    const auto textBox = [&](QStringView name) {
        const StoredControl& stored = form.control(name, Kind::TextBox);
        auto* control = new QLineEdit(this);
        place(control, stored);
        control->setEnabled(stored.enabled);
        return control;
    };
    // The control library is loaded here, through the component runtime, by the ProgID the
    // form names; the control reads its saved properties before it is placed, so its size
    // follows the font it was saved with.
    const auto placed = [&](QStringView name) {
        const StoredControl& stored = form.control(name, Kind::Control);
        auto* site = new forms::ControlSite(stored.progId, this);
        site->setObjectName(stored.name);
        site->load(forms::propertyBagOf(stored).get());
        place(site->window(), stored);
        site->window()->setEnabled(stored.enabled);
        return site;
    };

    Label1 = label(u"Label1");
    Label2 = label(u"Label2");
    Label3 = label(u"Label3");
    Label4 = label(u"Label4");
    Label5 = label(u"Label5");
    Label6 = label(u"Label6");
    Label7 = label(u"Label7");
    Label8 = label(u"Label8");
    Label9 = label(u"Label9");
    txtSuspectId = textBox(u"txtSuspectId");
    txtLastName = textBox(u"txtLastName");
    txtFirstName = textBox(u"txtFirstName");
    txtMiddleName = textBox(u"txtMiddleName");
    txtAlias = textBox(u"txtAlias");
    usrEyeBound = placed(u"usrEyeBound");
    usrHairBound = placed(u"usrHairBound");
    usrReligionBound = placed(u"usrReligionBound");
    usrMarStatBound = placed(u"usrMarStatBound");
    {
        const StoredControl& stored = form.control(u"dtaSuspects", Kind::Data);
        dtaSuspects = new forms::DaoDataControl({.DatabaseName = stored.databaseName,
                                                 .Connect = stored.connect,
                                                 .RecordSource = stored.recordSource,
                                                 .Caption = form.translated(stored.caption),
                                                 .Exclusive = stored.exclusive,
                                                 .ReadOnly = stored.readOnly},
                                                this);
        place(dtaSuspects, stored);
    }
    forms::layOutWindow(this, form.clientWidth, form.clientHeight, layout,
                        forms::WindowSizing::Sizable);

    // Each label names its box for screen readers; Tab follows the tab indexes of the form. A
    // placed control's window moves in the chain together with the inner box it hands the
    // focus to.
    QList<std::pair<int, QWidget*>> tabOrder;
    for (const StoredControl& stored : form.controls) {
        auto* control = findChild<QWidget*>(stored.name, Qt::FindDirectChildrenOnly);
        if (!control)
            continue;
        if (!stored.buddy.isEmpty())
            forms::labelBox(static_cast<QLabel*>(control), made(stored, stored.buddy));
        if (stored.tabIndex && control->focusPolicy() != Qt::NoFocus)
            tabOrder.append({*stored.tabIndex, control});
        if (!stored.dataSource.isEmpty())
            bind(stored, qobject_cast<forms::DaoDataControl*>(made(stored, stored.dataSource)));
    }
    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

frmTestBoundCombo::~frmTestBoundCombo() = default;

// The control of that name that the window made for its form; a control of the form that names
// another the window did not make is a fault of the form.
QWidget* frmTestBoundCombo::made(const StoredControl& stored, const QString& name) const {
    auto* control = findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    if (!control)
        throw forms::StoredFormError(
            stored.line,
            QStringLiteral("%1 names %2, which the window lacks").arg(stored.name, name));
    return control;
}

// A text box shows its field; a placed control's property named in the form does, through a
// binding that goes with the control.
void frmTestBoundCombo::bind(const StoredControl& stored, forms::DaoDataControl* source) {
    if (!source)
        throw forms::StoredFormError(stored.line,
                                     QStringLiteral("%1 is bound to %2, which is no data control")
                                         .arg(stored.name, stored.dataSource));
    if (stored.kind == Kind::TextBox) {
        source->bind(findChild<QLineEdit*>(stored.name, Qt::FindDirectChildrenOnly),
                     stored.dataField);
    } else if (stored.kind == Kind::Control) {
        auto* site = findChild<forms::ControlSite*>(stored.name, Qt::FindDirectChildrenOnly);
        source->bind(new com::PropertyBinding(com::ComPtr<com::IDispatch>(site->object()),
                                              stored.dataProperty, site),
                     stored.dataField);
    }
}

void frmTestBoundCombo::Form_Load() {
    const QString file = QDir(programFolder_).filePath(QStringLiteral("CodeValues.mdb"));
    dtaSuspects->SetDatabaseName(file);
    try {
        dtaSuspects->Refresh();
    } catch (const sql::Error& error) {
        forms::showMessage(
            this,
            tr("The suspects cannot be shown from %1:\n%2\n\nCodepickdemo reads CodeValues.mdb "
               "from its own folder. \"pubs-admin create-codevalues %1\" writes the sample "
               "file there (with --replace, in place of the file that is there).")
                .arg(file, error.text()),
            forms::Buttons::Ok, forms::Icon::Warning);
        return;
    }
    const dao::Database database = dtaSuspects->Database();
    if (!database.Updatable())
        forms::showMessage(
            this,
            tr("%1 is open for reading only: %2. The suspects can be browsed but not "
               "changed.")
                .arg(file, database.readOnlyReason()),
            forms::Buttons::Ok, forms::Icon::Information);
    else if (!dtaSuspects->readOnlyReason().isEmpty())
        forms::showMessage(this,
                           tr("%1: %2 The suspects can be browsed but not changed.")
                               .arg(file, dtaSuspects->readOnlyReason()),
                           forms::Buttons::Ok, forms::Icon::Information);

    // One database object for the four combos, which read their lists through it. A list that
    // cannot be read is reported; the other combos go on.
    const com::VariantValue object(dao::automation::wrapDatabase(database));
    QStringList failures;
    for (forms::ControlSite* combo :
         {usrEyeBound, usrHairBound, usrReligionBound, usrMarStatBound}) {
        try {
            com::invoke(combo->object(), u"objDatabase", com::InvokeKind::PropertyPutRef, {object});
        } catch (const com::ComError& error) {
            QString list = combo->window()->accessibleName();
            if (list.endsWith(u':'))
                list.chop(1);
            failures.append(tr("The %1 list cannot be read: %2").arg(list, error.description()));
        }
    }
    if (!failures.isEmpty())
        forms::showMessage(this, QStringLiteral("%1\n\n%2").arg(file, failures.join(u'\n')),
                           forms::Buttons::Ok, forms::Icon::Warning);
}

}  // namespace pubs::code_combo_demo

#include "code_combo_demo/frm_test_bound_combo.h"

#include "platform/forms/layout.h"
#include "platform/forms/ole_types.h"
#include "platform/forms/stored_form.h"
#include "platform/forms/twips.h"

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
        throw forms::StoredFormError(0, QStringLiteral("the program holds no stored form of frmTestBoundCombo"));
    return forms::readStoredForm(file.readAll());
}

void place(QWidget* control, const StoredControl& stored) {
    control->setObjectName(stored.name);
    forms::placeTwips(control, stored.place.left, stored.place.top, stored.place.width, stored.place.height);
}

}  // namespace

frmTestBoundCombo::frmTestBoundCombo(QString programFolder, QWidget* parent)
    : QWidget(parent), programFolder_(std::move(programFolder)) {
    const forms::StoredForm form = readForm();
    setObjectName(form.name);
    setWindowTitle(form.caption);
    if (form.font)
        setFont(forms::toQFont(*form.font));
    forms::setClientSizeTwips(this, form.clientWidth, form.clientHeight);

    const auto label = [&](QStringView name) {
        const StoredControl& stored = form.control(name, Kind::Label);
        auto* control = new QLabel(stored.caption, this);
        place(control, stored);
        if (stored.autoSize)
            control->resize(control->sizeHint());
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

    // Each label names its box for screen readers; Tab follows the tab indexes of the form. A
    // placed control's window moves in the chain together with the inner box it hands the
    // focus to.
    QList<std::pair<int, QWidget*>> tabOrder;
    for (const StoredControl& stored : form.controls) {
        auto* control = findChild<QWidget*>(stored.name, Qt::FindDirectChildrenOnly);
        if (!control)
            continue;
        if (!stored.buddy.isEmpty())
            forms::labelBox(static_cast<QLabel*>(control), findChild<QWidget*>(stored.buddy, Qt::FindDirectChildrenOnly));
        if (stored.tabIndex && control->focusPolicy() != Qt::NoFocus)
            tabOrder.append({*stored.tabIndex, control});
    }
    std::sort(tabOrder.begin(), tabOrder.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

frmTestBoundCombo::~frmTestBoundCombo() = default;

void frmTestBoundCombo::Form_Load() {
}

}  // namespace pubs::code_combo_demo

/*
 * Carries field values into and out of two kinds of control behind one interface: a line edit
 * handled directly and a property reached through a com::PropertyBinding. The text box keeps its
 * own changed mark, while the property kind leaves the mark to its binding. Both hold their target
 * through a QPointer, so a call that reaches for it tests for null first and does nothing, or
 * gives an empty text, once the target has gone.
 */
#include "platform/forms/bound_control.h"

#include "platform/com/com_error.h"
#include "platform/com/property_binding.h"
#include "platform/forms/control_site.h"
#include "platform/sql/error.h"

#include <QLineEdit>
#include <QScopedValueRollback>

namespace pubs::forms {

QString BoundControl::caption() const {
    const QWidget* shown = widget();
    QString name = shown ? shown->accessibleName() : QString();
    if (name.endsWith(u':'))
        name.chop(1);
    // "City:" gives "City"; a name that is only a colon becomes empty and falls back to the field.
    return name.isEmpty() ? dataField_ : name;
}

BoundTextBox::BoundTextBox(QLineEdit* box, QString dataField, QObject* parent)
    : BoundControl(std::move(dataField), parent), box_(box) {
    // textChanged comes for changes made from code too: the window's own count as edits, as
    // the data control's do not.
    connect(box, &QLineEdit::textChanged, this, [this] {
        // setText() emits textChanged before it returns, so this flag is what tells setValue()'s
        // own write from an edit.
        if (writing_)
            return;
        changed_ = true;
        Q_EMIT changed();
    });
}

QVariant BoundTextBox::value() const {
    return box_ ? box_->text() : QString();
}

void BoundTextBox::setValue(const QVariant& value) {
    changed_ = false;
    if (!box_)
        return;
    const QScopedValueRollback writing(writing_, true);
    box_->setText(value.isNull() ? QString() : value.toString());
}

void BoundTextBox::setEditable(bool editable) {
    if (box_)
        box_->setReadOnly(!editable);
}

const QWidget* BoundTextBox::widget() const {
    return box_;
}

namespace {

// The hosted control's failure, in the data layer's one error type.
template <class Call>
decltype(auto) controlCall(Call&& call) {
    try {
        return call();
    } catch (const com::ComError& error) {
        // Status, description and source are carried over, so callers need to catch sql::Error
        // only.
        throw sql::Error::layer(error.status(), error.description(), error.source());
    }
}

}  // namespace

BoundProperty::BoundProperty(com::PropertyBinding* binding, QString dataField, QObject* parent)
    : BoundControl(std::move(dataField), parent), binding_(binding) {
    connect(binding, &com::PropertyBinding::changed, this, &BoundControl::changed);
}

QVariant BoundProperty::value() const {
    return binding_ ? controlCall([&] { return binding_->value(); }) : QVariant(QString());
}

void BoundProperty::setValue(const QVariant& value) {
    if (binding_)
        controlCall([&] { binding_->setValue(value); });
}

bool BoundProperty::isChanged() const {
    return binding_ && binding_->isChanged();
}

void BoundProperty::clearChanged() {
    if (binding_)
        binding_->clearChanged();
}

void BoundProperty::setEditable(bool editable) {
    if (binding_)
        binding_->setEditable(editable);
}

const QWidget* BoundProperty::widget() const {
    // The name comes from the binding's parent; a binding that is no child of a ControlSite yields
    // no widget, and caption() then gives the data field.
    const auto* site = binding_ ? qobject_cast<const ControlSite*>(binding_->parent()) : nullptr;
    return site ? site->window() : nullptr;
}

}  // namespace pubs::forms

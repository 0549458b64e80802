#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QLineEdit;
class QWidget;

namespace pubs::com {
class PropertyBinding;
}

namespace pubs::forms {

// One control bound to a field of the current row of a data control (see data_control.h): the
// data control writes the field into it with setValue() whenever it moves to a row, learns from
// changed() that the user changed it, and reads it back with value() when it writes the row.
// The suite brings two kinds, a text box (BoundTextBox) and a placed control's bindable property
// (BoundProperty); another kind of control derives its own. Failures throw sql::Error.
class BoundControl : public QObject {
    Q_OBJECT

public:
    // `dataField` names the field of the data control's rows that the control shows.
    explicit BoundControl(QString dataField, QObject* parent = nullptr)
        : QObject(parent), dataField_(std::move(dataField)) {}

    const QString& dataField() const { return dataField_; }
    // How the window names the control to its user: its label's caption, which is the
    // control's accessible name, without a closing colon; the data field without one.
    QString caption() const;

    virtual QVariant value() const = 0;
    // Shows the field's value, NULL as an empty text. This is no change of the user's: it
    // raises no changed() and clears the changed mark.
    virtual void setValue(const QVariant& value) = 0;
    // Changed since the data control last wrote or read it.
    virtual bool isChanged() const = 0;
    virtual void clearChanged() = 0;
    // Whether the user may change the control: not while there is no row it could be written to.
    virtual void setEditable(bool editable) = 0;

protected:
    // The widget the user sees, for its name; null when it has gone.
    virtual const QWidget* widget() const = 0;

Q_SIGNALS:
    // The control was changed by anyone but the data control: the user, or the window's code.
    void changed();

private:
    QString dataField_;
};

// A text box bound to a field: it shows the value as text and gives its text back, an empty
// text as an empty text. While not editable it is read-only; a box the window disables stays
// disabled, showing the field without taking the focus.
class BoundTextBox final : public BoundControl {
    Q_OBJECT

public:
    BoundTextBox(QLineEdit* box, QString dataField, QObject* parent = nullptr);

    QVariant value() const override;
    void setValue(const QVariant& value) override;
    bool isChanged() const override { return changed_; }
    void clearChanged() override { changed_ = false; }
    void setEditable(bool editable) override;

protected:
    const QWidget* widget() const override;

private:
    QPointer<QLineEdit> box_;  // the window may destroy its box before the data control
    bool changed_ = false;
    bool writing_ = false;
};

// A placed control's property bound to a field, through the control hosting's
// com::PropertyBinding, which the window keeps, made a child of the control's site (whose name
// is the control's); the control's own failures come as sql::Error with the control's status
// code, description and source.
class BoundProperty final : public BoundControl {
    Q_OBJECT

public:
    BoundProperty(com::PropertyBinding* binding, QString dataField, QObject* parent = nullptr);

    QVariant value() const override;
    void setValue(const QVariant& value) override;
    bool isChanged() const override;
    void clearChanged() override;
    void setEditable(bool editable) override;

protected:
    const QWidget* widget() const override;

private:
    QPointer<com::PropertyBinding> binding_;
};

}  // namespace pubs::forms

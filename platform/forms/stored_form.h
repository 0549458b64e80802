#pragma once

#include "platform/com/font_object.h"
#include "platform/com/property_bag.h"
#include "platform/forms/layout.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <variant>

namespace pubs::forms {

// A window kept as a stored form: its settings, its controls with their places in twips, the
// data controls and the fields their controls are bound to, and the saved properties of each
// placed control, which the window hands to that control's property bag when it creates it.
//
// The file is text in UTF-8, one setting a line; a line starting with '#' is a comment. The
// first section is the form's; each further one starts with the control's kind and name:
//
//   form frmTestBoundCombo
//   caption = "Test Bound Control"
//   clientsize = 6930, 2820
//   startupposition = 3
//   font = font("MS Sans Serif", 8.25, 400, 0)
//
//   label Label6
//   caption = "Eye Color:"
//   place = 3120, 120, 720, 195          # left, top, width, height
//   autosize = true
//   buddy = usrEyeBound
//
//   control usrEyeBound Codepick.ctlBoundCombo
//   place = 4320, 120, 1455, 315
//   anchors = 0.5, 0, 1, 0               # left, top, right, bottom: how the edges follow
//   tabindex = 14
//   datasource = dtaSuspects
//   datafield = "EyeColor"
//   dataproperty = Text
//   property strcodetype = "EYECOLOR"
//   property font = font("MS Sans Serif", 8.25, 400, 0)
//
// A control's anchors are the shares of the window's growth by which its edges move, each from
// 0 to 1 (see forms::Anchors); without them it stays where it is.
//
// A font is written font(NAME, POINTS, WEIGHT, CHARSET), followed by any of italic, underline and
// strikethrough.
//
// Kinds are form, label, textbox, data (a data control) and control (a placed control named by
// its ProgID). Texts are in double quotes, with \" and \\ as the only escapes. The reader is
// strict: an unknown kind or setting, a setting that does not belong to its kind, a value of the
// wrong shape, a setting or property given twice, two controls of one name or one tab index, a
// binding to something that is no data control of the form: each is refused with its line.
struct TwipsRect {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

// A saved property's value as the form holds it.
using StoredValue = std::variant<std::int32_t, double, bool, QString, com::FontDescription>;

struct StoredControl {
    enum class Kind { Label, TextBox, Data, Control };

    Kind kind = Kind::Label;
    QString name;
    QString progId;  // a placed control's class
    int line = 0;    // where its section starts
    TwipsRect place;
    Anchors anchors;
    QString caption;
    std::optional<int> tabIndex;
    bool enabled = true;
    bool autoSize = false;  // a label as wide and high as its caption
    QString buddy;          // the control a label names
    // A bound control: the data control, the field, and for a placed control its property
    // that holds the field's value.
    QString dataSource, dataField, dataProperty;
    // A data control's settings.
    QString connect, databaseName, recordSource;
    bool exclusive = false;
    bool readOnly = false;
    // A placed control's saved properties, in the order of the file.
    QList<std::pair<QString, StoredValue>> properties;
};

struct StoredForm {
    QString name;
    QString caption;
    int clientWidth = 0, clientHeight = 0;
    // Where the window first stands: 0 where its place says, 1 centred on its owner, 2 centred
    // on the screen, 3 where the system puts new windows.
    int startUpPosition = 3;
    std::optional<com::FontDescription> font;
    QList<StoredControl> controls;

    // The control of that name and kind; throws StoredFormError when the form lacks it.
    const StoredControl& control(QStringView name, StoredControl::Kind kind) const;
    // A caption of the form in the user's language: translated in the context of the form's
    // name, as the build hands the captions to lupdate (pubs_stored_form_texts).
    QString translated(const QString& caption) const;
};

class StoredFormError : public std::exception {
public:
    // `line` is 0 for a fault of the whole file.
    StoredFormError(int line, QString message);

    int line() const { return line_; }
    // "line 12: ..." when the fault has a line.
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    int line_;
    QString message_;
    QByteArray what_;
};

// Reads a stored form from its text; throws StoredFormError. Pure: it reads nothing but `text`.
StoredForm readStoredForm(QByteArrayView text);

// The saved properties of `control` as a property bag for the control to load; a font becomes a
// font object.
com::ComPtr<com::PropertyBag> propertyBagOf(const StoredControl& control);

}  // namespace pubs::forms

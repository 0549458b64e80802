#pragma once

#include <QLineEdit>
#include <QList>
#include <QString>

namespace pubs::forms {

// A text box that takes its text through an input mask, as the programs' masked edit box does.
// In a mask '#' is a place for one digit and every other character a literal that stands in
// the text as it is; "\" makes the character after it a literal. The user types only digits
// into the places and skips to the next literal by typing it; a sign, a letter or a blank
// cannot be typed. Places not filled show the prompt character on screen and a blank in
// maskedText():
//
//   MaskedEdit amount;
//   amount.setMask(QStringLiteral("###.##"));   // shows ___.__
//   // the user types 1, 2, '.', 5                 shows 12_.5_
//   amount.maskedText();                          // "12 .5 "
//
// A screen reader reads the box as it looks: "12 .5 " when partly typed, and nothing at all
// while no place is filled (the literals alone are not an entry).
class MaskedEdit : public QLineEdit {
    Q_OBJECT

public:
    static constexpr char16_t kPromptChar = u'_';

    explicit MaskedEdit(QWidget* parent = nullptr);

    void setMask(const QString& mask);
    QString mask() const { return mask_; }
    // The text in full: one character per character of the mask, literals in place and every
    // place left empty a blank.
    QString maskedText() const;

private:
    friend class MaskedEditAccessible;  // reads the cursor's rectangle and what is spoken

    // What the box says to a screen reader: maskedText(), or empty while no place is filled.
    QString spokenText() const;

    QString mask_;
    QList<bool> places_;  // per character of the text: a place (true) or a literal
};

}  // namespace pubs::forms

#include "platform/forms/masked_edit.h"

namespace pubs::forms {

MaskedEdit::MaskedEdit(QWidget* parent) : QLineEdit(parent) {}

void MaskedEdit::setMask(const QString& mask) {
    // Qt's input mask: '0' is a digit place that may stay empty, an escaped character a
    // literal (escaping every literal spares knowing which characters Qt reserves).
    QString qtMask;
    QList<bool> places;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask[i] == u'#') {
            qtMask += u'0';
            places.append(true);
            continue;
        }
        if (mask[i] == u'\\' && i + 1 < mask.size())
            ++i;
        qtMask += u'\\';
        qtMask += mask[i];
        places.append(false);
    }
    mask_ = mask;
    places_ = places;
    setInputMask(qtMask + u';' + QChar(kPromptChar));
}

QString MaskedEdit::maskedText() const {
    QString text = displayText();
    for (qsizetype i = 0; i < text.size() && i < places_.size(); ++i)
        if (places_[i] && text[i] == kPromptChar)
            text[i] = u' ';
    return text;
}

}  // namespace pubs::forms

#pragma once

#include <QToolBar>

class QAction;
class QToolButton;

namespace pubs::forms {

// A tool bar whose buttons are added by key and caption. A click of any button raises one
// event, buttonClick, carrying that button's key; the window compares keys to know which.
//
//   tb->addButton(QStringLiteral("Next"), QStringLiteral("Next"));
//   connect(tb, &ToolBar::buttonClick, this, &FMain::tbButtonClick);
//
// Buttons show their caption as text and name themselves by it for screen readers.
class ToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit ToolBar(QWidget* parent = nullptr);

    // Appends a button; its action may be given a shortcut, which clicks it too.
    QAction* addButton(const QString& key, const QString& caption);
    // The button of `key`, or null.
    QToolButton* button(const QString& key) const;

Q_SIGNALS:
    void buttonClick(const QString& key);
};

}  // namespace pubs::forms

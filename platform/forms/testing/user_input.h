#pragma once

#include "platform/forms/list_view.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

// What a user does to the suite's windows, for tests: clicks and typing reach the controls as
// mouse and key events, as they would from the window system.
namespace pubs::forms {

inline void click(QAbstractButton* button) {
    // A check box takes clicks on its box and caption only: aim at the box.
    const QPoint at = qobject_cast<QCheckBox*>(button)
                          ? QPoint(button->height() / 2, button->height() / 2)
                          : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

// Replaces the box's text key by key. Each character comes as a key event carrying it, as an
// input method delivers letters without a key of their own (é, ñ).
inline void retype(QLineEdit* box, const QString& text) {
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Where the item stands in the list's viewport, scrolled into view.
inline QPoint itemCentre(ListView& list, int item) {
    QCoreApplication::processEvents();  // the list announces appended rows from a posted call
    const QModelIndex index = list.model()->index(item, 0);
    list.scrollTo(index);
    return list.visualRect(index).center();
}

inline void clickItem(ListView& list, int item) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, itemCentre(list, item));
}

// A double click comes after the first click has selected the item, as with a real mouse.
inline void doubleClickItem(ListView& list, int item) {
    const QPoint at = itemCentre(list, item);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

// A click on a column's header, scrolled into view.
inline void clickHeader(ListView& list, int column) {
    QHeaderView* header = list.header();
    QCoreApplication::processEvents();
    list.scrollTo(list.model()->index(0, column));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
}

}  // namespace pubs::forms

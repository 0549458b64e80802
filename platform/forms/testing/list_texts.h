#pragma once

#include "platform/forms/list_view.h"

#include <QList>
#include <QStringList>

#include <algorithm>

// What a list view shows, for tests that compare it with what the database holds.
namespace pubs::forms {

// An item as the list shows it: its key, its text, then sub-items 1 to the last column.
inline QStringList itemTexts(const ListView& list, int item) {
    QStringList texts{list.key(item), list.text(item)};
    for (int column = 1; column < list.columnCount(); ++column)
        texts.append(list.subItem(item, column));
    return texts;
}

// Every item as itemTexts() gives it, in the order of their keys.
inline QList<QStringList> itemsByKey(const ListView& list) {
    QList<QStringList> items;
    for (int item = 0; item < list.count(); ++item)
        items.append(itemTexts(list, item));
    std::sort(items.begin(), items.end(),
              [](const QStringList& a, const QStringList& b) { return a.first() < b.first(); });
    return items;
}

}  // namespace pubs::forms

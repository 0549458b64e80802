#pragma once

#include "platform/forms/key_not_unique_error.h"

#include <QString>
#include <QHeaderView>
#include <QSet>
#include <QTableView>

#include <initializer_list>
#include <string_view>
#include <vector>

namespace pubs::forms {

namespace detail {
class ListModel;
}

// How a column aligns its texts; money and other numbers stand to the right.
enum ListColumnAlignment { lvwColumnLeft = 0, lvwColumnRight = 1, lvwColumnCenter = 2 };

// The report view of the suite's list views: columns with headers and widths in twips, items
// with a text, sub-items and an optional key that is unique in the list.
//
// Items are addressed by their row, counted from 0; a row stays valid until an item is removed
// or the list cleared. A row or sub-item index that does not exist throws std::out_of_range.
//
//   list->addColumn("Name", 2000);                 // column 0 shows the item's text
//   list->addColumn("City", 1440);                 // column 1 shows sub-item 1
//   const int row = list->add("172-32-1176", "White, Johnson");
//   list->setSubItem(row, 1, "Menlo Park");
//   list->find("172-32-1176");                     // == row
//
// Filling is cheap enough for a million items: texts are stored compactly and the rows reach
// the view in batches (see detail::ListModel).
//
// itemClicked is raised when the user selects an item: a mouse press on an item (the selected
// one too) or a key that moves the selection; where a window connects it, Space on the selected
// item too. Selecting from code raises nothing. The user
// cannot take the selection away (a click on blank space or a Ctrl+click on the selected item
// keeps it), so the item a window shows as current stays the selected one. itemDoubleClicked is
// raised by a double click on an item and, where a window connects it, by Enter on the selected
// item; a list whose window does not leaves Enter to the window (a dialog's default button).
// A cell whose text does not fit its column shows it whole in its tip.
//
// Columns start at their width in twips and widen, never narrow, to show their texts whole:
// to the header's text, and to the texts of the items as they come (the first 1000 of a fill,
// as Qt measures for a column fitted to its contents) and as they change. The user may make a
// column narrower; a double click on a column's divider fits it to its contents again. The
// last column takes what room is left.
class ListView : public QTableView {
    Q_OBJECT

public:
    explicit ListView(QWidget* parent = nullptr);

    // The column headers.
    QHeaderView* header() const { return horizontalHeader(); }

    // A column is never narrower than its header text, so no header is clipped.
    void addColumn(const QString& header, int widthTwips,
                   ListColumnAlignment alignment = lvwColumnLeft);
    int columnCount() const;
    QString columnHeader(int column) const;
    int columnWidthTwips(int column) const;

    // Appends an item and returns its row. A key may be empty; a non-empty key that another
    // item has throws KeyNotUniqueError and adds nothing (during a ListFill: see there).
    int add(const QString& key, const QString& text);
    // The same with sub-items 1, 2, ... set at once, for fills of many items.
    int add(const QString& key, const QString& text, std::initializer_list<QString> subItems);
    // The same with every text given as UTF-8, for fills that read UTF-8 from the engine; the
    // item is the one add() makes of the texts decoded (invalid bytes as replacement characters).
    int addUtf8(std::string_view key, std::string_view text,
                std::initializer_list<std::string_view> subItems);
    // The same with the item's text given in parts, joined: {lastName, ", ", firstName}.
    int addUtf8(std::string_view key, std::initializer_list<std::string_view> textParts,
                std::initializer_list<std::string_view> subItems);
    QString text(int item) const;
    void setText(int item, const QString& text);
    // Sub-items are numbered from 1 up to columnCount() - 1.
    QString subItem(int item, int index) const;
    void setSubItem(int item, int index, const QString& text);
    QString key(int item) const;
    // Refused like add() when another item has the key.
    void setKey(int item, const QString& key);
    // The row of the item with this key, or -1.
    int find(const QString& key) const;
    // When the removed item was selected, the item after it (or else before it) is selected.
    void remove(int item);
    // Removes every item; the columns stay.
    void clear();
    int count() const;

    // A click on a column's header sorts the items by that column's texts, a second click the
    // other way (see detail::ListModel::sort); rows are numbered anew in the order shown, and
    // the selection stays with its item. Items added or changed afterwards stand where they
    // are, and the header no longer shows the list as sorted.
    void sortByHeaderClicks();

    // Wide enough for a last column of money or numbers whole: where the last column stands
    // right, the columns before it give way to it, down to their headers' width.
    QSize minimumSizeHint() const override;

    // The selected row, or -1 when none is.
    int selectedItem() const;
    // Selects the row and scrolls it into view; -1 clears the selection. Raises no itemClicked.
    void setSelectedItem(int item);

Q_SIGNALS:
    void itemClicked(int item);
    void itemDoubleClicked(int item);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    friend class ListFill;

    void flushRows();
    // Widens the columns that the texts of these rows do not fit.
    void fitColumns(int firstRow, int lastRow);
    void widenColumns();
    bool keepsLastColumnWhole() const;
    void sortByColumn(int column);
    void forgetSort();
    void checkSubItem(int index) const;
    void reportSelectionChange(int before);

    detail::ListModel* model_ = nullptr;
    QString defaultAccessibleName_;
    bool geometriesDeferred_ = false;  // columns came before the list was first shown
    std::vector<int> wanted_;          // per column, the width its widest text measured wants
    QSet<int> userSized_;              // columns the user gave a width
    bool sizingColumns_ = false;       // the list sizes its columns itself
    int sortedBy_ = -1;                // the column of the last sort while its order stands
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

// A fill of many items, for lists of a million and more: while it is open, add() and addUtf8()
// leave the keys of the items they append unchecked, and finish() checks them all in one pass.
// A key two items share throws KeyNotUniqueError from finish() and takes every item of the fill
// out again, so the list is as it was before the fill; a fill that is never finished (an
// exception left its scope) takes its items out as well. While a fill is open, find(), remove(),
// setKey() and another fill of the list throw std::logic_error.
//
//   forms::ListFill fill(*list);
//   while (more())
//       list->addUtf8(key, text, {address, city});
//   fill.finish();
class ListFill {
public:
    explicit ListFill(ListView& list);
    ~ListFill();
    ListFill(const ListFill&) = delete;
    ListFill& operator=(const ListFill&) = delete;

    void finish();

private:
    ListView& list_;
    bool open_ = true;
};

}  // namespace pubs::forms

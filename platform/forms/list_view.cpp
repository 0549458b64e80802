#include "platform/forms/list_view.h"

#include "platform/forms/detail/list_delegate.h"
#include "platform/forms/detail/list_header.h"

#include <QScrollBar>

#include "platform/forms/detail/list_model.h"
#include "platform/forms/item_views.h"
#include "platform/forms/twips.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace pubs::forms {

namespace {

constexpr int kKeyField = 0;
constexpr int kTextField = 1;

// Texts are laid out glyph by glyph, without the font's kerning and ligatures where the script
// needs no shaping, as a report list draws them: it spares the shaper a pass over every cell
// painted. Only the strategy is set, so the font itself still follows the application's.
QFont unshapedFont() {
    QFont font;
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// The table makes its headers in its constructor, and they measure their font at once, before
// the list can set its own: made under a stand-in parent with the list's font, they measure the
// font the list draws in, and a start loads one font engine instead of two. The list moves to
// its real parent at the start of its constructor's body, which deletes the stand-in.
QWidget* standInParent() {
    auto* standIn = new QWidget;
    standIn->setFont(unshapedFont());
    return standIn;
}

}  // namespace

// A table view, not a tree view: a tree view keeps a record of every row it lays out (40 bytes
// each, a million rows or not), where a table's fixed-height rows cost their header a few bytes.
ListView::ListView(QWidget* parent) : QTableView(standInParent()) {
    std::unique_ptr<QWidget> standIn(parentWidget());
    setParent(parent);
    setFont(unshapedFont());
    setHorizontalHeader(new detail::ListHeader(Qt::Horizontal, this));
    header()->setSectionsClickable(true);  // as the table's own header is
    model_ = new detail::ListModel(this);
    setModel(model_);
    setItemDelegate(new detail::ListDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);  // Tab leaves the list for the next control, as in a list view
    announceCurrentItemOnFocus(*this);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setSortingEnabled(false);
    header()->setHighlightSections(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);
    // Qt stretches the last column itself, as the view's width changes.
    connect(header(), &QHeaderView::sectionResized, this, [this](int column) {
        if (!sizingColumns_ && column < columnCount() - 1)
            userSized_.insert(column);
    });
    // Texts that come or change widen their columns; a sort changes no text, and its indicator
    // goes once the order is no longer the sorted one.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        fitColumns(first, last);
        forgetSort();
    });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                fitColumns(topLeft.row(), bottomRight.row());
                forgetSort();
            });
    connect(this, &ListView::doubleClicked, this,
            [this](const QModelIndex& index) { Q_EMIT itemDoubleClicked(index.row()); });
    // Screen readers name the list by its accessible name; a window that sets none gets the
    // control's name.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        if (accessibleName().isEmpty() || accessibleName() == defaultAccessibleName_) {
            setAccessibleName(name);
            defaultAccessibleName_ = name;
        }
    });
}

void ListView::addColumn(const QString& header, int widthTwips, ListColumnAlignment alignment) {
    // The view measures every header text whenever a column comes (five columns, fifteen
    // measurements). A list not shown yet leaves that to its first showing, which measures
    // them once.
    geometriesDeferred_ = geometriesDeferred_ || !isVisible();
    // A new column ends the stretch of the one before, which Qt gives back its width.
    const QScopedValueRollback<bool> sizing(sizingColumns_, true);
    model_->addColumn(header, widthTwips,
                      alignment == lvwColumnRight    ? Qt::AlignRight
                      : alignment == lvwColumnCenter ? Qt::AlignHCenter
                                                     : Qt::AlignLeft);
    const int column = model_->columnCount() - 1;
    this->header()->resizeSection(column, std::max(twipsToPixelsX(widthTwips, this),
                                                   this->header()->sectionSizeHint(column)));
}

int ListView::columnCount() const {
    return model_->columns();
}

QString ListView::columnHeader(int column) const {
    return model_->columnHeader(column);
}

int ListView::columnWidthTwips(int column) const {
    return model_->columnWidthTwips(column);
}

int ListView::add(const QString& key, const QString& text) {
    return model_->add(key, text);
}

int ListView::add(const QString& key, const QString& text, std::initializer_list<QString> subItems) {
    if (subItems.size() > 0)
        checkSubItem(int(subItems.size()));
    QStringView views[16];
    if (subItems.size() > std::size(views))
        throw std::out_of_range("Too many sub-items at once");
    std::size_t n = 0;
    for (const QString& subItem : subItems)
        views[n++] = subItem;
    return model_->add(key, text, std::span<const QStringView>(views, n));
}

int ListView::addUtf8(std::string_view key, std::string_view text,
                      std::initializer_list<std::string_view> subItems) {
    if (subItems.size() > 0)
        checkSubItem(int(subItems.size()));
    return model_->addUtf8(key, text,
                           std::span<const std::string_view>(subItems.begin(), subItems.size()));
}

int ListView::addUtf8(std::string_view key, std::initializer_list<std::string_view> textParts,
                      std::initializer_list<std::string_view> subItems) {
    if (subItems.size() > 0)
        checkSubItem(int(subItems.size()));
    return model_->addUtf8(key, std::span<const std::string_view>(textParts.begin(), textParts.size()),
                           std::span<const std::string_view>(subItems.begin(), subItems.size()));
}

QString ListView::text(int item) const {
    return model_->items().field(item, kTextField);
}

void ListView::setText(int item, const QString& text) {
    model_->setField(item, kTextField, text);
}

QString ListView::subItem(int item, int index) const {
    checkSubItem(index);
    return model_->items().field(item, kTextField + index);
}

void ListView::setSubItem(int item, int index, const QString& text) {
    checkSubItem(index);
    model_->setField(item, kTextField + index, text);
}

QString ListView::key(int item) const {
    return model_->items().field(item, kKeyField);
}

void ListView::setKey(int item, const QString& key) {
    model_->setField(item, kKeyField, key);
}

int ListView::find(const QString& key) const {
    return model_->items().find(key);
}

void ListView::remove(int item) {
    const bool wasSelected = selectedItem() == item;
    model_->remove(item);
    if (wasSelected && count() > 0)
        setSelectedItem(std::min(item, count() - 1));
}

void ListView::clear() {
    model_->clear();
}

int ListView::count() const {
    return model_->items().count();
}

void ListView::sortByHeaderClicks() {
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    // The indicator takes room beside the header's text, which stays whole.
    const QScopedValueRollback<bool> sizing(sizingColumns_, true);
    for (int column = 0; column < columnCount(); ++column)
        header()->resizeSection(column, std::max(header()->sectionSize(column), header()->sectionSizeHint(column)));
    forgetSort();
    connect(header(), &QHeaderView::sectionClicked, this, &ListView::sortByColumn);
}

void ListView::sortByColumn(int column) {
    // The header has turned its indicator already; the order follows the list's own sort.
    const bool again = sortedBy_ == column;
    const Qt::SortOrder order = again && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                           : Qt::AscendingOrder;
    model_->sort(column, order);
    sortedBy_ = column;
    sortOrder_ = order;
    header()->setSortIndicator(column, order);
    if (const int selected = selectedItem(); selected >= 0)
        scrollTo(model_->index(selected, 0));
}

void ListView::forgetSort() {
    sortedBy_ = -1;
    header()->setSortIndicator(-1, Qt::AscendingOrder);
}

// As many rows as Qt measures for a column fitted to its contents: a fill of a million items
// costs its first picture no more than a fill of a thousand.
constexpr int kFittedRows = 1000;

void ListView::fitColumns(int firstRow, int lastRow) {
    const int last = std::min(lastRow, firstRow + kFittedRows - 1);
    wanted_.resize(model_->columnCount());
    const int lastWanted = wanted_.empty() ? 0 : wanted_.back();
    for (int column = 0; column < model_->columnCount(); ++column)
        for (int row = firstRow; row <= last; ++row)
            wanted_[column] = std::max(wanted_[column], detail::ListDelegate::cellWidth(
                                          *this, font(), model_->items().field(row, kTextField + column)));
    widenColumns();
    if (keepsLastColumnWhole() && wanted_.back() > lastWanted)
        updateGeometry();  // the window's layout may have to make room
}

bool ListView::keepsLastColumnWhole() const {
    return wanted_.size() > 1 && (model_->columnAlignment(int(wanted_.size()) - 1) & Qt::AlignRight);
}

QSize ListView::minimumSizeHint() const {
    QSize least = QTableView::minimumSizeHint();
    if (!keepsLastColumnWhole())
        return least;
    // The columns before the last at their headers' width, the last whole.
    const int lastColumn = int(wanted_.size()) - 1;
    int width = 2 * frameWidth() + std::max(wanted_[lastColumn], header()->sectionSizeHint(lastColumn));
    for (int column = 0; column < lastColumn; ++column)
        width += header()->sectionSizeHint(column);
    if (verticalScrollBar()->isVisible())
        width += verticalScrollBar()->sizeHint().width();
    least.setWidth(std::max(least.width(), width));
    return least;
}

// Money and numbers stand right in their columns, where a cut takes their last digits and leaves
// a wrong number on screen. So where the last column stands right, it keeps its texts whole in
// the view: the columns before it widen only into the room it leaves, and give up what it lacks,
// down to their headers; the texts they cut show whole in their tips. A column the user sized
// keeps its width.
void ListView::widenColumns() {
    const int columns = int(wanted_.size());
    if (columns == 0)
        return;
    const int lastColumn = columns - 1;
    int room = std::numeric_limits<int>::max();
    if (keepsLastColumnWhole()) {
        room = viewport()->width() - std::max(wanted_[lastColumn], header()->sectionSizeHint(lastColumn));
        for (int column = 0; column < lastColumn; ++column)
            room -= header()->sectionSize(column);
    }
    const QScopedValueRollback<bool> sizing(sizingColumns_, true);
    for (int column = lastColumn - 1; column >= 0 && room < 0; --column) {
        if (userSized_.contains(column))
            continue;
        const int size = header()->sectionSize(column);
        const int give = std::min(-room, size - header()->sectionSizeHint(column));
        if (give > 0) {
            header()->resizeSection(column, size - give);
            room += give;
        }
    }
    for (int column = 0; column < lastColumn; ++column) {
        const int size = header()->sectionSize(column);
        const int grow = std::min(wanted_[column] - size, room);
        if (grow > 0 && !userSized_.contains(column)) {
            header()->resizeSection(column, size + grow);
            room -= grow;
        }
    }
    if (wanted_[lastColumn] > header()->sectionSize(lastColumn))
        header()->resizeSection(lastColumn, wanted_[lastColumn]);
}

void ListView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    widenColumns();
}

int ListView::selectedItem() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ListView::setSelectedItem(int item) {
    if (item == -1) {
        selectionModel()->clear();
        return;
    }
    model_->items().checkItem(item);
    model_->flush();
    const QModelIndex index = model_->index(item, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
}

bool ListView::event(QEvent* event) {
    flushRows();
    if (event->type() == QEvent::Show && geometriesDeferred_) {
        geometriesDeferred_ = false;
        QTableView::updateGeometries();
    }
    return QTableView::event(event);
}

void ListView::updateGeometries() {
    if (!geometriesDeferred_)
        QTableView::updateGeometries();
}

bool ListView::viewportEvent(QEvent* event) {
    flushRows();
    if (event->type() == QEvent::ToolTip) {
        // A column too narrow for a text the user cannot widen from the keyboard.
        showWholeTextTip(*this, *static_cast<QHelpEvent*>(event));
        return true;
    }
    return QTableView::viewportEvent(event);
}

void ListView::flushRows() {
    // The model's own construction sends the view its first event.
    if (model_)
        model_->flush();
}

void ListView::mousePressEvent(QMouseEvent* event) {
    const int before = selectedItem();
    QTableView::mousePressEvent(event);
    const int after = selectedItem();
    // A click on the item that is already selected is reported as well.
    const bool onSelected = event->button() == Qt::LeftButton && after != -1 &&
                            indexAt(event->position().toPoint()).row() == after;
    if (onSelected && after == before)
        Q_EMIT itemClicked(after);
    else
        reportSelectionChange(before);
}

void ListView::mouseMoveEvent(QMouseEvent* event) {
    const int before = selectedItem();
    QTableView::mouseMoveEvent(event);
    reportSelectionChange(before);
}

void ListView::keyPressEvent(QKeyEvent* event) {
    const int before = selectedItem();
    // Enter on the selected item is the keyboard's double click, Space its click, for a window
    // that acts on them; a list whose window does not leaves the key to the window (Enter to a
    // dialog's default button).
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                       (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && before != -1 && isSignalConnected(QMetaMethod::fromSignal(&ListView::itemDoubleClicked))) {
        Q_EMIT itemDoubleClicked(before);
        return;
    }
    const bool space = event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier;
    if (space && before != -1 && currentIndex().row() == before &&
        isSignalConnected(QMetaMethod::fromSignal(&ListView::itemClicked))) {
        Q_EMIT itemClicked(before);
        return;
    }
    QTableView::keyPressEvent(event);
    reportSelectionChange(before);
}

QItemSelectionModel::SelectionFlags ListView::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
    const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    if (!index.isValid() || command.testFlag(QItemSelectionModel::Deselect))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void ListView::checkSubItem(int index) const {
    if (index < 1 || index >= columnCount())
        throw std::out_of_range("No sub-item " + std::to_string(index));
}

void ListView::reportSelectionChange(int before) {
    const int after = selectedItem();
    if (after != -1 && after != before)
        Q_EMIT itemClicked(after);
}

// The keys of a list of rows rather than of a table of cells: Home and End go to the first and
// last item, Left and Right scroll sideways instead of moving between cells.
QModelIndex ListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const int rows = model()->rowCount();
    switch (action) {
    case MoveHome:
        return rows > 0 ? model()->index(0, 0) : QModelIndex();
    case MoveEnd:
        return rows > 0 ? model()->index(rows - 1, 0) : QModelIndex();
    case MoveLeft:
    case MoveRight:
        horizontalScrollBar()->triggerAction(action == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                                                : QAbstractSlider::SliderSingleStepAdd);
        return currentIndex();
    default:
        return QTableView::moveCursor(action, modifiers);
    }
}

ListFill::ListFill(ListView& list) : list_(list) {
    list_.model_->beginFill();
}

ListFill::~ListFill() {
    if (open_)
        list_.model_->abandonFill();
}

void ListFill::finish() {
    open_ = false;
    list_.model_->finishFill();
}

}  // namespace pubs::forms

/*
 * Presents a flat list of items to Qt views as a table, keeping a boundary, announced_, between
 * rows the views know of and pending rows behind it. Adds go straight into items_ and leave
 * announced_ alone; a flush later moves the boundary up to the item count. Whatever a view can ask
 * for is bounded by announced_, and every change to announced rows is wrapped in the matching Qt
 * signals. Sorting and removal flush first, so that item numbers and row numbers cover the same
 * range.
 */
#include "platform/forms/detail/list_model.h"

#include "platform/forms/key_not_unique_error.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace pubs::forms::detail {

ListModel::ListModel(QObject* parent) : QAbstractItemModel(parent) {}

void ListModel::addColumn(const QString& header, int widthTwips, Qt::Alignment alignment) {
    flush();
    const int at = static_cast<int>(columns_.size());
    beginInsertColumns({}, at, at);
    columns_.append({header, widthTwips, alignment});
    endInsertColumns();
}

const ListModel::Column& ListModel::column(int column) const {
    if (column < 0 || column >= columns_.size())
        throw std::out_of_range("No list column " + std::to_string(column));
    return columns_[column];
}

QString ListModel::columnHeader(int column) const {
    return this->column(column).header;
}

int ListModel::columnWidthTwips(int column) const {
    return this->column(column).widthTwips;
}

Qt::Alignment ListModel::columnAlignment(int column) const {
    return this->column(column).alignment;
}

int ListModel::add(const QString& key, const QString& text, std::span<const QStringView> subItems) {
    const int item = items_.append(key, text, subItems);
    postFlush();
    return item;
}

int ListModel::addUtf8(std::string_view key, std::string_view text,
                       std::span<const std::string_view> subItems) {
    const int item = items_.appendUtf8(key, text, subItems);
    postFlush();
    return item;
}

int ListModel::addUtf8(std::string_view key, std::span<const std::string_view> textParts,
                       std::span<const std::string_view> subItems) {
    const int item = items_.appendUtf8(key, textParts, subItems);
    postFlush();
    return item;
}

void ListModel::postFirstFlush() {
    // Set before posting, so a thousand adds in one loop queue a single call, which runs once
    // control is back in the event loop.
    flushPosted_ = true;
    QMetaObject::invokeMethod(this, &ListModel::flushPosted, Qt::QueuedConnection);
}

void ListModel::setField(int item, int field, const QString& value) {
    items_.setField(item, field, value);
    // Field 1 is column 0. The key, field 0, gives -1 and is stored without a signal, as is a
    // field beyond the last column.
    const int column = field - 1;
    if (item < announced_ && column >= 0 && column < columns_.size()) {
        const QModelIndex changed = index(item, column);
        Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

void ListModel::remove(int item) {
    // Checked before anything is announced: a throw after beginRemoveRows would leave the views
    // waiting for an endRemoveRows.
    items_.checkItem(item);
    // Makes the item an announced row even if it was pending: with 3 of 5 items announced,
    // removing item 4 first raises announced_ to 5, and the decrement below then leaves 4.
    flush();
    beginRemoveRows({}, item, item);
    items_.remove(item);
    --announced_;
    endRemoveRows();
}

void ListModel::clear() {
    // Rows are removed rather than the model reset, which would also reset the header's
    // column widths. Pending rows were never announced and simply go.
    if (announced_ == 0) {
        items_.clear();
        return;
    }
    beginRemoveRows({}, 0, announced_ - 1);
    items_.clear();
    announced_ = 0;
    endRemoveRows();
}

void ListModel::flush() {
    // Also keeps an empty range, whose last row would lie before its first, from reaching
    // beginInsertRows.
    if (announced_ == items_.count())
        return;
    // With 3 rows announced and 5 items, rows 3 to 4 are inserted. The boundary moves between the
    // two calls, so rowCount() is still the old one when the insertion is about to happen and the
    // new one when it is done.
    beginInsertRows({}, announced_, items_.count() - 1);
    announced_ = items_.count();
    endInsertRows();
}

void ListModel::beginFill() {
    items_.beginFill();
}

void ListModel::finishFill() {
    try {
        items_.finishFill();
    } catch (const KeyNotUniqueError&) {
        abandonFill();
        throw;
    }
}

void ListModel::abandonFill() {
    const int first = items_.fillStart();
    // A negative start means no fill is open. If no row of the fill was announced, the items can
    // go silently.
    if (first < 0 || announced_ <= first) {
        items_.abandonFill();
        return;
    }
    // For a fill begun at item 100 with 130 of 150 items announced, rows 100 to 129 are announced
    // as removed; the other 20 were never seen.
    beginRemoveRows({}, first, announced_ - 1);
    items_.abandonFill();
    announced_ = first;
    endRemoveRows();
}

void ListModel::flushPosted() {
    // Cleared before the flush, so an add made by a slot reacting to the new rows posts a call of
    // its own instead of relying on this one.
    flushPosted_ = false;
    flush();
}

QModelIndex ListModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= announced_ || column < 0 ||
        column >= columns_.size())
        return {};
    return createIndex(row, column);
}

QModelIndex ListModel::parent(const QModelIndex&) const {
    return {};
}

int ListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : announced_;
}

int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return items_.field(index.row(), index.column() + 1);
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columns_[section].alignment | Qt::AlignVCenter);
    return role == Qt::DisplayRole ? QVariant(columns_[section].header) : QVariant();
}

void ListModel::sort(int column, Qt::SortOrder order) {
    // Called only for its range check, which throws before anything has changed.
    this->column(column);
    // abandonFill() takes away everything from the fill's start on, so the fill's items must stay
    // together at the end.
    if (items_.fillStart() >= 0)
        throw std::logic_error("A list cannot be sorted while a fill is open");
    flush();
    const int count = items_.count();
    // The C locale orders by character codes alone ("Zurich" before "able"): English rules
    // stand in for it.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Each text is turned into a sort key once, which makes the many comparisons of the sort
    // cheap.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(std::size_t(count));
    for (int item = 0; item < count; ++item)
        keys.push_back(collator.sortKey(items_.field(item, column + 1)));
    std::vector<int> sorted(static_cast<std::size_t>(count));
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const int compared = keys[std::size_t(a)].compare(keys[std::size_t(b)]);
        // Descending order swaps the test rather than reversing the result, so equal texts compare
        // false both ways and keep their order.
        return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
    });

    Q_EMIT layoutAboutToBeChanged({}, VerticalSortHint);
    // The inverse of sorted: if sorted is {2, 0, 1}, item 2 moves to row 0 and newRow is {1, 2,
    // 0}.
    std::vector<int> newRow(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        newRow[std::size_t(sorted[std::size_t(row)])] = row;
    items_.reorder(sorted);
    // Read only after layoutAboutToBeChanged, as views may create persistent indexes in answer to
    // that signal.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(index.isValid() ? this->index(newRow[std::size_t(index.row())], index.column()) : index);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, VerticalSortHint);
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace pubs::forms::detail

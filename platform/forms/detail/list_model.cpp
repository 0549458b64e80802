#include "platform/forms/detail/list_model.h"

#include "platform/forms/key_not_unique_error.h"

#include <stdexcept>
#include <string>

namespace pubs::forms::detail {

ListModel::ListModel(QObject* parent) : QAbstractItemModel(parent) {}

void ListModel::addColumn(const QString& header, int widthTwips) {
    flush();
    const int at = static_cast<int>(columns_.size());
    beginInsertColumns({}, at, at);
    columns_.append({header, widthTwips});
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
    flushPosted_ = true;
    QMetaObject::invokeMethod(this, &ListModel::flushPosted, Qt::QueuedConnection);
}

void ListModel::setField(int item, int field, const QString& value) {
    items_.setField(item, field, value);
    const int column = field - 1;
    if (item < announced_ && column >= 0 && column < columns_.size()) {
        const QModelIndex changed = index(item, column);
        Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

void ListModel::remove(int item) {
    items_.checkItem(item);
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
    if (announced_ == items_.count())
        return;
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
    if (first < 0 || announced_ <= first) {
        items_.abandonFill();
        return;
    }
    beginRemoveRows({}, first, announced_ - 1);
    items_.abandonFill();
    announced_ = first;
    endRemoveRows();
}

void ListModel::flushPosted() {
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
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columns_.size())
        return {};
    return columns_[section].header;
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace pubs::forms::detail

/*
 * Presents the nodes of a TreeNodes to Qt views as a one-column tree. Callers add nodes directly
 * through nodes(), and views learn of them only when announce() raises announced_ to the node
 * count. That number is also the limit handed to childCount(), which hides waiting children of
 * nodes already shown. nodeOf() and indexOf() translate between indexes and node numbers for the
 * other methods.
 */
#include "platform/forms/detail/tree_model.h"

namespace pubs::forms::detail {

TreeModel::TreeModel(QObject* parent) : QAbstractItemModel(parent) {}

bool TreeModel::announce() {
    const int total = nodes_.count();
    if (announced_ == total)
        return false;
    const int parent = nodes_.parent(announced_);
    // The first announcement is a reset even for a single node. Later, with 4 nodes announced, new
    // nodes 4, 5 and 6 all under node 2 become one insertion, while parents 2, 2 and 4 force a
    // reset.
    bool oneParent = announced_ > 0;
    for (int node = announced_ + 1; node < total && oneParent; ++node)
        oneParent = nodes_.parent(node) == parent;
    if (oneParent) {
        // The parent was there before its children, so the view knows it.
        beginInsertRows(indexOf(parent), nodes_.childCount(parent, announced_),
                        nodes_.childCount(parent) - 1);
        announced_ = total;
        endInsertRows();
        return false;
    }
    beginResetModel();
    announced_ = total;
    endResetModel();
    return true;
}

void TreeModel::clear() {
    if (announced_ == 0) {
        nodes_.clear();
        return;
    }
    beginResetModel();
    nodes_.clear();
    announced_ = 0;
    endResetModel();
}

QModelIndex TreeModel::indexOf(int node) const {
    return node == TreeNodes::kNoNode ? QModelIndex() : createIndex(nodes_.row(node), 0, quintptr(node));
}

int TreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<int>(index.internalId()) : TreeNodes::kNoNode;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    // The view asks for every row it lays out: the children are counted once.
    const int node = nodeOf(parent);
    // countedChild() does not check the row, so a bad one has to be turned away here.
    if (column != 0 || row < 0 || parent.column() > 0 || node >= announced_ ||
        row >= nodes_.childCount(node, announced_))
        return {};
    return createIndex(row, 0, quintptr(nodes_.countedChild(node, row)));
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
    return child.isValid() ? indexOf(nodes_.parent(nodeOf(child))) : QModelIndex();
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    const int node = nodeOf(parent);
    // If node 2 has children 3, 4 and 5 and announced_ is 5, this gives 2.
    return node < announced_ ? nodes_.childCount(node, announced_) : 0;
}

int TreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool TreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return nodes_.text(nodeOf(index));
}

QVariant TreeModel::headerData(int, Qt::Orientation, int) const {
    return {};
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace pubs::forms::detail

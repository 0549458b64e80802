#pragma once

#include "platform/forms/detail/tree_nodes.h"

#include <QAbstractItemModel>

namespace pubs::forms::detail {

// The model behind a TreeView: one column, an index per node (its internal id is the node's
// number).
//
// Added nodes are not announced one by one: they wait, and announce() tells the view about
// all of them at once. rowCount() counts only announced nodes, so a view never meets a node
// it was not told about. Node numbers grow as nodes are added, so the announced nodes are the
// ones numbered below a limit.
class TreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit TreeModel(QObject* parent = nullptr);

    const TreeNodes& nodes() const { return nodes_; }
    TreeNodes& nodes() { return nodes_; }
    int announced() const { return announced_; }
    bool pending() const { return announced_ < nodes_.count(); }

    // Tells the view about the waiting nodes: as rows inserted when they all share one parent,
    // else as a reset (which a fill after clear() is, and costs the view nothing to forget).
    // Returns whether it reset.
    bool announce();
    void clear();

    QModelIndex indexOf(int node) const;
    int nodeOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TreeNodes nodes_;
    int announced_ = 0;
};

}  // namespace pubs::forms::detail

#pragma once

#include "platform/forms/key_not_unique_error.h"
#include "platform/forms/node_not_found_error.h"

#include <QString>
#include <QTreeView>

#include <string>
#include <string_view>

namespace pubs::forms {

namespace detail {
class TreeModel;
}

// How Nodes.Add places a node against its relative: the one relationship the programs use.
enum TreeRelationship { tvwChild = 4 };

// The suite's tree view: nodes with a text and a key that is unique in the whole tree, each
// the last child of its relative or the last root, shown expanded or collapsed.
//
// Nodes are numbered in the order they were added, from 0; a number stays valid until the
// tree is cleared. A number that does not exist throws std::out_of_range.
//
//   tree->clear();                                                   // Nodes.Clear
//   const int title = tree->add("Sushi, Anyone?", "Sushi, Anyone?");  // a root node
//   tree->setExpanded(title, true);                                  // node.Expanded = True
//   tree->add("Sushi, Anyone?", forms::tvwChild, "Sushi, Anyone?Underhill, Prudence",
//             "Underhill, Prudence");
//
// A key another node has throws KeyNotUniqueError and adds nothing; a relative that no node's
// key names throws NodeNotFoundError. The tree stays as it was either way.
//
// Filling is cheap enough for trees of a million nodes: the nodes are kept compactly (see
// detail::TreeNodes) and reach the view together, from a posted call or before the view
// handles its next event. A screen reader meets a tree, its nodes as tree items with their
// level and expanded state. A node whose text is wider than the view shows it whole in its tip.
class TreeView : public QTreeView {
    Q_OBJECT

public:
    static constexpr int kNoNode = -1;

    explicit TreeView(QWidget* parent = nullptr);

    // Nodes.Add without a relative: a root after the last one. Returns the new node.
    int add(const QString& key, const QString& text);
    // Nodes.Add with a relative (a node's key): the last child of that node.
    int add(const QString& relative, TreeRelationship relationship, const QString& key,
            const QString& text);
    // The same with every text given as UTF-8, for fills that read UTF-8 from the engine; the
    // node is the one add() makes of the texts decoded (invalid bytes as replacement
    // characters).
    int addUtf8(std::string_view key, std::string_view text);
    int addUtf8(std::string_view relative, TreeRelationship relationship, std::string_view key,
                std::string_view text);
    // The same with the node's key its relative's key followed by its text, the key a fill of
    // groups gives each member: the tree neither makes nor compares it unless it must.
    int addUtf8WithRelativeKey(std::string_view relative, TreeRelationship relationship, std::string_view text);

    using QTreeView::isExpanded;
    using QTreeView::setExpanded;
    bool isExpanded(int node) const;
    // A node may be expanded before it has children; they show when they come.
    void setExpanded(int node, bool expanded);

    QString text(int node) const;
    QString key(int node) const;
    // The node with this key, or kNoNode.
    int find(const QString& key) const;
    int parentNode(int node) const;
    // kNoNode for the roots.
    int childCount(int node) const;
    int child(int node, int index) const;
    int count() const;

    // Nodes.Clear: every node goes.
    void clear();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void flushNodes();
    void postFlush();

    detail::TreeModel* model_ = nullptr;
    bool flushPosted_ = false;
    int relativeNode(std::string_view relative);

    std::string lastRelativeKey_;  // the relative of the last child or root added, and its node
    int lastRelative_ = kNoNode;
    QString defaultAccessibleName_;
};

}  // namespace pubs::forms

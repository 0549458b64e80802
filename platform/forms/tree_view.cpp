#include "platform/forms/tree_view.h"

#include "platform/forms/detail/tree_model.h"
#include "platform/forms/item_views.h"

#include <QHelpEvent>

namespace pubs::forms {

TreeView::TreeView(QWidget* parent) : QTreeView(parent) {
    model_ = new detail::TreeModel(this);
    setModel(model_);
    setHeaderHidden(true);
    // Rows of one height: the view keeps no height for each of a million rows.
    setUniformRowHeights(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    announceCurrentItemOnFocus(*this);
    // The view knows which nodes the user opens and closes; the nodes keep it too, for the
    // ones it has not met yet and for isExpanded().
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        model_->nodes().setExpanded(model_->nodeOf(index), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        model_->nodes().setExpanded(model_->nodeOf(index), false);
    });
    // Screen readers name the tree by its accessible name; a window that sets none gets the
    // control's name.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        if (accessibleName().isEmpty() || accessibleName() == defaultAccessibleName_) {
            setAccessibleName(name);
            defaultAccessibleName_ = name;
        }
    });
}

int TreeView::add(const QString& key, const QString& text) {
    const int node = model_->nodes().add(kNoNode, key, text);
    postFlush();
    return node;
}

// The relationship is tvwChild, the only one there is.
int TreeView::add(const QString& relative, TreeRelationship, const QString& key, const QString& text) {
    const QByteArray utf8 = relative.toUtf8();
    const int parent = relativeNode(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    const int node = model_->nodes().add(parent, key, text);
    postFlush();
    return node;
}

int TreeView::addUtf8(std::string_view key, std::string_view text) {
    const int node = model_->nodes().addUtf8(kNoNode, key, text);
    // A fill adds a node and then its children, which name it by its key.
    if (!key.empty()) {
        lastRelativeKey_.assign(key);
        lastRelative_ = node;
    }
    postFlush();
    return node;
}

int TreeView::addUtf8(std::string_view relative, TreeRelationship, std::string_view key,
                      std::string_view text) {
    const int parent = relativeNode(relative);
    const int node = model_->nodes().addUtf8(parent, key, text);
    postFlush();
    return node;
}

int TreeView::addUtf8WithRelativeKey(std::string_view relative, TreeRelationship, std::string_view text) {
    const int parent = relativeNode(relative);
    const int node = model_->nodes().addUtf8WithParentKey(parent, text);
    postFlush();
    return node;
}

// A fill adds the children of one node after the other: the relative is mostly the last one
// again. Keys never change while a node lives, so the node found stays right.
int TreeView::relativeNode(std::string_view relative) {
    if (relative.empty() || relative != lastRelativeKey_) {
        lastRelative_ = model_->nodes().findUtf8(relative);
        lastRelativeKey_.assign(relative);
    }
    if (lastRelative_ == kNoNode)
        throw NodeNotFoundError();
    return lastRelative_;
}

bool TreeView::isExpanded(int node) const {
    return model_->nodes().expanded(node);
}

void TreeView::setExpanded(int node, bool expanded) {
    model_->nodes().setExpanded(node, expanded);
    if (node < model_->announced())
        QTreeView::setExpanded(model_->indexOf(node), expanded);
}

QString TreeView::text(int node) const {
    return model_->nodes().text(node);
}

QString TreeView::key(int node) const {
    return model_->nodes().key(node);
}

int TreeView::find(const QString& key) const {
    return model_->nodes().find(key);
}

int TreeView::parentNode(int node) const {
    return model_->nodes().parent(node);
}

int TreeView::childCount(int node) const {
    return model_->nodes().childCount(node);
}

int TreeView::child(int node, int index) const {
    return model_->nodes().child(node, index);
}

int TreeView::count() const {
    return model_->nodes().count();
}

void TreeView::clear() {
    model_->clear();
    lastRelativeKey_.clear();
    lastRelative_ = kNoNode;
}

void TreeView::postFlush() {
    if (!flushPosted_) {
        flushPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                flushPosted_ = false;
                flushNodes();
            },
            Qt::QueuedConnection);
    }
}

void TreeView::flushNodes() {
    if (!model_ || !model_->pending())
        return;
    const int from = model_->announced();
    const int current = model_->nodeOf(currentIndex());
    const bool reset = model_->announce();
    // The view learns which nodes are expanded once it knows them. After a reset its layout
    // waits for the next event, so marking a node costs no layout of its own.
    // The nodes know it already: the view need not tell them, node by node.
    const detail::TreeNodes& nodes = model_->nodes();
    const QSignalBlocker quiet(this);
    for (int node = reset ? 0 : from; node < nodes.count(); ++node)
        if (nodes.expanded(node))
            QTreeView::setExpanded(model_->indexOf(node), true);
    if (reset && current != kNoNode)
        setCurrentIndex(model_->indexOf(current));
}

bool TreeView::event(QEvent* event) {
    flushNodes();
    return QTreeView::event(event);
}

bool TreeView::viewportEvent(QEvent* event) {
    flushNodes();
    if (event->type() == QEvent::ToolTip) {
        // The one column is as wide as the view, which has no header to widen it.
        showWholeTextTip(*this, *static_cast<QHelpEvent*>(event));
        return true;
    }
    return QTreeView::viewportEvent(event);
}

}  // namespace pubs::forms

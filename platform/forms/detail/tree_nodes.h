#pragma once

#include <QString>
#include <QStringView>

#include <QHash>
#include <QList>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pubs::forms::detail {

// The nodes of a tree view, kept small enough for trees of a million nodes.
//
// Nodes are numbered in the order they were added, from 0; a node is added as the last child
// of its parent (or as the last root) and stays until the tree is cleared. A node is 12 bytes:
// a reference to its text, its parent, and its children, which are the nodes right after it
// when they were added that way (a fill adds a node and then its children) and a list of
// their own otherwise.
//
// Texts are UTF-8 behind a length in an arena of 64 KiB blocks. A key costs nothing beyond its
// entry in the index when it is the node's text, or its parent's key followed by its text (the
// tree's usual keys: a group named by its text, a member by group and text); any other key is
// stored behind the text. Keys are unique in the whole tree and found through an
// open-addressing table of node numbers, each kept with 8 bits of its key's hash so that a
// probe seldom has to read a key.
//
// A number outside 0..count()-1 throws std::out_of_range; past kMaxNodes nodes or 4 GiB of
// text, adding throws std::length_error.
class TreeNodes {
public:
    static constexpr int kNoNode = -1;
    static constexpr int kMaxNodes = (1 << 24) - 2;

    TreeNodes() = default;
    TreeNodes(const TreeNodes&) = delete;
    TreeNodes& operator=(const TreeNodes&) = delete;

    int count() const { return count_; }
    void checkNode(int node) const;

    // Adds a node as the last child of `parent` (kNoNode: as the last root) and returns its
    // number. An empty key is no key; a key another node has throws KeyNotUniqueError and
    // adds nothing.
    int add(int parent, QStringView key, QStringView text);
    // The same with the texts as UTF-8 from outside the tree; invalid bytes read back as
    // replacement characters, as from a QString decoded from them.
    int addUtf8(int parent, std::string_view key, std::string_view text);
    // The same with the key its parent's key followed by its text, which is neither made nor
    // compared: a member of a group of a fill.
    int addUtf8WithParentKey(int parent, std::string_view text);
    QString text(int node) const;
    QString key(int node) const;
    // The node with this non-empty key, or kNoNode.
    int find(QStringView key) const;
    int findUtf8(std::string_view key) const;

    int parent(int node) const;
    // Its place among its parent's children (or among the roots).
    int row(int node) const;
    // `parent` may be kNoNode for the roots. Only the children numbered below `limit` count:
    // those the view has been told about.
    int childCount(int parent, int limit) const;
    int childCount(int parent) const { return childCount(parent, count()); }
    int child(int parent, int row) const;
    // The same for a row the caller has counted (below childCount(parent, limit)).
    int countedChild(int parent, int row) const;

    bool expanded(int node) const;
    void setExpanded(int node, bool expanded);

    void clear();

private:
    enum KeyKind : std::uint32_t { kNoKey, kKeyIsText, kKeyIsParentKeyAndText, kKeyStored };
    struct Node {
        std::uint32_t text;            // arena reference of its text (and a stored key behind it)
        std::uint32_t parent : 24;     // its parent's number + 1; 0 for a root
        std::uint32_t keyKind : 2;
        std::uint32_t listed : 1;      // its children are in lists_, not the nodes after it
        std::uint32_t expanded : 1;
        std::uint32_t children;
    };
    static_assert(sizeof(Node) == 12);
    int parentOf(int node) const { return static_cast<int>(at(node).parent) - 1; }

    // Texts one after the other; see the class comment.
    struct Arena {
        static constexpr int kOffsetBits = 16;
        static constexpr std::uint32_t kBlockSize = 1u << kOffsetBits;
        std::vector<std::unique_ptr<char[]>> blocks;
        std::uint32_t used = kBlockSize;  // bytes used in the last block: full before the first

        // Writes the texts, each behind its length, and returns their reference.
        std::uint32_t append(std::string_view first, std::string_view second);
        // The texts at `ref`, the first and the one behind it.
        std::string_view first(std::uint32_t ref) const;
        std::string_view second(std::uint32_t ref) const;
    };

    // Nodes stand in chunks of a fixed size: growing never copies them and holds no spare
    // half of a vector.
    static constexpr int kChunkBits = 12;
    Node& at(int node) { return chunks_[std::size_t(node) >> kChunkBits][node & ((1 << kChunkBits) - 1)]; }
    const Node& at(int node) const {
        return chunks_[std::size_t(node) >> kChunkBits][node & ((1 << kChunkBits) - 1)];
    }

    // The hash of a key given in pieces, the same however it is cut (see tree_nodes.cpp).
    class KeyHash {
    public:
        void add(std::string_view bytes);
        std::size_t value() const;

    private:
        static std::uint64_t seed();
        static std::uint64_t step(std::uint64_t h, std::uint64_t word);
        void take(unsigned char byte);

        std::uint64_t h_ = seed();
        std::uint64_t pending_ = 0;  // the bytes after the last whole word, the first lowest
        unsigned pendingBytes_ = 0;
        std::uint64_t length_ = 0;
    };
    static std::size_t hashOf(std::string_view key);

    // How the node's key relates to its text and its parent's key; `parent` exists.
    KeyKind keyKindOf(int parent, std::string_view key, std::string_view text) const;
    std::size_t keyHash(int parent, std::string_view key, std::string_view text, KeyKind kind);
    // Adds a node whose key and text are valid UTF-8, of that kind, under an existing parent;
    // the key may be left empty for the kind kKeyIsParentKeyAndText.
    int addValid(int parent, std::string_view key, std::string_view text, KeyKind kind);
    int findValid(std::string_view key) const;
    std::string_view textBytes(int node) const;
    bool keyIs(int node, std::string_view key) const;
    void appendKey(int node, std::string& out) const;
    const std::vector<std::int32_t>& siblings(int parent) const;
    void addChild(int parent, int node);

    // The key table: see the class comment.
    // The slot of the key with this hash that `keyIsIn(node)` tells is the node's, or the free
    // slot where it belongs.
    template <class KeyIsIn>
    std::size_t slotOf(std::size_t hash, KeyIsIn&& keyIsIn) const;
    void index(int node, std::size_t hash);
    void growIndex();

    std::vector<std::unique_ptr<Node[]>> chunks_;
    int count_ = 0;
    std::vector<std::int32_t> roots_;
    QHash<int, std::vector<std::int32_t>> lists_;  // children of nodes that are not consecutive
    Arena arena_;
    std::vector<std::uint32_t> slots_;  // hash tag << 24 | node + 1; 0 is free
    int keys_ = 0;
    int hashedParent_ = kNoNode;  // the parent whose key parentHash_ has hashed
    KeyHash parentHash_;
    std::string keyBytes_, textBytes_;  // an add's texts made valid UTF-8
};

}  // namespace pubs::forms::detail

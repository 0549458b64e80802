#include "platform/forms/detail/tree_nodes.h"

#include "platform/forms/key_not_unique_error.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pubs::forms::detail {

namespace {

// A length takes one byte below 255, else 255 and four bytes.
constexpr std::size_t kLongLength = 255;
constexpr std::size_t kMaxLengthBytes = 5;

// Returns the place behind what it wrote. A text of 254 bytes gets one length byte; one of 300
// gets the byte 255, then 300 in four bytes. The length is copied with memcpy because its place
// need not be aligned.
char* putText(char* out, std::string_view text) {
    if (text.size() < kLongLength) {
        *out++ = static_cast<char>(text.size());
    } else {
        *out++ = static_cast<char>(kLongLength);
        const auto length = static_cast<std::uint32_t>(text.size());
        std::memcpy(out, &length, sizeof length);
        out += sizeof length;
    }
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Moves p past the text, so a second call reads the text that follows. The view points into the
// record itself.
std::string_view takeText(const char*& p) {
    std::size_t length = static_cast<unsigned char>(*p++);
    if (length == kLongLength) {
        std::uint32_t longLength;
        std::memcpy(&longLength, p, sizeof longLength);
        p += sizeof longLength;
        length = longLength;
    }
    const std::string_view text(p, length);
    p += length;
    return text;
}

// Names and titles are nearly always ASCII, which is narrowed unit by unit (a loop the
// compiler vectorises); anything else is written again through Qt's encoder.
void toUtf8(QStringView text, std::string& out) {
    const auto size = static_cast<std::size_t>(text.size());
    out.resize(size);
    const char16_t* units = text.utf16();
    char* bytes = out.data();
    char16_t any = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Collects the bits of all units, so one test after the loop tells whether any was outside
        // ASCII and the narrowed bytes must be replaced.
        any |= units[i];
        bytes[i] = static_cast<char>(units[i]);
    }
    if (any >= 0x80) {
        const QByteArray utf8 = text.toUtf8();
        out.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
}

// A leading U+FEFF is a character of the text, not a byte-order mark to drop.
QString fromUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Eight bytes at a time: names and titles are nearly always ASCII, which is valid UTF-8 as it
// is, and told so for a fraction of a full check.
bool isAscii(std::string_view bytes) {
    std::uint64_t seen = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        seen |= word;
    }
    for (; i < bytes.size(); ++i)
        seen |= static_cast<unsigned char>(bytes[i]);
    return (seen & 0x8080808080808080ull) == 0;
}

// UTF-8 from outside as the tree keeps it: valid UTF-8 as it is (nearly always), anything else
// written again from the text it decodes to.
std::string_view validUtf8(std::string_view bytes, std::string& scratch) {
    if (isAscii(bytes) || QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())).isValidUtf8())
        return bytes;
    toUtf8(fromUtf8(bytes), scratch);
    return scratch;
}


// A slot holds the node number plus 1 in its low 24 bits and the tag in the upper 8.
constexpr int kTagShift = 24;
constexpr std::uint32_t kNodeMask = (1u << kTagShift) - 1;

// Takes the top 8 bits of the hash, since the low bits already choose the slot where probing
// starts; keys that start at the same slot can still differ in tag.
std::uint32_t tagOf(std::size_t hash) {
    return static_cast<std::uint32_t>(hash >> (8 * sizeof hash - 8)) << kTagShift;
}

}  // namespace

// The hash of a key given in pieces, the same however the key is cut: the index is rebuilt from
// a parent's key hashed once and each child's text behind it, not from every key made anew.
// Eight bytes at a time with a multiply-xorshift step, its length and a full mix at the end;
// the process seed keeps the table's layout unpredictable.
std::uint64_t TreeNodes::KeyHash::seed() {
    static const std::uint64_t value = 0x9e3779b97f4a7c15ull ^ std::uint64_t(QHashSeed::globalSeed());
    return value;
}

inline std::uint64_t TreeNodes::KeyHash::step(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * 0xff51afd7ed558ccdull;
    return h ^ (h >> 32);
}

inline void TreeNodes::KeyHash::take(unsigned char byte) {
    pending_ |= std::uint64_t(byte) << (8 * pendingBytes_);
    if (++pendingBytes_ == 8) {
        h_ = step(h_, pending_);
        pending_ = 0;
        pendingBytes_ = 0;
    }
}

inline void TreeNodes::KeyHash::add(std::string_view bytes) {
    length_ += bytes.size();
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    if (left < 8) {
        for (; left > 0; --left)
            take(static_cast<unsigned char>(*p++));
        return;
    }
    // Whole words from here on; the bytes left from the piece before fill the first.
    std::uint64_t word;
    if (pendingBytes_ != 0) {
        std::memcpy(&word, p, 8);
        h_ = step(h_, pending_ | (word << (8 * pendingBytes_)));
        p += 8 - pendingBytes_;
        left -= 8 - pendingBytes_;
    }
    for (; left >= 8; p += 8, left -= 8) {
        std::memcpy(&word, p, 8);
        h_ = step(h_, word);
    }
    // The last bytes, in one load of the eight that end the piece.
    pendingBytes_ = static_cast<unsigned>(left);
    pending_ = 0;
    if (left > 0) {
        std::memcpy(&word, p + left - 8, 8);
        pending_ = word >> (8 * (8 - left));
    }
}

inline std::size_t TreeNodes::KeyHash::value() const {
    std::uint64_t h = h_;
    if (pendingBytes_ != 0)
        h = step(h, pending_);
    h = step(h, length_);
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

inline std::size_t TreeNodes::hashOf(std::string_view key) {
    KeyHash hash;
    hash.add(key);
    return hash.value();
}

std::uint32_t TreeNodes::Arena::append(std::string_view first, std::string_view second) {
    // An upper bound, as each length is counted at its longest. For "abc" alone 8 bytes must be
    // free, but only the 4 written are then counted as used.
    const std::size_t size = kMaxLengthBytes + first.size() + (second.empty() ? 0 : kMaxLengthBytes + second.size());
    // Wraps round when there is no block yet; the branch below then sets it before it is used.
    std::size_t block = blocks.size() - 1;
    std::uint32_t offset = used;
    if (blocks.empty() || kBlockSize - used < size) {
        // The block number must fit in the reference bits above the offset.
        if (blocks.size() == std::size_t{1} << (32 - kOffsetBits))
            throw std::length_error("The tree holds more text than it can address");
        // A record longer than a block gets a block of its own, and the tail stays full so the
        // next record starts a new one.
        blocks.push_back(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, kBlockSize)));
        block = blocks.size() - 1;
        offset = 0;
        used = size > kBlockSize ? kBlockSize : 0;
    }
    char* const start = blocks[block].get() + offset;
    char* end = putText(start, first);
    if (!second.empty())
        end = putText(end, second);
    if (size <= kBlockSize)
        used = offset + static_cast<std::uint32_t>(end - start);
    return static_cast<std::uint32_t>(block << kOffsetBits) | offset;
}

std::string_view TreeNodes::Arena::first(std::uint32_t ref) const {
    const char* p = blocks[ref >> kOffsetBits].get() + (ref & (kBlockSize - 1));
    return takeText(p);
}

// Valid only for a record written with a non-empty second text. Without one, the bytes behind the
// first belong to something else.
std::string_view TreeNodes::Arena::second(std::uint32_t ref) const {
    const char* p = blocks[ref >> kOffsetBits].get() + (ref & (kBlockSize - 1));
    takeText(p);
    return takeText(p);
}

void TreeNodes::checkNode(int node) const {
    if (node < 0 || node >= count())
        throw std::out_of_range("No tree node " + std::to_string(node));
}

int TreeNodes::add(int parent, QStringView key, QStringView text) {
    if (parent != kNoNode)
        checkNode(parent);
    toUtf8(text, textBytes_);
    toUtf8(key, keyBytes_);
    return addValid(parent, keyBytes_, textBytes_, keyKindOf(parent, keyBytes_, textBytes_));
}

int TreeNodes::addUtf8(int parent, std::string_view key, std::string_view text) {
    if (parent != kNoNode)
        checkNode(parent);
    // Either may be kept in the scratch texts: each has its own.
    const std::string_view validText = validUtf8(text, textBytes_);
    if (validText.data() == text.data()) {
        // A key that is the text, or its parent's key followed by it, is valid as they are.
        const KeyKind kind = keyKindOf(parent, key, text);
        if (kind != kKeyStored)
            return addValid(parent, key, text, kind);
    }
    const std::string_view validKey = validUtf8(key, keyBytes_);
    return addValid(parent, validKey, validText, keyKindOf(parent, validKey, validText));
}

TreeNodes::KeyKind TreeNodes::keyKindOf(int parent, std::string_view key, std::string_view text) const {
    if (key.empty())
        return kNoKey;
    if (key == text)
        return kKeyIsText;
    if (parent != kNoNode && key.size() > text.size() && key.ends_with(text) &&
        keyIs(parent, key.substr(0, key.size() - text.size())))
        return kKeyIsParentKeyAndText;
    return kKeyStored;
}

int TreeNodes::addUtf8WithParentKey(int parent, std::string_view text) {
    checkNode(parent);
    if (at(parent).keyKind == kNoKey)
        return addUtf8(parent, text, text);
    const std::string_view validText = validUtf8(text, textBytes_);
    return addValid(parent, {}, validText, kKeyIsParentKeyAndText);
}

std::size_t TreeNodes::keyHash(int parent, std::string_view key, std::string_view text, KeyKind kind) {
    if (kind != kKeyIsParentKeyAndText)
        return hashOf(key);
    // The parent's key is hashed once for all its children, which mostly follow each other.
    if (parent != hashedParent_) {
        parentHash_ = {};
        if (!key.empty()) {
            parentHash_.add(key.substr(0, key.size() - text.size()));
        } else if (at(parent).keyKind == kKeyIsText) {
            parentHash_.add(textBytes(parent));
        } else {
            std::string parentKey;
            appendKey(parent, parentKey);
            parentHash_.add(parentKey);
        }
        hashedParent_ = parent;
    }
    KeyHash hash = parentHash_;
    hash.add(text);
    return hash.value();
}

// An empty key of the kind kKeyIsParentKeyAndText is one not made: it is made here only when a
// slot's tag matches, seldom.
int TreeNodes::addValid(int parent, std::string_view key, std::string_view text, KeyKind kind) {
    if (count() == kMaxNodes)
        throw std::length_error("The tree cannot hold more nodes");
    std::size_t hash = 0;
    std::size_t slot = 0;
    if (kind != kNoKey) {
        if (std::size_t(keys_ + 1) * 4 > slots_.size() * 3)
            growIndex();
        hash = keyHash(parent, key, text, kind);
        slot = slotOf(hash, [&](int node) {
            if (key.empty()) {
                keyBytes_.clear();
                appendKey(parent, keyBytes_);
                keyBytes_.append(text);
                key = keyBytes_;
            }
            return keyIs(node, key);
        });
        if (slots_[slot] != 0)
            throw KeyNotUniqueError();
    }
    const std::uint32_t ref = arena_.append(text, kind == kKeyStored ? key : std::string_view());
    const int node = count();
    if ((node & ((1 << kChunkBits) - 1)) == 0)
        chunks_.push_back(std::make_unique_for_overwrite<Node[]>(std::size_t{1} << kChunkBits));
    at(node) = {ref, static_cast<std::uint32_t>(parent + 1), kind, 0, 0, 0};
    ++count_;
    addChild(parent, node);
    if (kind != kNoKey) {
        slots_[slot] = tagOf(hash) | static_cast<std::uint32_t>(node + 1);
        ++keys_;
    }
    return node;
}

// Children numbered directly behind their parent need only a count. If node 4 has children 5 and 6
// and then gets 9, the list becomes 5, 6, 9 and is used from then on. Lists and roots_ stay sorted
// because a new node has the highest number so far.
void TreeNodes::addChild(int parent, int node) {
    if (parent == kNoNode) {
        roots_.push_back(node);
        return;
    }
    Node& p = at(parent);
    if (p.listed) {
        lists_[parent].push_back(node);
    } else if (node != parent + 1 + static_cast<int>(p.children)) {
        // A child that is not the next node after its siblings: a list takes over.
        std::vector<std::int32_t>& list = lists_[parent];
        list.reserve(p.children + 1);
        for (std::uint32_t c = 0; c < p.children; ++c)
            list.push_back(parent + 1 + static_cast<int>(c));
        list.push_back(node);
        p.listed = 1;
    }
    ++p.children;
}

std::string_view TreeNodes::textBytes(int node) const {
    return arena_.first(at(node).text);
}

QString TreeNodes::text(int node) const {
    checkNode(node);
    return fromUtf8(textBytes(node));
}

// A key is its node's text behind its parent's key, as far up as the keys are derived that
// way. It is written from its end, so that no list of the nodes on the way is needed.
void TreeNodes::appendKey(int node, std::string& out) const {
    // The first pass adds up the texts and finds the node where derivation ends. With key "a"
    // there and texts "b" and "/c" below it, the size is 3; the second pass puts "/c" at offset 2
    // and "b" at 1, and "a" goes in front.
    std::size_t size = 0;
    int base = node;
    for (; at(base).keyKind == kKeyIsParentKeyAndText; base = parentOf(base))
        size += textBytes(base).size();
    const std::string_view start = at(base).keyKind == kKeyIsText   ? textBytes(base)
                                   : at(base).keyKind == kKeyStored ? arena_.second(at(base).text)
                                                                    : std::string_view();
    const std::size_t from = out.size();
    out.resize(from + start.size() + size);
    char* end = out.data() + out.size();
    for (int n = node; n != base; n = parentOf(n)) {
        const std::string_view text = textBytes(n);
        end -= text.size();
        std::memcpy(end, text.data(), text.size());
    }
    std::memcpy(out.data() + from, start.data(), start.size());
}

QString TreeNodes::key(int node) const {
    checkNode(node);
    std::string bytes;
    appendKey(node, bytes);
    return fromUtf8(bytes);
}

// Compares without building the node's key: it cuts each text off the end of the given key while
// climbing, then compares the rest with the key where derivation ends.
bool TreeNodes::keyIs(int node, std::string_view key) const {
    while (at(node).keyKind == kKeyIsParentKeyAndText) {
        const std::string_view text = textBytes(node);
        // Equal sizes fail too, because they would leave nothing for the parent, whose key is not
        // empty.
        if (key.size() <= text.size() || !key.ends_with(text))
            return false;
        key.remove_suffix(text.size());
        node = parentOf(node);
    }
    switch (at(node).keyKind) {
    case kKeyIsText:
        return key == textBytes(node);
    case kKeyStored:
        return key == arena_.second(at(node).text);
    // A node without a key matches nothing, so addValid() never derives a key from such a parent.
    default:
        return false;
    }
}

int TreeNodes::find(QStringView key) const {
    std::string bytes;
    toUtf8(key, bytes);
    return findValid(bytes);
}

int TreeNodes::findUtf8(std::string_view key) const {
    std::string scratch;
    return findValid(validUtf8(key, scratch));
}

int TreeNodes::findValid(std::string_view key) const {
    if (key.empty() || slots_.empty())
        return kNoNode;
    const std::uint32_t slot = slots_[slotOf(hashOf(key), [&](int node) { return keyIs(node, key); })];
    return slot == 0 ? kNoNode : static_cast<int>(slot & kNodeMask) - 1;
}

template <class KeyIsIn>
std::size_t TreeNodes::slotOf(std::size_t hash, KeyIsIn&& keyIsIn) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = tagOf(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = slots_[i];
        if (slot == 0 || ((slot & ~kNodeMask) == tag && keyIsIn(static_cast<int>(slot & kNodeMask) - 1)))
            return i;
    }
}

void TreeNodes::growIndex() {
    slots_.assign(std::max<std::size_t>(16, slots_.size() * 2), 0);
    const std::size_t mask = slots_.size() - 1;
    // The children of a node follow it (as a fill adds them): its key is hashed once, and each
    // child's key from there with the child's text.
    int hashedParent = kNoNode;
    const KeyHash fresh;
    KeyHash parentHash;
    std::string bytes;
    // The slots are written at random: a batch of keys is hashed and their slots fetched
    // before any goes in, so that the cache misses overlap.
    constexpr int kBatch = 16;
    std::size_t hashes[kBatch];
    int nodes[kBatch];
    int batched = 0;
    const auto insertBatch = [&] {
        for (int b = 0; b < batched; ++b) {
            std::size_t i = hashes[b] & mask;
            while (slots_[i] != 0)
                i = (i + 1) & mask;
            slots_[i] = tagOf(hashes[b]) | static_cast<std::uint32_t>(nodes[b] + 1);
        }
        batched = 0;
    };
    for (int node = 0; node < count(); ++node) {
        const Node& n = at(node);
        if (n.keyKind == kNoKey)
            continue;
        KeyHash nodeHash = fresh;
        if (n.keyKind == kKeyIsParentKeyAndText && parentOf(node) == hashedParent) {
            nodeHash = parentHash;
            nodeHash.add(textBytes(node));
        } else if (n.keyKind == kKeyIsText) {
            nodeHash.add(textBytes(node));
        } else {
            bytes.clear();
            appendKey(node, bytes);
            nodeHash.add(bytes);
        }
        if (n.children > 0) {
            hashedParent = node;
            parentHash = nodeHash;
        }
        hashes[batched] = nodeHash.value();
        nodes[batched] = node;
        __builtin_prefetch(&slots_[hashes[batched] & mask], 1);
        if (++batched == kBatch)
            insertBatch();
    }
    insertBatch();
}

int TreeNodes::parent(int node) const {
    checkNode(node);
    return parentOf(node);
}

// For a parent other than kNoNode, call it only once the node is marked listed; otherwise lists_
// has no entry to refer to.
const std::vector<std::int32_t>& TreeNodes::siblings(int parent) const {
    return parent == kNoNode ? roots_ : *lists_.constFind(parent);
}

int TreeNodes::row(int node) const {
    checkNode(node);
    const int parent = parentOf(node);
    // Children in one run get their row by subtraction: node 6 under node 4 is row 1.
    if (parent != kNoNode && !at(parent).listed)
        return node - parent - 1;
    const std::vector<std::int32_t>& list = siblings(parent);
    return static_cast<int>(std::lower_bound(list.begin(), list.end(), node) - list.begin());
}

// Counts the children numbered below limit, which lets the model leave out waiting nodes. For node
// 4 with children 5 to 7, a limit of 7 gives 2, a limit of 20 is clamped to 3, and a limit of 3 to
// 0.
int TreeNodes::childCount(int parent, int limit) const {
    if (parent != kNoNode) {
        checkNode(parent);
        const Node& p = at(parent);
        if (!p.listed)
            return std::clamp(limit - parent - 1, 0, static_cast<int>(p.children));
    }
    // Once the view knows every node (nearly always), no search is needed.
    const std::vector<std::int32_t>& list = siblings(parent);
    if (limit >= count_)
        return static_cast<int>(list.size());
    // The list is sorted, so the position of the first number not below the limit is the count.
    return static_cast<int>(std::lower_bound(list.begin(), list.end(), limit) - list.begin());
}

int TreeNodes::child(int parent, int row) const {
    if (row < 0 || row >= childCount(parent))
        throw std::out_of_range("No child " + std::to_string(row) + " of tree node " + std::to_string(parent));
    return countedChild(parent, row);
}

int TreeNodes::countedChild(int parent, int row) const {
    if (parent != kNoNode && !at(parent).listed)
        return parent + 1 + row;
    return siblings(parent)[static_cast<std::size_t>(row)];
}

bool TreeNodes::expanded(int node) const {
    checkNode(node);
    return at(node).expanded;
}

void TreeNodes::setExpanded(int node, bool expanded) {
    checkNode(node);
    at(node).expanded = expanded ? 1 : 0;
}

void TreeNodes::clear() {
    // Assigned anew rather than cleared, so the memory of a large tree goes with it.
    chunks_.clear();
    count_ = 0;
    // Vectors made anew: assigning {} to one empties it and keeps its memory.
    roots_ = decltype(roots_)();
    lists_ = {};
    arena_ = {};
    slots_ = decltype(slots_)();
    keys_ = 0;
    hashedParent_ = kNoNode;  // the numbers are used again
}

}  // namespace pubs::forms::detail

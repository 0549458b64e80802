#pragma once

#include <QString>
#include <QStringView>

#include <span>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pubs::forms::detail {

// The items of a list view, kept small enough for a million rows.
//
// An item is a record of fields: 0 its key, 1 its text, 2 and up its sub-items, each a length
// and UTF-8 bytes, behind a count of fields (missing fields read as empty). Records are written
// straight into an arena of 64 KiB blocks, so growing never copies; an item costs a 32-bit
// reference to its record (block number, offset) besides the bytes. A changed field writes the
// whole record anew and leaves the old one as garbage, compacted away once it is more than half
// of the arena. Fields set in order on the record written last (the usual fill: add an item,
// then set its sub-items) are appended behind it instead.
//
// Keys are found through an open-addressing table of item numbers, each kept with 7 bits of its
// key's hash so that a probe seldom has to read a record. Once the table has outgrown the cache
// a probe stalls on memory, so a filter of three bits per key (all in one word) first tells
// whether a key can be in the list at all: a new key it has never seen joins the table later, in
// a batch whose cache misses overlap. A removal shifts the numbers of the items after it, so it
// only marks the table stale; the next lookup rebuilds it in one pass.
//
// A fill of many items (beginFill() to finishFill()) only hashes the keys while it appends, each
// as it is written, and checks them at its end, into a table sized once for all of them: the
// table is neither grown nor rebuilt on the way, and the keys go in ordered by slice of the
// table, so that each slice stays in the cache while its keys go in.
//
// Items are numbered from 0; a number outside 0..count()-1 throws std::out_of_range. A list holds
// up to kMaxItems items and 4 GiB of records; more throws std::length_error.
class ListItems {
public:
    static constexpr int kItemBits = 25;
    static constexpr int kMaxItems = (1 << kItemBits) - 2;

    ListItems() = default;
    ListItems(const ListItems&) = delete;
    ListItems& operator=(const ListItems&) = delete;

    int count() const { return static_cast<int>(records_.size()); }
    void checkItem(int item) const;

    // Appends an item and returns its number. A non-empty key another item has throws
    // KeyNotUniqueError and adds nothing.
    // `subItems` are the fields after the text, in order.
    int append(QStringView key, QStringView text, std::span<const QStringView> subItems = {});
    // The same with the fields given as UTF-8; invalid bytes read back as replacement
    // characters, as from a QString decoded from them.
    int appendUtf8(std::string_view key, std::string_view text,
                   std::span<const std::string_view> subItems = {});
    // The same with the text given in parts, joined.
    int appendUtf8(std::string_view key, std::span<const std::string_view> textParts,
                   std::span<const std::string_view> subItems);
    QString field(int item, int field) const;
    // Field 0 is the key, refused like in append() when another item has it.
    void setField(int item, int field, QStringView value);
    // The item with this non-empty key, or -1.
    int find(QStringView key) const;
    void remove(int item);
    // Puts the items in a new order: item i is the one that was item order[i]. `order` holds
    // every item once.
    void reorder(std::span<const int> order);
    // Removes every item; an open fill stays open.
    void clear();

    // From beginFill() on, append() and appendUtf8() leave keys unchecked; finishFill() checks
    // them. When two items share a key it throws KeyNotUniqueError and leaves the fill open,
    // for abandonFill() to take the fill's items out again. While a fill is open, find(),
    // remove(), a change of key and another beginFill() throw std::logic_error.
    void beginFill();
    void finishFill();
    void abandonFill();
    // The first item of the open fill, or -1 when none is open.
    int fillStart() const { return fillStart_; }

private:
    static constexpr int kOffsetBits = 16;
    static constexpr std::uint32_t kBlockSize = 1u << kOffsetBits;
    static constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kOffsetBits);
    static constexpr std::uint32_t kNoRecord = UINT32_MAX;

    // Blocks of records; see the class comment.
    struct Arena {
        std::vector<std::unique_ptr<char[]>> blocks;
        std::uint32_t tailBlock = 0;           // the block new records go to
        std::uint32_t tailUsed = kBlockSize;   // bytes used in it: full before the first record
        std::uint32_t lastRecord = kNoRecord;  // the record that ends the tail's used bytes
        std::uint32_t begun = kNoRecord;       // where begin() put the record being written
        bool begunInTail = false;              // rather than in a block of its own
        std::size_t used = 0;                  // bytes of all records

        const char* at(std::uint32_t ref) const;
        char* at(std::uint32_t ref);
        // Room for a record of at most `size` bytes: the free end of the tail block (a new block
        // when it lacks room), or a block of its own for a record longer than a block.
        char* begin(std::size_t size);
        // Keeps the record written at begin()'s place up to `end` and returns its reference; a
        // record not finished is overwritten by the next.
        std::uint32_t finish(const char* end);
        // The end of the last record when `size` more bytes fit behind it, else null.
        char* behindLast(std::size_t size);
        void extendLast(const char* end);
        std::uint32_t addBlock(std::size_t size);
    };

    template <class Field, class Text, class ItemText>
    int appendRecord(Text key, ItemText text, std::span<const Text> subItems);
    std::string_view keyOf(int item) const;
    void compactIfWasteful();
    void requireNoFill() const;

    // Makes the key table current, with room for `extra` more keys at a load of at most one half.
    void prepareIndex(std::size_t extra) const;
    // An empty table with room for `keys` at a load of at most one half.
    void resetIndex(std::size_t keys) const;
    // The slot that holds `key`, or else the free slot where it belongs; pending keys must be
    // in the table.
    std::size_t probe(std::string_view key, std::size_t hash) const;
    void occupy(std::size_t slot, int item, std::size_t hash) const;
    // Puts the keys of the items from indexed_ up to `end` into the table; they are unique.
    void indexPending(int end) const;
    // Puts the keys of the fill's items, from indexed_ (its start) on, into the table; one that
    // is there already throws KeyNotUniqueError and leaves the table stale.
    void indexChecked();
    // The filter: mayHave() is false for every key whose hash was never remembered.
    void remember(std::size_t hash) const;
    bool mayHave(std::size_t hash) const;
    std::uint64_t& filterWord(std::size_t hash) const;

    Arena arena_;
    std::size_t garbage_ = 0;              // bytes of records no item refers to
    std::vector<std::uint32_t> records_;   // item number -> record reference
    mutable std::string lookup_;           // the key of find() as a field

    // Item number + 1 in the low kItemBits, the top bits of its key's hash above; 0 is free.
    mutable std::vector<std::uint32_t> slots_;
    mutable std::vector<std::uint64_t> filter_;  // one word for every 16 slots
    std::vector<std::size_t> fillHashes_;  // the hash of each key of the open fill's items
    mutable int indexed_ = 0;  // the keys of the items from here on are only in filter_
    mutable bool indexStale_ = false;
    int fillStart_ = -1;
};

}  // namespace pubs::forms::detail

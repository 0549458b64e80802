#include "platform/forms/detail/list_items.h"

#include "platform/forms/key_not_unique_error.h"
#include "platform/sql/value.h"

#include <QByteArray>
#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <stdexcept>
#include <string>

namespace pubs::forms::detail {

namespace {

// Lengths are written 7 bits a byte, low bits first: texts under 128 bytes take one byte, and so
// does the field count of a record with fewer than 128 fields.
constexpr std::size_t kMaxLengthBytes = 5;

char* putLength(char* out, std::size_t length) {
    while (length >= 0x80) {
        *out++ = static_cast<char>((length & 0x7f) | 0x80);
        length >>= 7;
    }
    *out++ = static_cast<char>(length);
    return out;
}

std::size_t takeLength(const char*& p) {
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        length |= std::size_t{byte & 0x7fu} << shift;
        if (byte < 0x80)
            return length;
    }
}

// The most bytes a field of `text` takes: UTF-8 needs at most 3 bytes for one UTF-16 unit.
std::size_t fieldRoom(QStringView text) {
    return kMaxLengthBytes + 3 * static_cast<std::size_t>(text.size());
}

char* putField(char* out, std::string_view bytes) {
    out = putLength(out, bytes.size());
    if (!bytes.empty())  // an empty view may have no data at all, which memcpy must not get
        std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// Writes a field at `out`, which has fieldRoom(text) bytes, and returns its end. Ids, names and
// codes are nearly always ASCII, which is narrowed unit by unit behind a length known up front;
// anything else is written again through Qt's encoder.
char* putField(char* out, QStringView text) {
    const auto size = static_cast<std::size_t>(text.size());
    const char16_t* units = text.utf16();
    char* ascii = putLength(out, size);
    char16_t any = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight units at a time: a fill of a million items narrows some 60 million of them.
    __m128i seen = _mm_setzero_si128();
    for (; i + 8 <= size; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        seen = _mm_or_si128(seen, block);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(ascii + i), _mm_packus_epi16(block, block));
    }
    alignas(16) char16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), seen);
    for (const char16_t lane : lanes)
        any |= lane;
#endif
    for (; i < size; ++i) {
        any |= units[i];
        ascii[i] = static_cast<char>(units[i]);
    }
    if (any < 0x80)
        return ascii + size;
    const QByteArray utf8 = text.toUtf8();
    return putField(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// UTF-8 from outside the list, which may be invalid. ASCII is stored as it is; anything else goes
// through Qt's decoder, so that invalid bytes become replacement characters exactly as they do in
// a text that was decoded into a QString first.
struct ForeignUtf8 {
    explicit ForeignUtf8(std::string_view text) : bytes(text) {}
    std::string_view bytes;
};

// Copies `n` bytes and tells whether they are all ASCII, a word at a time with overlapping ends:
// the fields of a list are mostly shorter than 16 bytes, for which a call of memcpy and a second
// pass to look at the bytes cost more than the copy.
[[gnu::always_inline]] inline bool copyAscii(char* out, const char* in, std::size_t n) {
    std::uint64_t seen = 0;
    const auto move = [&](std::size_t at, auto word) {
        std::memcpy(&word, in + at, sizeof word);
        std::memcpy(out + at, &word, sizeof word);
        seen |= word;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 <= n; i += 8)
            move(i, std::uint64_t{});
        if (n % 8 != 0)
            move(n - 8, std::uint64_t{});
    } else if (n >= 4) {
        move(0, std::uint32_t{});
        move(n - 4, std::uint32_t{});
    } else {
        for (std::size_t i = 0; i < n; ++i)
            move(i, std::uint8_t{});
    }
    return (seen & 0x8080808080808080ull) == 0;
}

// An invalid byte becomes U+FFFD, three bytes.
std::size_t fieldRoom(ForeignUtf8 text) {
    return kMaxLengthBytes + 3 * text.bytes.size();
}

// The way of a text that is not ASCII, out of line so that the ASCII way stays small enough to
// be inlined where fields are written.
[[gnu::noinline]] char* putDecoded(char* out, std::string_view bytes) {
    const QString decoded = sql::textFromUtf8(bytes);
    return putField(out, QStringView(decoded));
}

inline char* putField(char* out, ForeignUtf8 text) {
    const std::size_t size = text.bytes.size();
    char* const bytes = putLength(out, size);
    if (copyAscii(bytes, text.bytes.data(), size))
        return bytes + size;
    return putDecoded(out, text.bytes);
}

// Foreign UTF-8 in parts, written as one field of the parts joined.
struct JoinedUtf8 {
    std::span<const std::string_view> parts;
};

std::size_t fieldRoom(JoinedUtf8 text) {
    std::size_t size = 0;
    for (const std::string_view part : text.parts)
        size += part.size();
    return kMaxLengthBytes + 3 * size;
}

char* putField(char* out, JoinedUtf8 text) {
    std::size_t size = 0;
    for (const std::string_view part : text.parts)
        size += part.size();
    char* const bytes = putLength(out, size);
    char* end = bytes;
    bool ascii = true;
    for (const std::string_view part : text.parts) {
        ascii = copyAscii(end, part.data(), part.size()) && ascii;
        end += part.size();
    }
    return ascii ? end : putDecoded(out, std::string_view(bytes, size));
}

// Reads the fields of one record in order; past its last field they read as empty.
class FieldReader {
public:
    explicit FieldReader(const char* record) : p_(record), left_(takeLength(p_)) {}

    std::size_t left() const { return left_; }
    const char* position() const { return p_; }
    std::string_view next() {
        if (left_ == 0)
            return {};
        --left_;
        const std::size_t length = takeLength(p_);
        const std::string_view field(p_, length);
        p_ += length;
        return field;
    }

private:
    const char* p_;
    std::size_t left_;
};

// The field written at `p`.
std::string_view fieldAt(const char* p) {
    const std::size_t length = takeLength(p);
    return {p, length};
}

std::string_view fieldOf(const char* record, int field) {
    FieldReader reader(record);
    for (int i = 0; i < field; ++i)
        reader.next();
    return reader.next();
}

std::size_t recordSize(const char* record) {
    FieldReader reader(record);
    while (reader.left() > 0)
        reader.next();
    return static_cast<std::size_t>(reader.position() - record);
}

// Eight bytes at a time with a multiply-xorshift step, then a full 64-bit mix, so that the high
// bits (tag, filter) are as good as the low ones (slot). Keys are short ids, hashed twice on
// their way in: this is a fraction of qHashBits' cost on them, and the process seed keeps the
// table's layout unpredictable.
std::size_t hashOf(std::string_view key) {
    static const std::uint64_t kSeed = 0x9e3779b97f4a7c15ull ^ std::uint64_t(qGlobalQHashSeed());
    constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdull;
    std::uint64_t h = kSeed ^ (key.size() * kMultiplier);
    const char* p = key.data();
    std::size_t left = key.size();
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 32;
    }
    if (left > 0) {
        // The last eight bytes, overlapping the ones before, when the key has eight: one load.
        std::uint64_t word = 0;
        if (key.size() >= 8) {
            std::memcpy(&word, key.data() + key.size() - 8, 8);
        } else {
            for (std::size_t i = 0; i < left; ++i)
                word |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
        }
        h = (h ^ word) * kMultiplier;
        h ^= h >> 32;
    }
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

constexpr std::uint32_t kItemMask = (1u << ListItems::kItemBits) - 1;

std::uint32_t tagOf(std::size_t hash) {
    return static_cast<std::uint32_t>(hash >> (8 * sizeof hash - (32 - ListItems::kItemBits)))
           << ListItems::kItemBits;
}

// A key's bits in the filter come from a remix of its hash, apart from the low bits that place
// it in the table (and pick its word of the filter).
constexpr std::size_t kSlotsPerFilterWord = 16;

std::uint64_t spreadOf(std::size_t hash) {
    return static_cast<std::uint64_t>(hash) * 0x9e3779b97f4a7c15u;
}

std::uint64_t filterBits(std::uint64_t spread) {
    return (std::uint64_t{1} << ((spread >> 22) & 63)) |
           (std::uint64_t{1} << ((spread >> 28) & 63)) |
           (std::uint64_t{1} << ((spread >> 34) & 63));
}

}  // namespace

const char* ListItems::Arena::at(std::uint32_t ref) const {
    return blocks[ref >> kOffsetBits].get() + (ref & (kBlockSize - 1));
}

char* ListItems::Arena::at(std::uint32_t ref) {
    return blocks[ref >> kOffsetBits].get() + (ref & (kBlockSize - 1));
}

char* ListItems::Arena::begin(std::size_t size) {
    begunInTail = size <= kBlockSize;
    if (!begunInTail) {
        begun = addBlock(size) << kOffsetBits;
    } else {
        if (kBlockSize - tailUsed < size) {
            tailBlock = addBlock(kBlockSize);
            tailUsed = 0;
            lastRecord = kNoRecord;
        }
        begun = (tailBlock << kOffsetBits) | tailUsed;
    }
    return at(begun);
}

std::uint32_t ListItems::Arena::finish(const char* end) {
    const auto size = static_cast<std::size_t>(end - at(begun));
    // A record in a block of its own leaves the tail as it was.
    if (begunInTail) {
        tailUsed += static_cast<std::uint32_t>(size);
        lastRecord = begun;
    }
    used += size;
    return begun;
}

char* ListItems::Arena::behindLast(std::size_t size) {
    if (lastRecord == kNoRecord || kBlockSize - tailUsed < size)
        return nullptr;
    return blocks[tailBlock].get() + tailUsed;
}

void ListItems::Arena::extendLast(const char* end) {
    const auto size = static_cast<std::uint32_t>(end - (blocks[tailBlock].get() + tailUsed));
    tailUsed += size;
    used += size;
}

std::uint32_t ListItems::Arena::addBlock(std::size_t size) {
    if (blocks.size() == kMaxBlocks)
        throw std::length_error("The list holds more text than it can address");
    blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    return static_cast<std::uint32_t>(blocks.size() - 1);
}

void ListItems::checkItem(int item) const {
    if (item < 0 || item >= count())
        throw std::out_of_range("No list item " + std::to_string(item));
}

int ListItems::append(QStringView key, QStringView text, std::span<const QStringView> subItems) {
    return appendRecord<QStringView>(key, text, subItems);
}

int ListItems::appendUtf8(std::string_view key, std::string_view text,
                          std::span<const std::string_view> subItems) {
    return appendRecord<ForeignUtf8>(key, ForeignUtf8(text), subItems);
}

int ListItems::appendUtf8(std::string_view key, std::span<const std::string_view> textParts,
                          std::span<const std::string_view> subItems) {
    return appendRecord<ForeignUtf8>(key, JoinedUtf8{textParts}, subItems);
}

// `Field` is the form each text is written in: the text itself, or a wrapper that says how;
// `ItemText` is the item's text in such a form.
template <class Field, class Text, class ItemText>
int ListItems::appendRecord(Text key, ItemText text, std::span<const Text> subItems) {
    const int item = count();
    if (item == kMaxItems)
        throw std::length_error("The list cannot hold more items");
    std::size_t room = kMaxLengthBytes + fieldRoom(Field(key)) + fieldRoom(text);
    for (const Text subItem : subItems)
        room += fieldRoom(Field(subItem));
    char* const record = arena_.begin(room);
    char* const keyField = putLength(record, 2 + subItems.size());
    char* end = putField(keyField, Field(key));

    // The key's word of the filter is fetched while the rest of the record is written: once the
    // list has outgrown the cache that fetch is a miss, and the writing hides it. A fill checks
    // its keys at its end, by the hashes taken here, while each key is still in the cache.
    const std::string_view storedKey = fieldAt(keyField);
    const std::size_t hash = storedKey.empty() ? 0 : hashOf(storedKey);
    const std::string_view newKey = fillStart_ < 0 ? storedKey : std::string_view();
    if (!newKey.empty()) {
        prepareIndex(1);
        __builtin_prefetch(&filterWord(hash));
    }
    end = putField(end, text);
    for (const Text subItem : subItems)
        end = putField(end, Field(subItem));

    std::size_t slot = 0;
    bool probed = false;
    if (!newKey.empty() && mayHave(hash)) {
        indexPending(count());
        slot = probe(newKey, hash);
        if (slots_[slot] != 0)
            throw KeyNotUniqueError();
        probed = true;
    }
    records_.push_back(arena_.finish(end));
    if (fillStart_ >= 0) {
        try {
            fillHashes_.push_back(hash);
        } catch (...) {
            records_.pop_back();
            throw;
        }
    } else if (probed) {
        occupy(slot, item, hash);
        indexed_ = item + 1;
    } else if (!newKey.empty()) {
        remember(hash);
    }
    return item;
}

QString ListItems::field(int item, int field) const {
    checkItem(item);
    const std::string_view bytes = fieldOf(arena_.at(records_[item]), field);
    return sql::textFromUtf8(bytes);
}

void ListItems::setField(int item, int field, QStringView value) {
    checkItem(item);
    if (field == 0)
        requireNoFill();
    const std::uint32_t ref = records_[item];
    char* const old = arena_.at(ref);

    // A field past the last one of the record written last goes right behind it, after empty
    // fields for any skipped; only the count (one byte below 128) changes.
    const auto fields = static_cast<unsigned char>(*old);
    if (ref == arena_.lastRecord && field >= fields && field < 0x7f) {
        const auto skipped = static_cast<std::size_t>(field - fields);
        if (char* end = arena_.behindLast(skipped + fieldRoom(value))) {
            std::memset(end, 0, skipped);
            arena_.extendLast(putField(end + skipped, value));
            *old = static_cast<char>(field + 1);
            return;
        }
    }

    const std::size_t oldSize = recordSize(old);
    FieldReader reader(old);
    const std::size_t count = std::max(reader.left(), static_cast<std::size_t>(field) + 1);
    char* const record = arena_.begin(kMaxLengthBytes + oldSize + count + fieldRoom(value));
    char* end = putLength(record, count);
    std::string_view oldKey;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view current = reader.next();
        if (i == 0)
            oldKey = current;
        end = i == static_cast<std::size_t>(field) ? putField(end, value) : putField(end, current);
    }

    bool indexIt = false;
    std::size_t hash = 0;
    std::size_t slot = 0;
    if (field == 0) {
        const std::string_view newKey = fieldOf(record, 0);
        if (newKey != oldKey && !newKey.empty()) {
            hash = hashOf(newKey);
            prepareIndex(1);
            indexPending(ListItems::count());
            slot = probe(newKey, hash);
            if (slots_[slot] != 0)
                throw KeyNotUniqueError();
        }
        // A key cannot be taken out of an open-addressing table in place.
        if (newKey != oldKey && !oldKey.empty())
            indexStale_ = true;
        indexIt = oldKey.empty() && !newKey.empty();
    }
    records_[item] = arena_.finish(end);
    garbage_ += oldSize;
    if (indexIt)
        occupy(slot, item, hash);
    compactIfWasteful();
}

int ListItems::find(QStringView key) const {
    requireNoFill();
    lookup_.resize(fieldRoom(key));
    putField(lookup_.data(), key);
    const char* field = lookup_.data();
    const std::size_t length = takeLength(field);
    const std::string_view bytes(field, length);
    if (bytes.empty())
        return -1;
    const std::size_t hash = hashOf(bytes);
    prepareIndex(0);
    if (!mayHave(hash))
        return -1;
    indexPending(count());
    return static_cast<int>(slots_[probe(bytes, hash)] & kItemMask) - 1;
}

void ListItems::remove(int item) {
    checkItem(item);
    requireNoFill();
    garbage_ += recordSize(arena_.at(records_[item]));
    records_.erase(records_.begin() + item);
    indexStale_ = true;
    compactIfWasteful();
}

void ListItems::reorder(std::span<const int> order) {
    requireNoFill();
    if (order.size() != records_.size())
        throw std::invalid_argument("An order of the items must name each of them once");
    std::vector<std::uint32_t> records(records_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        checkItem(order[i]);
        records[i] = records_[std::size_t(order[i])];
    }
    records_ = std::move(records);
    indexStale_ = true;
}

void ListItems::clear() {
    // Vectors made anew: assigning {} to one empties it and keeps its memory.
    arena_ = {};
    garbage_ = 0;
    records_ = decltype(records_)();
    slots_ = decltype(slots_)();
    filter_ = decltype(filter_)();
    fillHashes_ = decltype(fillHashes_)();
    indexed_ = 0;
    indexStale_ = false;
    if (fillStart_ > 0)
        fillStart_ = 0;
}

void ListItems::beginFill() {
    requireNoFill();
    fillStart_ = count();
}

void ListItems::finishFill() {
    if (fillStart_ < 0)
        throw std::logic_error("No fill of the list is open");
    if (fillStart_ < count()) {
        // One table for every key, sized once: the fill's keys go in checked, after the keys
        // from before the fill that only the filter knows.
        if (indexStale_ || slots_.size() < records_.size() * 2)
            resetIndex(records_.size());
        indexPending(fillStart_);
        indexChecked();
    }
    fillHashes_ = decltype(fillHashes_)();
    fillStart_ = -1;
}

void ListItems::abandonFill() {
    if (fillStart_ < 0)
        throw std::logic_error("No fill of the list is open");
    const int first = fillStart_;
    fillStart_ = -1;
    fillHashes_ = decltype(fillHashes_)();
    if (first == 0) {
        clear();
        return;
    }
    for (int item = first; item < count(); ++item)
        garbage_ += recordSize(arena_.at(records_[item]));
    records_.resize(static_cast<std::size_t>(first));
    indexStale_ = true;
    compactIfWasteful();
}

void ListItems::requireNoFill() const {
    if (fillStart_ >= 0)
        throw std::logic_error("The list is being filled");
}

std::string_view ListItems::keyOf(int item) const {
    return fieldOf(arena_.at(records_[item]), 0);
}

void ListItems::compactIfWasteful() {
    if (garbage_ <= kBlockSize || garbage_ * 2 <= arena_.used)
        return;
    // Built aside and swapped in, so a failure leaves the items as they were.
    Arena compacted;
    std::vector<std::uint32_t> records;
    records.reserve(records_.size());
    for (const std::uint32_t ref : records_) {
        const char* record = arena_.at(ref);
        const std::size_t size = recordSize(record);
        char* copy = compacted.begin(size);
        std::memcpy(copy, record, size);
        records.push_back(compacted.finish(copy + size));
    }
    arena_ = std::move(compacted);
    records_ = std::move(records);
    garbage_ = 0;
}

void ListItems::prepareIndex(std::size_t extra) const {
    if (indexStale_ || slots_.empty() || (records_.size() + extra) * 2 > slots_.size()) {
        resetIndex(records_.size() + extra);
        indexPending(count());
    }
}

void ListItems::resetIndex(std::size_t keys) const {
    std::size_t size = 16;
    while (size < keys * 2)
        size *= 2;
    slots_ = std::vector<std::uint32_t>(size, 0);
    filter_ = std::vector<std::uint64_t>(size / kSlotsPerFilterWord, 0);
    indexed_ = 0;
    indexStale_ = false;
}

// The slots are written at random: hashing a batch of keys first and fetching their slots ahead
// lets the cache misses overlap.
constexpr int kIndexBatch = 32;
constexpr std::size_t kIndexAhead = 16;

void ListItems::indexPending(int end) const {
    const std::size_t mask = slots_.size() - 1;
    std::string_view keys[kIndexBatch];
    std::size_t hashes[kIndexBatch];
    for (int first = indexed_; first < end; first += kIndexBatch) {
        const int batch = std::min(kIndexBatch, end - first);
        for (int i = 0; i < batch; ++i) {
            keys[i] = keyOf(first + i);
            hashes[i] = hashOf(keys[i]);
            __builtin_prefetch(&slots_[hashes[i] & mask], 1);
        }
        for (int i = 0; i < batch; ++i) {
            if (keys[i].empty())
                continue;
            // The keys of the list are unique: only a free slot is looked for.
            std::size_t slot = hashes[i] & mask;
            while (slots_[slot] != 0)
                slot = (slot + 1) & mask;
            occupy(slot, first + i, hashes[i]);
        }
    }
    indexed_ = end;
}

// A slice of the table this many slots long (64 KiB, and its filter's 8 KiB) stays in the cache
// while the keys whose home is in it go in.
constexpr int kSliceSlotBits = 14;

void ListItems::indexChecked() {
    // The keys go in slice by slice of the table, ordered by the high bits of their home slots
    // (a counting sort): in their order of arrival each would miss the cache once the table has
    // outgrown it. A key's own bytes are read again only when a slot's tag matches its hash.
    const std::size_t mask = slots_.size() - 1;
    const int slotBits = std::countr_zero(slots_.size());
    const int sliceShift = std::min(slotBits, kSliceSlotBits);
    std::vector<std::uint32_t> starts((std::size_t{1} << (slotBits - sliceShift)) + 1, 0);
    // An empty key hashes to 0; a key whose hash is 0 is read to tell.
    const auto hasKey = [this](int item, std::size_t hash) { return hash != 0 || !keyOf(item).empty(); };
    const auto hashOfItem = [this](int item) { return fillHashes_[static_cast<std::size_t>(item - fillStart_)]; };
    std::size_t keys = 0;
    for (int item = indexed_; item < count(); ++item) {
        const std::size_t hash = hashOfItem(item);
        if (hasKey(item, hash)) {
            ++starts[((hash & mask) >> sliceShift) + 1];
            ++keys;
        }
    }
    for (std::size_t slice = 1; slice < starts.size(); ++slice)
        starts[slice] += starts[slice - 1];
    const auto sortedHashes = std::make_unique_for_overwrite<std::size_t[]>(keys);
    const auto sortedItems = std::make_unique_for_overwrite<std::uint32_t[]>(keys);
    for (int item = indexed_; item < count(); ++item) {
        const std::size_t hash = hashOfItem(item);
        if (hasKey(item, hash)) {
            const std::uint32_t at = starts[(hash & mask) >> sliceShift]++;
            sortedHashes[at] = hash;
            sortedItems[at] = static_cast<std::uint32_t>(item);
        }
    }
    fillHashes_ = decltype(fillHashes_)();

    // Each key's slot and filter word are fetched a few keys ahead: a slice stays in the cache,
    // though not in its nearest level.
    for (std::size_t i = 0; i < keys; ++i) {
        if (i + kIndexAhead < keys) {
            __builtin_prefetch(&slots_[sortedHashes[i + kIndexAhead] & mask], 1);
            __builtin_prefetch(&filterWord(sortedHashes[i + kIndexAhead]), 1);
        }
        const std::size_t hash = sortedHashes[i];
        const auto item = static_cast<int>(sortedItems[i]);
        const std::uint32_t tag = tagOf(hash);
        std::size_t slot = hash & mask;
        for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
            const std::uint32_t entry = slots_[slot];
            if ((entry & ~kItemMask) == tag &&
                keyOf(static_cast<int>((entry & kItemMask) - 1)) == keyOf(item)) {
                indexStale_ = true;  // the table holds some of the fill's keys
                throw KeyNotUniqueError();
            }
        }
        occupy(slot, item, hash);
    }
    indexed_ = count();
}

std::size_t ListItems::probe(std::string_view key, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = tagOf(hash);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = slots_[slot];
        if (entry == 0 || ((entry & ~kItemMask) == tag &&
                           keyOf(static_cast<int>((entry & kItemMask) - 1)) == key))
            return slot;
    }
}

void ListItems::occupy(std::size_t slot, int item, std::size_t hash) const {
    slots_[slot] = tagOf(hash) | (static_cast<std::uint32_t>(item) + 1);
    remember(hash);
}

void ListItems::remember(std::size_t hash) const {
    filterWord(hash) |= filterBits(spreadOf(hash));
}

bool ListItems::mayHave(std::size_t hash) const {
    const std::uint64_t bits = filterBits(spreadOf(hash));
    return (filterWord(hash) & bits) == bits;
}

// The word that covers the key's home slot, so that the filter is read and written where the
// table is.
std::uint64_t& ListItems::filterWord(std::size_t hash) const {
    return filter_[(hash & (slots_.size() - 1)) / kSlotsPerFilterWord];
}

}  // namespace pubs::forms::detail

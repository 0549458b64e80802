/*
 * Encodes key values into one byte buffer and decodes them again, with a second vector holding the
 * offset where each row's key begins. A row is written by startRow() and then one value per key
 * column; the buffer marks neither a row's end nor its column count, so key() relies on finding
 * exactly columns_ values. Offsets are kept rather than pointers because growth may move the
 * buffer. Numbers are stored in the machine's own byte order.
 */
#include "platform/sql/cursor/packed_keys.h"

#include <QString>

#include <cstring>

namespace pubs::sql {

namespace {

// Each value is a tag byte, then what the tag needs: eight bytes of a number, or a length
// (seven bits a byte, lowest first) and that many bytes.
enum Tag : char { kNull, kFalse, kTrue, kInteger, kDouble, kText, kBytes };

}  // namespace

void PackedKeys::startRow() {
    starts_.push_back(qsizetype(bytes_.size()));
}

// The high bit of a byte says that another follows. 300 becomes 0xAC 0x02: its low seven bits are
// 0x2C, and 300 >> 7 is 2. The test stands at the loop's end so that a length of 0 still writes
// its one byte.
void PackedKeys::addLength(std::size_t length) {
    do {
        const auto low = char(length & 0x7f);
        length >>= 7;
        bytes_.push_back(length ? char(low | 0x80) : low);
    } while (length);
}

void PackedKeys::addText(std::string_view utf8) {
    bytes_.push_back(kText);
    addLength(utf8.size());
    bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
}

void PackedKeys::addValue(const Value& value) {
    const auto appendScalar = [this](Tag tag, auto scalar) {
        bytes_.push_back(tag);
        const auto* at = reinterpret_cast<const char*>(&scalar);
        bytes_.insert(bytes_.end(), at, at + sizeof scalar);
    };
    if (isNull(value)) {
        bytes_.push_back(kNull);
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        bytes_.push_back(value.toBool() ? kTrue : kFalse);
        return;
    // Each integer width is stored as 64 bits, so key() returns a qint64 whichever of these types
    // came in.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        appendScalar(kInteger, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        appendScalar(kDouble, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        bytes_.push_back(kBytes);
        addLength(std::size_t(data.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return;
    }
    default: {
        // Texts, and decimals, which the drivers give as texts of digits.
        const QByteArray utf8 = value.toString().toUtf8();
        addText(std::string_view(utf8.constData(), std::size_t(utf8.size())));
        return;
    }
    }
}

// The new key may be longer than the old one, so it goes at the buffer's end and only this row's
// offset moves. A row begun with startRow() needs all its values before this runs, or its key
// would start with these bytes.
void PackedKeys::replace(qsizetype row, const QList<Value>& key) {
    starts_.at(std::size_t(row)) = qsizetype(bytes_.size());
    for (const Value& value : key)
        addValue(value);
}

QList<Value> PackedKeys::key(qsizetype row) const {
    const char* at = bytes_.data() + starts_.at(std::size_t(row));
    const auto readLength = [&at] {
        std::size_t length = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(*at++);
            length |= std::size_t(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return length;
        }
    };
    QList<Value> key;
    key.reserve(columns_);
    for (int c = 0; c < columns_; ++c) {
        switch (*at++) {
        case kNull:
            key.append(nullValue());
            break;
        case kFalse:
        case kTrue:
            // The switch has already stepped past the tag, so it is read back from one byte
            // behind.
            key.append(at[-1] == kTrue);
            break;
        case kInteger: {
            qint64 number = 0;
            // Copied rather than read through a cast pointer, since a number can start at an
            // unaligned offset.
            std::memcpy(&number, at, sizeof number);
            key.append(number);
            at += sizeof number;
            break;
        }
        case kDouble: {
            double number = 0;
            std::memcpy(&number, at, sizeof number);
            key.append(number);
            at += sizeof number;
            break;
        }
        case kText: {
            const std::size_t length = readLength();
            key.append(QString::fromUtf8(at, qsizetype(length)));
            at += length;
            break;
        }
        default: {
            const std::size_t length = readLength();
            key.append(QByteArray(at, qsizetype(length)));
            at += length;
            break;
        }
        }
    }
    return key;
}

void PackedKeys::squeeze() {
    bytes_.shrink_to_fit();
    starts_.shrink_to_fit();
}

}  // namespace pubs::sql

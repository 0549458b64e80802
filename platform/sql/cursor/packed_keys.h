#pragma once

#include "platform/sql/value.h"

#include <QList>

#include <string_view>
#include <vector>

namespace pubs::sql {

// The primary-key values of a cursor's rows, packed one row after another into one buffer: a
// text key costs its UTF-8 bytes and a few more, not a value object per column, so a keyset
// over a large table stays small.
//
//   PackedKeys keys(1);                 // one key column
//   keys.startRow();
//   keys.addText("172-32-1176");        // row 0
//   keys.key(0);                        // {QString("172-32-1176")}
class PackedKeys {
public:
    explicit PackedKeys(int columns = 0) : columns_(columns) {}

    qsizetype size() const { return qsizetype(starts_.size()); }
    // Starts the key of the next row; its `columns` values follow in key order.
    void startRow();
    void addValue(const Value& value);
    // A text value as the UTF-8 bytes an engine holds it in.
    void addText(std::string_view utf8);
    // Gives `row` a new key, as after an update that changed it; its old bytes stay unused.
    void replace(qsizetype row, const QList<Value>& key);
    QList<Value> key(qsizetype row) const;
    // Gives back the room kept for growth, once no more rows come.
    void squeeze();

private:
    void addLength(std::size_t length);

    int columns_;
    std::vector<char> bytes_;
    std::vector<qsizetype> starts_;  // where each row's key begins in bytes_
};

}  // namespace pubs::sql

#pragma once

#include <span>

#include "platform/forms/detail/list_items.h"

#include <QAbstractItemModel>
#include <QList>
#include <QString>

namespace pubs::forms::detail {

// The model behind a ListView: one row per item, column 0 the item's text, column n its
// sub-item n.
//
// Appended items are not announced one by one: they wait as pending rows, and flush() announces
// all of them in one insertion. The model flushes before it adds a column or removes a row, and
// from a call it posts at the first append; the view flushes before it handles any event (paint,
// layout, mouse, keys). rowCount() counts only announced rows, so a view never meets a row it was
// not told about; changes to pending rows need no announcement at all.
class ListModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit ListModel(QObject* parent = nullptr);

    void addColumn(const QString& header, int widthTwips, Qt::Alignment alignment);
    // columnCount() without a model index, for the checks of every add.
    int columns() const { return static_cast<int>(columns_.size()); }
    QString columnHeader(int column) const;
    int columnWidthTwips(int column) const;
    Qt::Alignment columnAlignment(int column) const;

    const ListItems& items() const { return items_; }
    int add(const QString& key, const QString& text, std::span<const QStringView> subItems = {});
    int addUtf8(std::string_view key, std::string_view text,
                std::span<const std::string_view> subItems);
    int addUtf8(std::string_view key, std::span<const std::string_view> textParts,
                std::span<const std::string_view> subItems);
    // Field 0 is the key, 1 the text, n + 1 sub-item n.
    void setField(int item, int field, const QString& value);
    void remove(int item);
    void clear();
    void flush();
    // A fill of many items, see ListItems; a refused or abandoned fill's rows go again, with
    // their removal announced when they were.
    void beginFill();
    void finishFill();
    void abandonFill();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Orders the items by the texts of one column, as the user's language orders words (digits
    // by their numbers, upper and lower case alike; English rules in the C locale); items of
    // equal texts keep their order.
    // The selection and the current item stay with their items.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Column {
        QString header;
        int widthTwips;
        Qt::Alignment alignment;
    };

    // Posts the call that announces the pending rows, once.
    void postFlush() {
        if (!flushPosted_)
            postFirstFlush();
    }
    void postFirstFlush();
    void flushPosted();
    const Column& column(int column) const;

    QList<Column> columns_;
    ListItems items_;
    int announced_ = 0;
    bool flushPosted_ = false;
};

}  // namespace pubs::forms::detail

#pragma once

#include "platform/forms/conflict_rows.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace pubs::forms::detail {

// The table of the conflict view: one line per field the user changed, of every row that was
// refused, with the field's values when read, the user's and as stored now. For the rows of a
// batch each line also names its row and what was decided for it; a decided row's lines can no
// longer be selected.
class ConflictModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum class Column { Row, Field, Read, Yours, Stored, Decision };

    // `rowHeading` heads the column that names the rows of a batch; for one row saved alone it
    // is empty, and there is no such column, nor one of decisions.
    ConflictModel(QList<ConflictRow> rows, QString rowHeading, QObject* parent = nullptr);

    const QList<ConflictRow>& rows() const { return rows_; }
    // The row (of rows()) a line of the table belongs to.
    int rowOfLine(int line) const { return lines_[std::size_t(line)].row; }
    std::optional<Resolution> resolution(int row) const { return resolutions_[std::size_t(row)]; }
    void decide(int row, Resolution resolution);
    bool allDecided() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Line {
        int row;
        int field;
    };

    QString text(const Line& line, Column column) const;

    QList<ConflictRow> rows_;
    QString rowHeading_;
    std::vector<Column> columns_;
    std::vector<Line> lines_;
    std::vector<std::optional<Resolution>> resolutions_;
};

}  // namespace pubs::forms::detail

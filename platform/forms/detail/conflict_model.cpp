/*
 * Flattens the refused rows into table lines, one per changed field, while decisions are kept per
 * row and shared by all lines of that row. The constructor fixes lines and columns for good; after
 * that only decide() changes state, and it tells the views. data() and headerData() find out what
 * a column means through columns_, so the same code serves the table with and without the batch
 * columns.
 */
#include "platform/forms/detail/conflict_model.h"

#include <QFont>

#include <algorithm>

namespace pubs::forms::detail {

namespace {

QString decisionText(Resolution resolution) {
    return resolution == Resolution::KeepMine ? ConflictModel::tr("Keep mine") : ConflictModel::tr("Take theirs");
}

}  // namespace

ConflictModel::ConflictModel(QList<ConflictRow> rows, QString rowHeading, QObject* parent)
    : QAbstractTableModel(parent),
      rows_(std::move(rows)),
      rowHeading_(std::move(rowHeading)),
      resolutions_(std::size_t(rows_.size())) {
    // The heading alone tells the two forms apart: with one the table has six columns, without one
    // the four in the middle.
    const bool batch = !rowHeading_.isEmpty();
    if (batch)
        columns_.push_back(Column::Row);
    columns_.insert(columns_.end(), {Column::Field, Column::Read, Column::Yours, Column::Stored});
    if (batch)
        columns_.push_back(Column::Decision);
    // Two rows with two and one changed fields give the lines {0,0}, {0,1}, {1,0}. A row without
    // fields gets no line but still counts in allDecided().
    for (int r = 0; r < rows_.size(); ++r)
        for (int f = 0; f < rows_[r].fields.size(); ++f)
            lines_.push_back({r, f});
}

// `row` counts rows(), not table lines, and is not range-checked; rowOfLine() converts. A later
// decision replaces the earlier one.
void ConflictModel::decide(int row, Resolution resolution) {
    resolutions_[std::size_t(row)] = resolution;
    // The whole line is announced, not just its decision cell, because flags() now answers
    // differently for every cell of it.
    for (int line = 0; line < int(lines_.size()); ++line)
        if (lines_[std::size_t(line)].row == row)
            Q_EMIT dataChanged(index(line, 0), index(line, columnCount() - 1));
}

// True when there are no rows at all.
bool ConflictModel::allDecided() const {
    return std::all_of(resolutions_.begin(), resolutions_.end(),
                       [](const std::optional<Resolution>& r) { return r.has_value(); });
}

int ConflictModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no cell has children.
    return parent.isValid() ? 0 : int(lines_.size());
}

int ConflictModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QString ConflictModel::text(const Line& line, Column column) const {
    const ConflictRow& row = rows_[line.row];
    const ConflictField& field = row.fields[line.field];
    switch (column) {
    case Column::Row:
        return row.row;
    case Column::Field:
        return field.field;
    case Column::Read:
        return field.read;
    case Column::Yours:
        return field.yours;
    case Column::Stored:
        return row.gone ? tr("(deleted)") : field.stored;
    case Column::Decision:
        break;
    }
    // Only the decision column gets here; the text repeats on each line of the row and is blank
    // until decide() is called.
    const std::optional<Resolution> decided = resolutions_[std::size_t(line.row)];
    return decided ? decisionText(*decided) : QString();
}

QVariant ConflictModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Line& line = lines_[std::size_t(index.row())];
    const Column column = columns_[std::size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return text(line, column);
    case Qt::AccessibleTextRole: {
        // A screen reader says nothing for an empty cell; an emptied value is worth saying.
        const QString shown = text(line, column);
        if (!shown.isEmpty())
            return shown;
        return column == Column::Decision ? tr("not decided") : tr("empty");
    }
    case Qt::FontRole:
        // Italics set the deleted marker apart from a stored value that happens to read the same.
        if (column == Column::Stored && rows_[line.row].gone) {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        return {};
    default:
        return {};
    }
}

QVariant ConflictModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= int(columns_.size()))
        return {};
    switch (columns_[std::size_t(section)]) {
    case Column::Row:
        return rowHeading_;
    case Column::Field:
        return tr("Field");
    case Column::Read:
        return tr("When read");
    case Column::Yours:
        return tr("Yours");
    case Column::Stored:
        return tr("Stored now");
    case Column::Decision:
        return tr("Decision");
    }
    return {};
}

Qt::ItemFlags ConflictModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Tests whether a decision exists, not which one it is.
    if (resolutions_[std::size_t(lines_[std::size_t(index.row())].row)])
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace pubs::forms::detail

/*
 * A flat table model. Its rows are sourceCount_ rows read from the source function, followed by
 * rows added by hand. The captions decide the column count. Each change is wrapped in the matching
 * begin/end notifications, so attached views update rows, columns or the whole model. SetRows and
 * Clear reset everything; AppendRows inserts at the end when the shown rows stay valid.
 */
#include "ui/ListRows.h"

#include <algorithm>
#include <utility>

namespace ui {

TListRows::TListRows(QObject* parent) : QAbstractTableModel(parent) {}

void TListRows::SetCaptions(const QStringList& captions) {
  const int before = static_cast<int>(captions_.size());
  const int after = static_cast<int>(captions.size());
  if (after > before) {
    // New columns go after the old ones. Going from 2 to 5 captions inserts columns 2 to 4.
    beginInsertColumns(QModelIndex(), before, after - 1);
    captions_ = captions;
    endInsertColumns();
  } else if (after < before) {
    // Going from 5 to 2 captions removes columns 2 to 4.
    beginRemoveColumns(QModelIndex(), after, before - 1);
    captions_ = captions;
    endRemoveColumns();
  } else {
    captions_ = captions;
  }
  // The header is refreshed even when the count is unchanged, because the texts may differ.
  if (after > 0)
    emit headerDataChanged(Qt::Horizontal, 0, after - 1);
}

void TListRows::SetRows(int count, TCellSource cell) {
  beginResetModel();
  added_.clear();
  // Without a source function there are no source rows, and a negative count becomes 0.
  sourceCount_ = cell ? std::max(count, 0) : 0;
  source_ = std::move(cell);
  endResetModel();
}

void TListRows::AppendRows(int count, TCellSource cell) {
  const int shown = RowCount();
  // Falls back to a reset in three cases: hand-added rows exist (they would otherwise sit between
  // old and new source rows), there is no source, or the new count is smaller than what is shown.
  if (!added_.empty() || !cell || count < shown) {
    SetRows(count, std::move(cell));
    return;
  }
  // The new function replaces the old one even when no rows are added.
  source_ = std::move(cell);
  if (count == shown)
    return;
  // With 10 rows shown and a count of 15, rows 10 to 14 are inserted.
  beginInsertRows(QModelIndex(), shown, count - 1);
  sourceCount_ = count;
  endInsertRows();
}

void TListRows::AddRow(QStringList cells) {
  const int row = RowCount();
  // A hand-added row always lands after every existing row.
  beginInsertRows(QModelIndex(), row, row);
  added_.push_back(std::move(cells));
  endInsertRows();
}

void TListRows::Clear() {
  SetRows(0, nullptr);
}

QString TListRows::Cell(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0)
    return QString();
  if (row < sourceCount_)
    return column < columnCount() ? source_(row, column) : QString();
  const QStringList& cells = added_[static_cast<std::size_t>(row - sourceCount_)];
  // A hand-added row with fewer cells than columns shows blanks in the missing cells.
  return column < cells.size() ? cells[column] : QString();
}

int TListRows::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent index has no children.
  return parent.isValid() ? 0 : RowCount();
}

int TListRows::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant TListRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
    return QVariant();
  return Cell(index.row(), index.column());
}

QVariant TListRows::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) ||
      section < 0 || section >= captions_.size())
    return QVariant();
  return captions_[section];
}

Qt::ItemFlags TListRows::flags(const QModelIndex& index) const {
  // Cells can be selected but not edited.
  return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

}  // namespace ui

// The rows of a report list view as Qt's item views ask for them. The rows either come
// from a source the owner keeps (a count and a function giving one cell), so a list of
// any length costs no copy and Qt converts only the cells it paints, or are added one at
// a time and held here (for short lists built by hand).
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <vector>

namespace ui {

// The text of the cell at `row` and `column` of a source's rows; called only with
// 0 <= row < the count given with it and 0 <= column < the column count.
using TCellSource = std::function<QString(int row, int column)>;

class TListRows : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TListRows(QObject* parent = nullptr);

  // The column captions; their number is the number of columns.
  void SetCaptions(const QStringList& captions);
  // `count` rows from `cell` in place of every row shown.
  void SetRows(int count, TCellSource cell);
  // `count` rows from `cell`, whose first RowCount() rows are those shown: only the rows
  // after them are new, so the view keeps its selection and scroll position.
  void AppendRows(int count, TCellSource cell);
  void AddRow(QStringList cells);
  void Clear();

  int RowCount() const { return sourceCount_ + static_cast<int>(added_.size()); }
  QString Cell(int row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QStringList captions_;
  int sourceCount_ = 0;
  TCellSource source_;
  // Rows added by hand come after the source's rows.
  std::vector<QStringList> added_;
};

}  // namespace ui

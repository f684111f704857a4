/*
 * Wraps Qt widgets as the class library's page control, tab sheet and list view. A tab sheet adds
 * itself to its page control and reads or writes its caption and visibility through that control
 * by its current index. Column changes are pushed into the view's header captions and widths, and
 * row calls pass straight to the TListRows model the view sets up.
 */
#include "ui/ComCtrls.h"

#include <QHeaderView>
#include <utility>

namespace ui {

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {}

TTabSheet* TPageControl::Pages(int index) const {
  return qobject_cast<TTabSheet*>(widget(index));
}

TTabSheet::TTabSheet(TPageControl& pageControl) : pageControl_(pageControl) {
  pageControl_.addTab(this, QString());
}

QString TTabSheet::Caption() const {
  // indexOf looks the sheet up on every call, so the sheet still finds its tab after other tabs
  // are removed.
  return pageControl_.tabText(pageControl_.indexOf(this));
}

void TTabSheet::SetCaption(const QString& caption) {
  pageControl_.setTabText(pageControl_.indexOf(this), caption);
}

bool TTabSheet::TabVisible() const {
  return pageControl_.isTabVisible(pageControl_.indexOf(this));
}

void TTabSheet::SetTabVisible(bool visible) {
  pageControl_.setTabVisible(pageControl_.indexOf(this), visible);
}

void TListColumn::SetCaption(const QString& caption) {
  caption_ = caption;
  Changed();
}

void TListColumn::SetWidth(int width) {
  width_ = width;
  Changed();
}

TListColumns::TListColumns(TListView& listView) : TCollection(&listView), listView_(listView) {}

// Any change rebuilds every caption and width, so a column's position in the collection is its
// header section.
void TListColumns::Update(TCollectionItem*) {
  QStringList labels;
  for (int i = 0; i < Count(); ++i)
    labels.append(Columns(i)->Caption());
  listView_.rows_->SetCaptions(labels);
  for (int i = 0; i < Count(); ++i)
    listView_.setColumnWidth(i, Columns(i)->Width());
}

TListView::TListView(QWidget* parent)
    : QTreeView(parent), rows_(new TListRows(this)), columns_(*this) {
  setModel(rows_);
  setRootIsDecorated(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every row is one line of the same font: the view need not measure each row to lay
  // out or scroll a long list.
  setUniformRowHeights(true);
  header()->setSectionsClickable(false);
}

void TListView::AddItem(const QString& caption, const QStringList& subItems) {
  rows_->AddRow(QStringList{caption} + subItems);
}

void TListView::SetRows(int count, TCellSource cell) {
  rows_->SetRows(count, std::move(cell));
}

void TListView::AppendRows(int count, TCellSource cell) {
  rows_->AppendRows(count, std::move(cell));
}

}  // namespace ui

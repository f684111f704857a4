#include "ui/ComCtrls.h"

#include <QHeaderView>

namespace ui {

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {}

TTabSheet* TPageControl::Pages(int index) const {
  return qobject_cast<TTabSheet*>(widget(index));
}

TTabSheet::TTabSheet(TPageControl& pageControl) : pageControl_(pageControl) {
  pageControl_.addTab(this, QString());
}

QString TTabSheet::Caption() const {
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

void TListColumns::Update(TCollectionItem*) {
  QStringList labels;
  for (int i = 0; i < Count(); ++i)
    labels.append(Columns(i)->Caption());
  listView_.setColumnCount(Count());
  listView_.setHeaderLabels(labels);
  for (int i = 0; i < Count(); ++i)
    listView_.setColumnWidth(i, Columns(i)->Width());
}

TListView::TListView(QWidget* parent) : QTreeWidget(parent), columns_(*this) {
  setRootIsDecorated(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setColumnCount(0);
}

void TListView::AddItem(const QString& caption, const QStringList& subItems) {
  addTopLevelItem(new QTreeWidgetItem(QStringList{caption} + subItems));  // owned by the view
}

QString TListView::Cell(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item != nullptr ? item->text(column) : QString();
}

}  // namespace ui

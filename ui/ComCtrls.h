// The common controls: page control with tab sheets, report list view.
#pragma once

#include <QStringList>
#include <QTabWidget>
#include <QTreeView>

#include "ui/Collection.h"
#include "ui/Controls.h"
#include "ui/ListRows.h"

namespace ui {

class TTabSheet;

class TPageControl : public QTabWidget {
  Q_OBJECT
  NIMBREL_PUBLISHED_CONTROL
  NIMBREL_PUBLISHED_COLOR
  Q_PROPERTY(int ActivePageIndex READ currentIndex WRITE setCurrentIndex)

 public:
  explicit TPageControl(QWidget* parent = nullptr);

  int PageCount() const { return count(); }
  TTabSheet* Pages(int index) const;
};

// One page of a page control. Its caption is the text of its tab; hiding its tab
// (`TabVisible`) keeps the page but takes it out of the row of tabs.
class TTabSheet : public QWidget {
  Q_OBJECT
  NIMBREL_PUBLISHED_CONTROL
  NIMBREL_PUBLISHED_COLOR
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool TabVisible READ TabVisible WRITE SetTabVisible)

 public:
  explicit TTabSheet(TPageControl& pageControl);

  TPageControl& PageControl() const { return pageControl_; }
  QString Caption() const;
  void SetCaption(const QString& caption);
  bool TabVisible() const;
  void SetTabVisible(bool visible);

 private:
  TPageControl& pageControl_;
};

class TListView;

class TListColumn : public TCollectionItem {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int Width READ Width WRITE SetWidth)

 public:
  using TCollectionItem::TCollectionItem;

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  int Width() const { return width_; }
  void SetWidth(int width);

 private:
  QString caption_;
  int width_ = 50;
};

class TListColumns : public TCollection {
  Q_OBJECT

 public:
  explicit TListColumns(TListView& listView);

  TListColumn& Add() { return AddItem<TListColumn>(); }
  TListColumn* Columns(int index) const { return static_cast<TListColumn*>(Items(index)); }

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TListView& listView_;
};

// A read-only report list: one row per item, its caption in the first column and its
// sub-items in the columns after it. A long list comes from a row source its owner keeps
// (SetRows): the view holds a few bytes a row and asks the source only for the cells it
// paints, so showing a month of sessions costs no copy of them.
class TListView : public QTreeView {
  Q_OBJECT
  NIMBREL_PUBLISHED_CONTROL
  NIMBREL_PUBLISHED_COLOR
  Q_PROPERTY(ui::TListColumns* Columns READ Columns)

 public:
  explicit TListView(QWidget* parent = nullptr);

  TListColumns* Columns() { return &columns_; }
  // One row held by the view, after those shown.
  void AddItem(const QString& caption, const QStringList& subItems);
  // `count` rows whose cells `cell` gives, in place of every row shown. The view keeps
  // `cell` (and whatever it holds) until the rows are replaced or cleared.
  void SetRows(int count, TCellSource cell);
  // As SetRows, for a source whose first ItemCount() rows are the rows shown: the rows
  // after them are added and the selection and scroll position stay.
  void AppendRows(int count, TCellSource cell);
  int ItemCount() const { return rows_->RowCount(); }
  QString Cell(int row, int column) const { return rows_->Cell(row, column); }
  void clear() { rows_->Clear(); }

 private:
  friend class TListColumns;

  // A child of the view, as Qt's own views hold their models: it goes after the view
  // has let go of it.
  TListRows* const rows_;
  TListColumns columns_;
};

}  // namespace ui

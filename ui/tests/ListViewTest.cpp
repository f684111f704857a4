// The report list view over a row source: what it asks of the source, what it keeps of
// it, and how rows given by hand and from a source come together.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <memory>
#include <vector>

#include "ui/ComCtrls.h"

namespace ui {
namespace {

// The Logs page's list: three columns in a box that shows a handful of rows.
class ListViewTest : public ::testing::Test {
 protected:
  ListViewTest() {
    list.setGeometry(0, 0, 294, 96);
    const std::pair<const char*, int> columns[] = {{"Date", 142}, {"Caller", 84}, {"Times", 60}};
    for (const auto& [caption, width] : columns) {
      TListColumn& column = list.Columns()->Add();
      column.SetCaption(QString::fromLatin1(caption));
      column.SetWidth(width);
    }
  }

  // A source of `count` rows that counts the cells asked of it.
  TCellSource Counting() {
    return [this](int row, int column) {
      ++asked;
      lastRowAsked = std::max(lastRowAsked, row);
      return QStringLiteral("r%1c%2").arg(row).arg(column);
    };
  }

  TListView list;
  long asked = 0;
  int lastRowAsked = -1;
};

TEST_F(ListViewTest, ALongSourceIsAskedOnlyForTheCellsOnShow) {
  constexpr int kRows = 500000;
  list.SetRows(kRows, Counting());
  EXPECT_EQ(asked, 0);
  (void)list.grab();
  EXPECT_GT(asked, 0);
  EXPECT_LT(asked, 1000);  // a handful of rows, not one call for each of the rows

  asked = 0;
  list.scrollToBottom();
  (void)list.grab();
  EXPECT_EQ(lastRowAsked, kRows - 1);
  EXPECT_LT(asked, 1000);

  ASSERT_EQ(list.ItemCount(), kRows);
  EXPECT_EQ(list.Cell(0, 0), "r0c0");
  EXPECT_EQ(list.Cell(kRows - 1, 2), "r499999c2");
  EXPECT_EQ(list.model()->rowCount(), kRows);
  EXPECT_EQ(list.model()->index(kRows - 1, 1).data().toString(), "r499999c1");
}

TEST_F(ListViewTest, CellsOutsideTheRowsAreEmptyAndNeverAskTheSource) {
  list.SetRows(2, Counting());
  for (const auto& [row, column] :
       std::vector<std::pair<int, int>>{{-1, 0}, {2, 0}, {0, -1}, {0, 3}})
    EXPECT_TRUE(list.Cell(row, column).isEmpty()) << row << "," << column;
  EXPECT_EQ(asked, 0);
}

// A session that ends adds a row: whoever looks at the list keeps the row and place chosen.
TEST_F(ListViewTest, AppendingKeepsTheSelectionAndReplacingDropsIt) {
  list.SetRows(100, Counting());
  list.setCurrentIndex(list.model()->index(40, 0));
  list.scrollTo(list.model()->index(40, 0), QAbstractItemView::PositionAtTop);
  const int scrolled = list.verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);

  list.AppendRows(101, Counting());
  EXPECT_EQ(list.ItemCount(), 101);
  EXPECT_EQ(list.Cell(100, 1), "r100c1");
  EXPECT_EQ(list.currentIndex().row(), 40);
  EXPECT_TRUE(list.selectionModel()->isRowSelected(40, QModelIndex()));
  EXPECT_EQ(list.verticalScrollBar()->value(), scrolled);

  list.SetRows(5, Counting());
  EXPECT_EQ(list.ItemCount(), 5);
  EXPECT_FALSE(list.currentIndex().isValid());
}

TEST_F(ListViewTest, RowsGivenByHandFollowTheSourcesRowsUntilReplaced) {
  list.AddItem("2024.5.20 18:02:11", {"DESK-7", "0:42:10"});
  EXPECT_EQ(list.ItemCount(), 1);
  list.SetRows(2, Counting());
  list.AddItem("2024.5.21 09:14:03", {"SERVER"});
  ASSERT_EQ(list.ItemCount(), 3);
  EXPECT_EQ(list.Cell(1, 2), "r1c2");
  EXPECT_EQ(list.Cell(2, 0), "2024.5.21 09:14:03");
  EXPECT_EQ(list.Cell(2, 1), "SERVER");
  EXPECT_TRUE(list.Cell(2, 2).isEmpty());  // a sub-item never given
  // Appending to a list with rows given by hand cannot keep them after the source's.
  list.AppendRows(4, Counting());
  EXPECT_EQ(list.ItemCount(), 4);
  EXPECT_EQ(list.Cell(3, 0), "r3c0");
}

// The view keeps the source, and what the source holds, only while it shows its rows.
TEST_F(ListViewTest, ClearingOrReplacingLetsGoOfTheSource) {
  for (const bool clear : {true, false}) {
    auto rows = std::make_shared<const std::vector<QString>>(3, QStringLiteral("x"));
    list.SetRows(3, [rows](int row, int) { return (*rows)[static_cast<std::size_t>(row)]; });
    const std::weak_ptr<const std::vector<QString>> held = rows;
    rows.reset();
    EXPECT_FALSE(held.expired());
    if (clear)
      list.clear();
    else
      list.SetRows(1, Counting());
    EXPECT_TRUE(held.expired()) << (clear ? "clear" : "SetRows");
    EXPECT_EQ(list.ItemCount(), clear ? 0 : 1);
  }
}

// A language file renames the columns on a list that is already filled.
TEST_F(ListViewTest, ColumnCaptionsChangeWithoutTouchingTheRows) {
  list.SetRows(10, Counting());
  list.setCurrentIndex(list.model()->index(3, 0));
  list.Columns()->Columns(1)->SetCaption(QStringLiteral("拨号者"));
  EXPECT_EQ(list.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("拨号者"));
  EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString(), "Date");
  EXPECT_EQ(list.columnWidth(1), 84);
  EXPECT_EQ(list.ItemCount(), 10);
  EXPECT_EQ(list.currentIndex().row(), 3);

  list.Columns()->Add().SetCaption("Note");
  EXPECT_EQ(list.model()->columnCount(), 4);
  EXPECT_EQ(list.Cell(0, 3), "r0c3");
}

}  // namespace
}  // namespace ui

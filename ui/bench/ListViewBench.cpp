// Showing a month of sessions on the Logs page must cost the same per row at any length,
// and little per row: a log can hold half a million sessions. Each benchmark shows 10,000
// rows 50 times and 500,000 rows once in turns, on one list each, and reports the CPU
// time per row of both and their ratio, so both are measured under the same load; work
// that grows with the rows alone shows as a ratio near 1 (below 1 where the painting of
// the rows on show, the same for both, weighs on the short list). The heap counters give
// what the list holds per row once it has shown each length. The list over a row source
// (the window's way) runs beside one item per row (a QTreeWidget filled as the window
// filled it before), the baseline.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <QApplication>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "ui/ComCtrls.h"
#include "ui/LocalText.h"

namespace {

// A session as the log reader keeps it.
struct TRow {
  std::string Date;
  std::string Caller;
  std::string Duration;
};
using TRows = std::shared_ptr<const std::vector<TRow>>;

TRows MakeRows(int count) {
  std::vector<TRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    rows.push_back(
        {"2003.12." + std::to_string(1 + i % 28) + " 10:07:" + std::to_string(10 + i % 50),
         "PC" + std::to_string(i % 50), "0:" + std::to_string(i % 60) + ":5"});
  return std::make_shared<const std::vector<TRow>>(std::move(rows));
}

// The CPU time of this thread: waits for the other processes of a busy machine do not
// count, page faults do.
double ThreadCpuNs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Every block malloc hands out, Qt's string data included.
double HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// The Logs page's list, of the window's size and columns.
void ShapeLikeTheLogsPage(QTreeView& view) {
  view.setGeometry(0, 0, 294, 96);
  view.setColumnWidth(0, 142);
  view.setColumnWidth(1, 84);
  view.setColumnWidth(2, 60);
}

class TSourceList {
 public:
  TSourceList() {
    for (const char* caption : {"Date", "Caller", "Times"})
      list_.Columns()->Add().SetCaption(QString::fromLatin1(caption));
    ShapeLikeTheLogsPage(list_);
  }
  static const char* Name() { return "row source"; }
  void Show(const TRows& rows) {
    list_.SetRows(static_cast<int>(rows->size()), [rows](int row, int column) {
      const TRow& item = (*rows)[static_cast<std::size_t>(row)];
      return ui::ToQString(column == 0 ? item.Date : column == 1 ? item.Caller : item.Duration);
    });
    benchmark::DoNotOptimize(list_.grab());  // lays out the rows and paints those on show
  }
  void Clear() { list_.clear(); }

 private:
  ui::TListView list_;
};

class TItemList {
 public:
  TItemList() {
    tree_.setRootIsDecorated(false);
    tree_.setHeaderLabels({"Date", "Caller", "Times"});
    ShapeLikeTheLogsPage(tree_);
  }
  static const char* Name() { return "one item per row"; }
  void Show(const TRows& rows) {
    tree_.clear();
    for (const TRow& item : *rows)
      tree_.addTopLevelItem(new QTreeWidgetItem(  // owned by the tree
          {ui::ToQString(item.Date), ui::ToQString(item.Caller), ui::ToQString(item.Duration)}));
    benchmark::DoNotOptimize(tree_.grab());
  }
  void Clear() { tree_.clear(); }

 private:
  QTreeWidget tree_;
};

constexpr int kSmall = 10000;
constexpr int kLarge = 500000;

// The heap a list holds per row once it shows `rows`, beyond what it holds empty.
template <typename List>
double HeldPerRow(const TRows& rows) {
  List list;
  list.Show(MakeRows(1));
  list.Clear();
  ::malloc_trim(0);
  const double before = HeapInUse();
  list.Show(rows);
  return (HeapInUse() - before) / static_cast<double>(rows->size());
}

template <typename List>
void BM_ShowRows(benchmark::State& state) {
  state.SetLabel(List::Name());
  const TRows small = MakeRows(kSmall);
  const TRows large = MakeRows(kLarge);
  List smallList;
  List largeList;
  double smallNs = 0, largeNs = 0;
  for (auto _ : state) {
    const double start = ThreadCpuNs();
    for (int i = 0; i < kLarge / kSmall; ++i)
      smallList.Show(small);
    const double middle = ThreadCpuNs();
    largeList.Show(large);
    largeNs += ThreadCpuNs() - middle;
    smallNs += middle - start;
  }
  const double rows = static_cast<double>(state.iterations()) * kLarge;
  state.counters["small_ns/row"] = smallNs / rows;
  state.counters["large_ns/row"] = largeNs / rows;
  state.counters["large/small"] = largeNs / smallNs;
  smallList.Clear();
  largeList.Clear();
  const double smallBytes = HeldPerRow<List>(small);
  const double largeBytes = HeldPerRow<List>(large);
  state.counters["small_B/row"] = smallBytes;
  state.counters["large_B/row"] = largeBytes;
  state.counters["B_large/small"] = largeBytes / smallBytes;
}
BENCHMARK(BM_ShowRows<TSourceList>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowRows<TItemList>)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// Widgets need an application; the offscreen platform needs no display.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

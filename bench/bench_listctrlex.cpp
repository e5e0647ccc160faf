// The extended report list: filling and emptying a list of 1,000 rows, and one paint of a full
// list view with colour swatches beside the same view of a plain table.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "foundation/ui/ListCtrlEx.h"
#include "QtBenchMain.h"

namespace {

constexpr int kColumns = 4;

void Fill(CListCtrlEx& list, int rows)
{
    for (int row = 0; row < rows; ++row) {
        list.InsertItem(row, QStringLiteral("Colour %1").arg(row));
        list.SetItemText(row, 1, QStringLiteral("%1").arg(row * 0.5, 0, 'f', 2));
        list.SetItemData(row, static_cast<quintptr>(row));
        list.SetCellDrawMode(row, 2, CListCtrlEx::DrawModeSwatch);
        list.SetCellColor(row, 2, RGB(row % 256, 255 - row % 256, 128));
        list.SetCellTextColor(row, 1, RGB(200, 0, 0));
        list.SetItemText(row, 3, QStringLiteral("text"));
    }
}

void AddColumns(QTableWidget& table)
{
    table.setColumnCount(kColumns);
    for (int column = 0; column < kColumns; ++column)
        table.setColumnWidth(column, 90);
    table.verticalHeader()->setMinimumSectionSize(1);
    table.verticalHeader()->setDefaultSectionSize(20);
    table.resize(400, 820);   // 40 rows in view
}

void BM_ListCtrlExFillAndEmpty(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    CListCtrlEx list;
    AddColumns(list);
    for (auto _ : state) {
        Fill(list, rows);
        list.DeleteAllItems();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ListCtrlExFillAndEmpty)->Arg(1000)->Unit(benchmark::kMillisecond);

// One paint of the view: 40 rows of four cells, one of them a swatch.
void BM_ListCtrlExPaint(benchmark::State& state)
{
    CListCtrlEx list;
    AddColumns(list);
    Fill(list, 1000);
    list.SetItemSelected(3, true);
    list.show();
    QImage image(list.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        list.viewport()->render(&painter);
    }
}
BENCHMARK(BM_ListCtrlExPaint)->Unit(benchmark::kMicrosecond);

// The same view as a plain table with the same texts, for comparison.
void BM_PlainTablePaint(benchmark::State& state)
{
    QTableWidget table;
    AddColumns(table);
    table.setRowCount(1000);
    for (int row = 0; row < 1000; ++row)
        for (int column = 0; column < kColumns; ++column)
            table.setItem(row, column, new QTableWidgetItem(QStringLiteral("Colour %1").arg(row)));
    table.show();
    QImage image(table.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        table.viewport()->render(&painter);
    }
}
BENCHMARK(BM_PlainTablePaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::RunWithQApplication(argc, argv);
}

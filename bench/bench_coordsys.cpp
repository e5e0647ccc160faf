// The coordinate system selection: the tree rebuilt for one keystroke in the search box over the
// generated geodesy database (about 5,000 map grids), unfiltered (one or two characters), and
// filtered by a code and by a country.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <cstdlib>

#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogCoordSys.h"
#include "QtBenchMain.h"

namespace {

CCfg& Catalogue()
{
    static CCfg cfg;
    cfg.SetDatabasePath(QStringLiteral(BV_STAGE_DIR "/data/Database/geo.db"));
    return cfg;
}

// Each iteration is one keystroke: the text alternates between two of the same length, so each
// change runs the full query and rebuild.
void Keystroke(benchmark::State& state, const char* first, const char* second)
{
    CDialogCoordSys dialog(nullptr, nullptr, &Catalogue());
    dialog.show();
    bool flip = false;
    for (auto _ : state) {
        dialog.SearchBox()->setText(QString::fromLatin1(flip ? first : second));
        flip = !flip;
        QApplication::processEvents();
    }
    int grids = 0;
    for (int i = 0; i < dialog.RootItem(3)->childCount(); ++i)
        grids += dialog.RootItem(3)->child(i)->childCount();
    state.counters["grids"] = grids;
}

void BM_SearchKeystrokeUnfiltered(benchmark::State& state)
{
    Keystroke(state, "a", "b");
}
BENCHMARK(BM_SearchKeystrokeUnfiltered)->Unit(benchmark::kMillisecond);

void BM_SearchKeystrokeByCode(benchmark::State& state)
{
    Keystroke(state, "EPSG:32631", "EPSG:32632");
}
BENCHMARK(BM_SearchKeystrokeByCode)->Unit(benchmark::kMillisecond);

void BM_SearchKeystrokeByCountry(benchmark::State& state)
{
    Keystroke(state, "Zealand", "Zealanc");
}
BENCHMARK(BM_SearchKeystrokeByCountry)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::RunWithQApplication(argc, argv);
}

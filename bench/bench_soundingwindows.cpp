// The sounding windows on a large set: the Edit Sounding list of one million records opened and
// painted for the first time, and sorted by a header click (stored Hi depth, then the other way).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "processing/ui/DialogSounding.h"
#include "project/Soundings.h"
#include "shell/mainframe/SurveyApp.h"
#include "QtBenchMain.h"

namespace {

struct CSoundingProject {
    CSoundingProject()
    {
        app.InitCollections();
        CCoordSys utm;
        app.cfg->LoadGrid(32631, utm);
        app.cfg->SetMapCoordSys(utm);
        set.name = QStringLiteral("SNDG00001");
        const char* count = std::getenv("BENCH_SOUNDING_RECORDS");
        const int n = count ? std::atoi(count) : 1000000;
        for (int i = 0; i < n; ++i) {
            auto* r = new CSoundingRecord;
            r->time = 1700000000.0 + i * 0.1;
            r->easting = 500000.0 + (i % 1000);
            r->northing = 5800000.0 + i / 1000;
            r->depthHi = 5.0 + static_cast<double>((static_cast<std::int64_t>(i) * 7919) % n) * 1e-5;
            r->depthLo = r->depthHi + 0.5;
            r->tide = (i % 100) * 0.01;
            set.AddRecord(r);
        }
    }
    CSurveyApp app;
    CSounding set;
};

CSoundingProject& Project()
{
    static CSoundingProject project;
    return project;
}

void BM_EditSoundingFirstPaintMillion(benchmark::State& state)
{
    CSoundingProject& p = Project();
    for (auto _ : state) {
        CDialogSounding dialog(&p.set, nullptr);
        dialog.resize(720, 520);
        // Shown and painted once, as the user first sees it.
        const QPixmap picture = dialog.grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
    state.counters["records"] = static_cast<double>(p.set.GetRecordCount());
}
BENCHMARK(BM_EditSoundingFirstPaintMillion)->Unit(benchmark::kMillisecond);

void BM_EditSoundingSortMillion(benchmark::State& state)
{
    CSoundingProject& p = Project();
    CDialogSounding dialog(&p.set, nullptr);
    dialog.resize(720, 520);
    for (auto _ : state) {
        dialog.SortBy(CDialogSounding::ColHi);   // a header click: sort, reload, repaint
        const QPixmap picture = dialog.List()->viewport()->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
    state.counters["records"] = static_cast<double>(p.set.GetRecordCount());
}
BENCHMARK(BM_EditSoundingSortMillion)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::RunWithQApplication(argc, argv);
}

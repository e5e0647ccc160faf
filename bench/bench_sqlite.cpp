// Catalogue reads through CSQLite (rows read by column name, as the geodesy and unit tables are) and
// command posting to a worker thread (the road a queued record takes to the binary logger).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <atomic>

#include "platform/Clock.h"
#include "foundation/ProcessThread.h"
#include "foundation/SQLite.h"

namespace {

// Fills a new bench.db inside the caller's folder and returns its path, having closed the database
// again. The folder must outlive every use of that path, because QTemporaryDir deletes its
// contents when it is destroyed.
QString MakeCatalogue(const QTemporaryDir& dir, int rows)
{
    const QString path = dir.path() + QStringLiteral("/bench.db");
    CSQLite db;
    db.Initialize();
    db.Open(path);
    db.Execute(QStringLiteral("CREATE TABLE tblUnits (numId INTEGER, numTarget INTEGER, numDimension INTEGER, "
                              "numFactor1 REAL, numFactor2 REAL, strUnit TEXT, strUnitShort TEXT);"));
    // One transaction around the whole loop, since SQLite would otherwise commit each insert by
    // itself, and 5000 rows would mean 5000 commits to disk.
    db.Execute(QStringLiteral("BEGIN;"));
    db.Prepare(QStringLiteral("INSERT INTO tblUnits VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    for (int i = 0; i < rows; ++i) {
        db.BindInt(1, 9000 + i);
        db.BindInt(2, 9001);
        db.BindInt(3, i % 4);
        db.BindDouble(4, 1.0 + i * 1e-3);
        db.BindDouble(5, 1.0);
        db.BindString(6, QStringLiteral("unit number %1").arg(i));
        db.BindString(7, QStringLiteral("u%1").arg(i));
        db.Step();
        // A stepped statement has to be reset before it can take new values and run for the next
        // row.
        db.Reset();
    }
    db.EndQuery();
    db.Execute(QStringLiteral("COMMIT;"));
    db.Close();
    return path;
}

void BM_SQLiteReadRowsByName(benchmark::State& state)
{
    QTemporaryDir dir;
    const int rows = static_cast<int>(state.range(0));
    const QString path = MakeCatalogue(dir, rows);
    // Declared after dir, so the connection is destroyed before the temporary folder is removed.
    CSQLite db;
    db.Initialize();
    db.Open(path);
    for (auto _ : state) {
        int id = 0, target = 0, dimension = 0;
        double f1 = 0, f2 = 0;
        QString unit, shortName;
        long count = 0;
        // QueryA already delivers the first row and NextRow the following ones; a return of 1
        // means there is a row to read, anything else ends the loop. With 5000 rows of seven
        // columns, one iteration makes 35,000 reads by name.
        for (int rc = db.QueryA("SELECT * FROM tblUnits;"); rc == 1; rc = db.NextRow()) {
            db.GetFieldInt("numId", id);
            db.GetFieldInt("numTarget", target);
            db.GetFieldInt("numDimension", dimension);
            db.GetFieldDouble("numFactor1", f1);
            db.GetFieldDouble("numFactor2", f2);
            db.GetFieldString("strUnit", unit);
            db.GetFieldString("strUnitShort", shortName);
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SQLiteReadRowsByName)->Arg(5000);

class CCountingThread : public CProcessThread {
public:
    CCountingThread() : CProcessThread(QStringLiteral("BenchThread"), 5000) {}
    // Stops the worker here, while handled and the OnCommand3 override still exist; the base
    // destructor runs only after both are gone.
    ~CCountingThread() override { Stop(2000); }
    // Raised on the worker and polled by the benchmark thread, hence atomic. Relaxed order is
    // enough because the number is used alone and guards no other data.
    std::atomic<long> handled{0};

protected:
    void OnCommand3(LPARAM) override { handled.fetch_add(1, std::memory_order_relaxed); }
};

void BM_ProcessThreadPostCommand(benchmark::State& state)
{
    CCountingThread thread;
    thread.Start(2000);
    const long batch = state.range(0);
    long posted = 0;
    for (auto _ : state) {
        for (long i = 0; i < batch; ++i)
            thread.PostCommand3(static_cast<LPARAM>(i));
        // handled is not set back between iterations, so the target is cumulative: with batches of
        // 1000, the third iteration waits for 3000. Waiting for the full batch makes the time
        // cover handling as well as posting, and no commands are carried into the next iteration.
        posted += batch;
        while (thread.handled.load(std::memory_order_relaxed) < posted)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(posted);
}
BENCHMARK(BM_ProcessThreadPostCommand)->Arg(1000);

} // namespace

BENCHMARK_MAIN();

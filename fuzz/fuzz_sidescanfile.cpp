// Fuzz target: loading a side-scan data file (".bvs") from arbitrary bytes. A file that loads must
// save, and the saved file must load into the same pings and save again into the same bytes.
#include <QFile>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "echogram/SideScanFile.h"

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString path = bvfuzz::WriteScratch("input.bvs", data, size);
    CSideScanFile file;
    if (!file.Load(path))
        return 0;
    for (const CSideScanPing* p = file.GetFirstPing(); p; p = file.GetNextPing())
        BV_FUZZ_CHECK(p->bytes.size() == p->SampleByteCount() && p->UsableSamples() <= p->SampleCount());
    (void)file.GetMaxRange();
    const QString first = bvfuzz::WriteScratch("first.bvs", nullptr, 0);
    BV_FUZZ_CHECK(file.Save(first));
    CSideScanFile again;
    BV_FUZZ_CHECK(again.Load(first));
    BV_FUZZ_CHECK(again.GetPingCount() == file.GetPingCount());
    const QString second = bvfuzz::WriteScratch("second.bvs", nullptr, 0);
    BV_FUZZ_CHECK(again.Save(second));
    BV_FUZZ_CHECK(FileBytes(first) == FileBytes(second));
    file.SortPingsByTime();
    file.SmoothPositions(3);
    return 0;
}

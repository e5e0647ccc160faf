// The whole-file reader behind the chart, map, sonar and route readers: any file, in text or
// binary mode, read by lines of any buffer size and by values, with seeks in between.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "FuzzSupport.h"
#include "foundation/FileBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    FuzzedDataProvider in(data, size);
    const bool binary = in.ConsumeBool();
    const int capacity = in.ConsumeIntegralInRange<int>(-1, 70);
    const uint8_t valueSteps = in.ConsumeIntegral<uint8_t>();
    const uint32_t seekTo = in.ConsumeIntegral<uint32_t>();
    const std::vector<uint8_t> content = in.ConsumeRemainingBytes<uint8_t>();

    CFileBase file;
    const QString path = bvfuzz::WriteScratch("filebase.bin", content.data(), content.size());
    if (file.Open(path, binary) != 0) {
        BV_FUZZ_CHECK(content.empty() && file.GetSize() == 0);
        return 0;
    }
    BV_FUZZ_CHECK(file.GetSize() <= content.size());
    if (binary)
        BV_FUZZ_CHECK(file.GetSize() == content.size());

    // Lines: every call either moves the cursor or reports that nothing is left, so a reading
    // loop always ends; the buffer is never written past its capacity.
    std::vector<char> line(static_cast<size_t>(capacity > 0 ? capacity : 1) + 1, '#');
    const char guard = '#';
    for (uint32_t calls = 0; calls <= file.GetSize() + 2; ++calls) {
        const uint32_t before = file.GetPosition();
        const bool whole = file.ReadLine(line.data(), capacity);
        if (capacity > 0)
            BV_FUZZ_CHECK(line[static_cast<size_t>(capacity)] == guard);
        if (file.GetPosition() == before) {
            BV_FUZZ_CHECK(!whole);
            BV_FUZZ_CHECK(capacity <= 0 || file.IsEnd());
            break;
        }
        BV_FUZZ_CHECK(file.GetPosition() > before && file.GetPosition() <= file.GetSize());
        file.ReportProgress();
    }
    if (capacity > 0)
        BV_FUZZ_CHECK(file.IsEnd());

    // Values and seeks.
    file.Seek(seekTo % (file.GetSize() + 2));
    for (unsigned step = 0; step < 64; ++step) {
        const uint32_t before = file.GetPosition();
        switch ((valueSteps + step) % 5) {
        case 0: (void)file.ReadByte(); break;
        case 1: (void)file.ReadShort(step & 1); break;
        case 2: (void)file.ReadLong(step & 2); break;
        case 3: (void)file.ReadDouble(step & 4); break;
        default: file.Seek(before / 2); break;
        }
        BV_FUZZ_CHECK(file.GetPosition() <= file.GetSize());
    }
    return 0;
}

// The geoid converter's binary grid readers: any bytes as a ".geo", Trimble, NRCan, NGS, Surfer
// and VDatum file, each read through the conversion's reading step; a grid that reads is written
// back in its own format and read again.
#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "GeoidConversion.h"
#include "GeoidFileType.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString path = bvfuzz::WriteScratch("grid.bin", data, size);
    const QString again = bvfuzz::ScratchFolder() + QStringLiteral("/again.bin");
    for (int format : {kGeoidFormatGeo, kGeoidFormatTrimble, kGeoidFormatNrcan, kGeoidFormatNgs, kGeoidFormatSurfer,
                       kGeoidFormatVdatum}) {
        GeoidGridData grid;
        if (ReadGeoidFile(format, path, grid, {}) != 0)
            continue;
        BV_FUZZ_CHECK(grid.rows > 0 && grid.cols > 0);
        BV_FUZZ_CHECK(static_cast<long long>(grid.rows) * grid.cols == grid.count);
        BV_FUZZ_CHECK(grid.heights.size() == static_cast<size_t>(grid.count));
        if (WriteGeoidFile(format, again, grid, {}) == 0) {
            GeoidGridData back;
            (void)ReadGeoidFile(format, again, back, {});
        }
    }
    return 0;
}

// BSB/KAP charts: any file is read as header records and run-length rows without reading outside
// the file or the picture; a header is accepted only with a raster size, and rows are decoded only
// for depths of 1 to 7 bits.
#include "FuzzSupport.h"
#include "map/readers/FileBsb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString path = bvfuzz::WriteScratch("chart.kap", data, size);
    CFileBsb reader;
    if (reader.Open(path, true) != 0 || reader.ParseHeader() != 0)
        return 0;
    BV_FUZZ_CHECK(reader.rasterWidth > 0 && reader.rasterHeight > 0);
    // Pictures of a few million pixels at most: the size check against memory is not what is
    // fuzzed here.
    if (static_cast<uint64_t>(reader.rasterWidth) * reader.rasterHeight > 4000000)
        return 0;
    if (reader.DecodeRows() == 0) {
        BV_FUZZ_CHECK(reader.depth >= 1 && reader.depth <= 7);
        BV_FUZZ_CHECK(reader.decoded.width() == reader.rasterWidth && reader.decoded.height() == reader.rasterHeight);
    }
    return 0;
}

// HYPACK raw files as the raw data import reads them; what was read is written again and read
// back, and the kinds the writer carries must come back one for one.
#include <QString>

#include "FuzzSupport.h"
#include "acquisition/RawDataFile.h"
#include "formats/FileHypack.h"
#include "geodesy/CoordSys.h"

namespace {

std::size_t HypackFuzzCount(const CRawDataFile& file, WORD type)
{
    std::size_t n = 0;
    for (const CRawData* r : file.records)
        n += r->type == type ? 1 : 0;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    CRawDataFile file;
    CFileHypack reader;
    if (reader.ImportText(std::string(reinterpret_cast<const char*>(data), size), &file) != 0)
        return 0;
    const QString path = bvfuzz::ScratchFolder() + QStringLiteral("/again.raw");
    CFileHypack writer;
    if (writer.Export(path, &file, CCoordSys(), nullptr) != 0)
        return 0;
    CRawDataFile back;
    CCoordSys system;
    CFileHypack again;
    if (again.Import(path, &back, system) != 0)
        __builtin_trap();   // the writer's own file must be accepted
    for (WORD type : {RAWDATA_POSITION, RAWDATA_DEPTH, RAWDATA_MOTION, RAWDATA_HEADING, RAWDATA_TRACE})
        if (HypackFuzzCount(file, type) != HypackFuzzCount(back, type))
            __builtin_trap();
    return 0;
}

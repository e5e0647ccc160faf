// Fuzz target of the RAW reader: arbitrary bytes as the contents of a RAW file, read line by line
// into a raw data file, then written back as record lines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "acquisition/RawDataFile.h"
#include "foundation/AppServices.h"

namespace {

// The reader logs every line it cannot read; the fuzzer keeps those messages to itself.
class CSilentServices : public IAppServices {
public:
    void WriteLog(double, int, const QString&, const QString&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSilentServices silent;
    SetAppServices(&silent);
    if (size == 0)
        return 0;
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!stream)
        return 0;
    CRawDataFile file;
    file.LoadStream(stream, QStringLiteral("fuzz"));
    std::fclose(stream);
    std::string out;
    for (const CRawData* r : file.records)
        CRawDataFile::WriteRecordLine(r, out);
    // A single line through the public parser as well.
    delete file.ParseLine(reinterpret_cast<const char*>(data), size);
    return 0;
}

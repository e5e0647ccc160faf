// Round trip of the RAW text: whatever bytes a file holds, the records read from it are written
// as record lines and read again. Every record must come back (same count, same kinds, same
// order), and writing the records read back must give the very same lines: after one pass
// through the file's number formats nothing changes any more.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "acquisition/RawDataFile.h"

namespace {

std::string WriteRecords(const CRawDataFile& file)
{
    std::string out;
    for (const CRawData* r : file.records)
        CRawDataFile::WriteRecordLine(r, out);
    return out;
}

// Reads record lines from memory; false when the text is empty (nothing to read).
bool ReadRecords(const void* data, std::size_t size, CRawDataFile& file)
{
    if (size == 0)
        return false;
    std::FILE* stream = fmemopen(const_cast<void*>(data), size, "rb");
    if (!stream)
        std::abort();
    file.LoadStream(stream, QStringLiteral("fuzz"));
    std::fclose(stream);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bvfuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CRawDataFile first;
    if (!ReadRecords(data, size, first))
        return 0;
    const std::string written = WriteRecords(first);
    CRawDataFile second;
    ReadRecords(written.data(), written.size(), second);
    BV_FUZZ_CHECK(second.records.size() == first.records.size());
    for (std::size_t i = 0; i < first.records.size(); ++i)
        BV_FUZZ_CHECK(second.records[i]->type == first.records[i]->type);
    BV_FUZZ_CHECK(WriteRecords(second) == written);
    return 0;
}

// Fuzz target of the RAW reader: arbitrary bytes as the contents of a RAW file, read line by line
// into a raw data file, then written back as record lines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "acquisition/RawDataFile.h"
#include "FuzzSupport.h"
#include "foundation/AppServices.h"
#include "foundation/NumberScan.h"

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

    // The quick number readers of the RAW reader give what the plain readers give, at the first
    // bytes of the input and for any end.
    const std::string padded = std::string(reinterpret_cast<const char*>(data), size) + std::string(bvscan::kReadAhead, '9');
    const char* readable = padded.data() + padded.size();
    for (std::size_t start = 0; start < size && start < 24; ++start) {
        const char* begin = padded.data() + start;
        const char* end = padded.data() + size - (size - start) / 3 * (start % 3);
        const char* p = begin;
        const char* q = begin;
        double value = 0.0, expected = 0.0;
        const bool taken = bvscan::ParsePlainDecimalAhead(p, end, readable, value);
        BV_FUZZ_CHECK(taken == ParsePlainDecimal(q, end, expected));
        BV_FUZZ_CHECK(p == q && std::memcmp(&value, &expected, sizeof value) == 0);
        std::uint32_t hex = 0;
        if (bvscan::ReadEightHexDigits(begin, end, readable, hex)) {
            std::uint32_t plain = 0;
            for (int k = 0; k < 8; ++k)
                plain = plain * 16 + static_cast<std::uint32_t>(begin[k] <= '9' ? begin[k] - '0' : (begin[k] | 0x20) - 'a' + 10);
            BV_FUZZ_CHECK(hex == plain);
        }
    }
    return 0;
}

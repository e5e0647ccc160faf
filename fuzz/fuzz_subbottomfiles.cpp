// Sub-bottom and sonar exchange files as the raw data import reads them: every input goes
// through the XTF, SEG-Y and SES readers, each with a raw data file and a BIN stream.
#include <cstdio>

#include "FuzzSupport.h"
#include "acquisition/RawDataFile.h"
#include "formats/FileSegy.h"
#include "formats/FileSes.h"
#include "formats/FileXtf.h"

namespace {

std::FILE* OpenInput(const uint8_t* data, size_t size)
{
    // fmemopen refuses an empty buffer: an empty input is a file of no bytes.
    static const uint8_t kNothing = 0;
    return size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : fmemopen(const_cast<uint8_t*>(&kNothing), 1, "rb");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    if (size == 0)
        return 0;
    {
        std::FILE* in = OpenInput(data, size);
        CXtfReader reader;
        std::size_t pings = 0;
        std::size_t samples = 0;
        reader.onPing = [&](const CXtfPing& ping) {
            ++pings;
            for (const CXtfPingChannel& c : ping.channels)
                samples += c.samples.size();
            CXtfSideScanPing side;
            CFileXtf::SideScanPingOf(ping, side);
            for (const CXtfPingChannel& c : ping.channels)
                (void)CXtfReader::PickBottomRange(c);
            return true;
        };
        if (reader.ReadFileHeader(in))
            reader.ReadRecords(in);
        // Samples cost file bytes: at most one sample per byte of input.
        if (samples > size)
            __builtin_trap();
        std::fclose(in);
    }
    {
        std::FILE* in = OpenInput(data, size);
        std::FILE* bin = std::tmpfile();
        CRawDataFile file;
        CFileSeg reader;
        reader.Read(in, bin, &file);
        if (reader.TraceCount() > size / 240)
            __builtin_trap();   // every trace has its 240-byte header in the input
        std::fclose(bin);
        std::fclose(in);
    }
    {
        std::FILE* in = OpenInput(data, size);
        std::FILE* bin = std::tmpfile();
        CRawDataFile file;
        CFileSes reader;
        reader.Read(in, bin, &file);
        if (reader.EchoRecords() > 2 * reader.Blocks() + 0)
            __builtin_trap();   // two echo channels per block at most
        std::fclose(bin);
        std::fclose(in);
    }
    return 0;
}

// XTF export read back: whatever echo records a BIN file holds, the XTF file written from them
// must be read whole by the XTF reader, one ping for every ping written, each with the samples
// it was written with.
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <vector>

#include "FuzzSupport.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "formats/FileXtf.h"
#include "formats/FileXtfExport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    bvfuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two grid positions that bracket every time an echo may carry, so that every echo is placed;
    // the grid is taken as degrees.
    CRawDataFile file;
    for (double t : {1.0, 8.0e9}) {
        auto* position = new CRawDataPosition();
        position->time = t;
        position->easting = 4.5;
        position->northing = 52.25;
        position->flags = 2;
        file.AddRecord(position);
    }
    const QByteArray bin(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CFileXtfExport exporter;
    QByteArray out;
    const auto asDegrees = [](double northing, double easting, double& latitude, double& longitude) {
        latitude = northing;
        longitude = easting;
        return 0;
    };
    if (exporter.Write(bin, file, asDegrees, QStringLiteral("fuzz.xtf"), out) != 0)
        return 0;

    std::FILE* in = fmemopen(out.data(), static_cast<std::size_t>(out.size()), "rb");
    if (!in)
        std::abort();
    CXtfReader reader;
    std::vector<std::size_t> counts;
    bool oneChannel = true;
    reader.onPing = [&](const CXtfPing& ping) {
        oneChannel = oneChannel && ping.channels.size() == 1;
        for (const CXtfPingChannel& c : ping.channels)
            counts.push_back(c.samples.size());
        return true;
    };
    const bool read = reader.ReadFileHeader(in) && reader.ReadRecords(in);
    std::fclose(in);
    BV_FUZZ_CHECK(read);
    BV_FUZZ_CHECK(oneChannel);
    BV_FUZZ_CHECK(reader.SubBottomChannels() == exporter.ChannelCount());
    BV_FUZZ_CHECK(counts.size() == static_cast<std::size_t>(exporter.PingsWritten()));
    // Every ping's record holds its samples: 320 bytes of headers and 2 bytes a sample, padded
    // to 64 bytes.
    std::size_t bytes = 1024;
    for (std::size_t n : counts) {
        BV_FUZZ_CHECK(n > 0);
        bytes += (320 + 2 * n + 63) / 64 * 64;
    }
    BV_FUZZ_CHECK(bytes == static_cast<std::size_t>(out.size()));
    return 0;
}

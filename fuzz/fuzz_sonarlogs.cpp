// Swath and sonar recordings as the raw data and side-scan imports read them: every input goes
// through each reader (GSF, 7k, sonar logs for raw data and side scan, the side-imaging DAT, index
// and sonar files, SportScan and YellowFin recordings) and the text field parsers.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "acquisition/RawDataFile.h"
#include "formats/FileGSF.h"
#include "formats/FileHumminbird.h"
#include "formats/FileImagenex.h"
#include "formats/FileLow.h"
#include "formats/FileReson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    static std::FILE* sink = std::fopen("/dev/null", "wb");
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    {
        CRawDataFile file;
        CFileGSF reader;
        reader.ImportBytes(bytes, size, &file);
    }
    {
        CRawDataFile file;
        CFileReson reader;
        reader.ImportBytes(bytes, size, &file);
    }
    {
        CRawDataFile file;
        CFileLow reader;
        reader.ImportBytes(bytes, size, &file, sink);
        std::vector<CSonarPing> pings;
        CFileLow sideScan;
        sideScan.ReadSideScan(bytes, size, pings);
    }
    {
        CFileHumminbird::Dat dat;
        CFileHumminbird::ParseDat(bytes, size, dat);
        std::vector<CSonarPing> pings;
        const std::vector<std::uint32_t> scanned = CFileHumminbird::ScanSon(bytes, size);
        CFileHumminbird::ReadSon(bytes, size, scanned, SONAR_SIDE_PORT, 1000, 1500.0, pings, QString());
        // The input as its own index: offsets anywhere, in any order, past the end.
        const std::vector<std::uint32_t> indexed = CFileHumminbird::ParseIdx(bytes, size);
        CFileHumminbird::ReadSon(bytes, size, indexed, SONAR_SIDE_STARBOARD, 1000, 1500.0, pings, QString());
    }
    {
        std::vector<CSonarPing> pings;
        CFileImagenex::Read81S(bytes, size, pings);
        CFileImagenex::Read872(bytes, size, pings);
        const std::string text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
        CFileImagenex::ParseDate(text);
        CFileImagenex::ParseTime(text);
        CFileImagenex::ParseFraction(text);
        CFileImagenex::ParseLatitude(text);
        CFileImagenex::ParseLongitude(text);
    }
    return 0;
}

#pragma once
// Side-scan recordings of two sonar families: SportScan files of records tagged "81S" and
// YellowFin files of fixed 4096-byte "872" records. Texts are 8-bit, numbers big-endian unless
// noted. Both give port and starboard pings with WGS84 positions.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/SonarPing.h"

class CFileImagenex {
public:
    // Field parsers. Dates are local dates of the sonar's clock.
    static std::int64_t ParseDate(const std::string& text);       // "24-OCT-2013": local midnight, 0 when too short
    static int ParseTime(const std::string& text);                // "10:30:15": seconds of the day
    static double ParseFraction(const std::string& text);         // ".25 ", exactly 4 characters
    static double ParseLatitude(const std::string& text);         // "052.30.500 N" style: degrees, minutes, hemisphere
    static double ParseLongitude(const std::string& text);        // 0 when the text is no angle of its axis
    // Both angles of a position into lat and lon, or neither (false) when either does not read.
    static bool ParsePosition(const std::string& latitude, const std::string& longitude, double& lat, double& lon);
    static double ReadTenths(const unsigned char* p);
    static std::uint32_t ReadSampleCount(const unsigned char* p);
    static double ReadSoundVelocity(const unsigned char* p);

    // The text of a field: at most 'length' bytes, ending at the first NUL.
    static std::string FieldText(const unsigned char* p, std::size_t length);

    // Open failures are logged; 0 when the recording gave at least one ping, else -1.
    static int Import81S(const QString& path, std::vector<CSonarPing>& pings);
    static int Import872(const QString& path, std::vector<CSonarPing>& pings);

    // The pings of a recording held in memory; returns the number of pings added.
    static std::size_t Read81S(const unsigned char* data, std::size_t size, std::vector<CSonarPing>& pings);
    static std::size_t Read872(const unsigned char* data, std::size_t size, std::vector<CSonarPing>& pings);

    static constexpr std::size_t k81SMaxPayload = 1024;
    static constexpr std::size_t k872RecordSize = 4096;
    static constexpr std::size_t k872Samples = 1000;

private:
    static bool ReadAngle(const std::string& text, char positive, char negative, double limit, double& out);
    // The navigation texts of an 872 record into the ping; false when the block is not valid.
    static bool ReadNavigation(const unsigned char* record, double time, CSonarPing& ping);
};

#pragma once
// Cutting a region out of the global EGM2008 1-minute geoid grid (little-endian, 10801 records of
// a 4-byte marker, 21600 float32 heights from longitude 0 eastwards and a closing marker; record 0
// at the north pole) into a ".geo" geoid grid file.
#include <QString>
#include <cstdint>

namespace egm2008 {

inline constexpr std::int64_t kFileSize = 933292808;
inline constexpr int kColumns = 21600;
inline constexpr int kRows = 10801;

// Byte offset of the height of file row r (0 at 90 N) and column c (0 at longitude 0).
inline std::int64_t Offset(int row, int column)
{
    return (static_cast<std::int64_t>(row) * (kColumns + 2) + column) * 4 + 4;
}

// Message numbers of the extractor.
enum : int {
    kMsgBadRange = 102,
    kMsgBadInput = 104,
    kMsgBadOutput = 105,
    kMsgOpenInput = 106,
    kMsgOpenOutput = 107,
    kMsgNotEgm2008 = 108,
    kMsgLonOrder = 109,
    kMsgLatOrder = 110,
    kMsgDone = 111,
    kMsgTooBig = 112,
    kMsgReadInput = 113,
    kMsgWriteOutput = 114,
};

QString MessageText(int message);

struct SRegion {
    double minLon = 0.0;
    double minLat = 0.0;
    double maxLon = 0.0;
    double maxLat = 0.0;
};

// A bound typed by the user; a text that is no number gives 0.
double BoundValue(const QString& text);

// 0 when the paths and the region may be extracted, else the message number that says why not.
int Validate(const QString& input, const QString& output, const SRegion& region);

// Snaps the region outwards to whole minutes (clamped to the globe) and writes it from 'input'
// to 'output'. A region crossing longitude 0 continues at the start of each row. 0 on success,
// else the message number; a failed extraction leaves no output file. Where the input could not be
// read or the output written, the system's reason goes to why.
int Extract(const QString& input, const QString& output, SRegion& region, QString* why = nullptr);

} // namespace egm2008

#include "GeoidBinaryFormats.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "GeoidFileIo.h"
#include "geodesy/GeoidFileHeader.h"

using namespace geoidio;

namespace {

void Tell(const GeoidReport& report, int message)
{
    if (report)
        report(message);
}

// Appends values of 'size' bytes, each turned into a height by 'decode', until 'limit' values are
// held or the file ends; a value cut short by the end of the file is not stored.
template <typename Decode>
void AppendValues(CGeoidInput& in, GeoidGridData& grid, std::size_t limit, std::size_t size, Decode decode)
{
    constexpr std::size_t kChunk = 65536;
    std::vector<unsigned char> buffer(kChunk * size);
    while (grid.heights.size() < limit) {
        const std::size_t want = std::min(kChunk, limit - grid.heights.size());
        const std::size_t got = std::fread(buffer.data(), 1, want * size, in.File()) / size;
        for (std::size_t i = 0; i < got; ++i)
            grid.heights.push_back(decode(buffer.data() + i * size));
        if (got < want)
            break;
    }
}

std::size_t Count(const GeoidGridData& grid)
{
    return static_cast<std::size_t>(grid.count);
}

void WriteFloats(CGeoidOutput& out, const std::vector<float>& heights, bool bigEndian)
{
    std::vector<unsigned char> bytes(heights.size() * 4);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        if (bigEndian)
            PutBe(bytes.data() + 4 * i, heights[i]);
        else
            PutLe(bytes.data() + 4 * i, heights[i]);
    }
    out.Write(bytes.data(), bytes.size());
}

int Finish(CGeoidOutput& out, const GeoidReport& report)
{
    if (out.Finish())
        return 0;
    Tell(report, kMsgWriteOutput);
    return -1;
}

double Round2(double x)
{
    return std::floor(100.0 * x + 0.5) / 100.0;
}

// North-first readers turn the rows round once the grid is complete; a grid that ends early is
// refused by the conversion, so it is left as read.
void ReverseIfComplete(GeoidGridData& grid)
{
    if (grid.heights.size() >= Count(grid))
        ReverseGridRows(grid);
}

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

} // namespace

// ---------------------------------------------------------------------------------------------
// ".geo"

int ReadGeoGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidInput in(path);
    if (!in.IsOpen()) {
        Tell(report, kMsgOpenInput);
        return -1;
    }
    unsigned char bytes[GeoidGridHeader::kSize];
    if (!in.Read(bytes, sizeof bytes)) {
        Tell(report, kMsgUnexpectedEnd);
        return -1;
    }
    // The magic is not required: a file of another writer with the same layout reads too.
    const GeoidGridHeader h = GeoidGridHeader::Decode(reinterpret_cast<const char*>(bytes));
    grid.minLon = h.minLon;
    grid.minLat = h.minLat;
    grid.maxLon = h.maxLon;
    grid.maxLat = h.maxLat;
    grid.stepLon = h.stepLon;
    grid.stepLat = h.stepLat;
    if (!ComputeGridDimensions(grid, report))
        return -1;
    AppendValues(in, grid, kUnlimited, 4, LeFloat);
    return 0;
}

int WriteGeoGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidOutput out(path);
    if (!out.IsOpen()) {
        Tell(report, kMsgWriteOutput);
        return -1;
    }
    GeoidGridHeader h;
    h.minLon = grid.minLon;
    h.minLat = grid.minLat;
    h.maxLon = grid.maxLon;
    h.maxLat = grid.maxLat;
    h.stepLon = grid.stepLon;
    h.stepLat = grid.stepLat;
    char bytes[GeoidGridHeader::kSize];
    h.Encode(bytes);
    out.Write(bytes, sizeof bytes);
    WriteFloats(out, grid.heights, false);
    return Finish(out, report);
}

// ---------------------------------------------------------------------------------------------
// Trimble grid file: 146-byte header, rows from the north.

int ReadTrimbleGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidInput in(path);
    if (!in.IsOpen()) {
        Tell(report, kMsgOpenInput);
        return -1;
    }
    unsigned char h[146];
    if (!in.Read(h, sizeof h)) {
        Tell(report, kMsgUnexpectedEnd);
        return -1;
    }
    grid.minLat = LeDouble(h + 48);
    grid.maxLat = LeDouble(h + 56);
    grid.minLon = LeDouble(h + 64);
    grid.maxLon = LeDouble(h + 72);
    grid.stepLat = LeDouble(h + 80);
    grid.stepLon = LeDouble(h + 88);
    grid.rows = LeInt32(h + 96);
    grid.cols = LeInt32(h + 100);
    const double nullValue = Round2(LeDouble(h + 120));
    if (std::fabs(grid.minLon) > 180.0 || std::fabs(grid.maxLon) > 180.0) {
        grid.minLon -= 360.0;
        grid.maxLon -= 360.0;
    }
    if (!ComputeGridDimensions(grid, report))
        return -1;
    AppendValues(in, grid, Count(grid), 4, [nullValue](const unsigned char* p) {
        const float v = LeFloat(p);
        return Round2(v) == nullValue ? kGeoidEmpty : v;
    });
    ReverseIfComplete(grid);
    return 0;
}

int WriteTrimbleGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidOutput out(path);
    if (!out.IsOpen()) {
        Tell(report, kMsgWriteOutput);
        return -1;
    }
    unsigned char h[146] = {};
    PutLe(h, std::int16_t(1));
    std::memcpy(h + 2, "TNL GRID FILE", 13);
    std::memcpy(h + 16, "GENERATED BY BATHOVISTA SURVEY", 30);
    PutLe(h + 48, grid.minLat);
    PutLe(h + 56, grid.maxLat);
    PutLe(h + 64, grid.minLon);
    PutLe(h + 72, grid.maxLon);
    PutLe(h + 80, grid.stepLat);
    PutLe(h + 88, grid.stepLon);
    PutLe(h + 96, grid.rows);
    PutLe(h + 100, grid.cols);
    // The null value is the grid's own empty value, so no real height (0 included) reads back empty.
    PutLe(h + 120, static_cast<double>(kGeoidEmpty));
    out.Write(h, sizeof h);
    ReverseGridRows(grid);
    WriteFloats(out, grid.heights, false);
    return Finish(out, report);
}

// ---------------------------------------------------------------------------------------------
// NRCan grid file: 80-byte header in arc-seconds, scaled integers, rows from the north.

int ReadNrcanGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidInput in(path);
    if (!in.IsOpen()) {
        Tell(report, kMsgOpenInput);
        return -1;
    }
    unsigned char h[80];
    if (!in.Read(h, sizeof h)) {
        Tell(report, kMsgUnexpectedEnd);
        return -1;
    }
    const double arcSecond = 1.0 / 3600.0;
    grid.minLat = LeInt32(h + 0) * arcSecond;
    grid.maxLat = LeInt32(h + 4) * arcSecond;
    grid.minLon = LeInt32(h + 8) * arcSecond;
    grid.maxLon = LeInt32(h + 12) * arcSecond;
    grid.stepLat = LeInt16(h + 16) * arcSecond;
    grid.stepLon = LeInt16(h + 18) * arcSecond;
    const double factor = LeDouble(h + 24);
    const std::int16_t size = LeInt16(h + 32);
    // The byte order of the values: the field at offset 48 says 1 for little-endian and 0 for
    // big-endian. Files of the older converters leave bytes 34 to 79 zero and hold little-endian
    // values, so an all-zero tail is read little-endian.
    bool bigEndian = LeInt16(h + 48) == 0;
    if (bigEndian && std::all_of(h + 34, h + 80, [](unsigned char b) { return b == 0; }))
        bigEndian = false;
    if (!ComputeGridDimensions(grid, report))
        return -1;
    if (size == 2) {
        AppendValues(in, grid, Count(grid), 2, [factor, bigEndian](const unsigned char* p) {
            return static_cast<float>((bigEndian ? BeInt16(p) : LeInt16(p)) / factor);
        });
    } else if (size == 4) {
        AppendValues(in, grid, Count(grid), 4, [factor, bigEndian](const unsigned char* p) {
            return static_cast<float>((bigEndian ? BeInt32(p) : LeInt32(p)) / factor);
        });
    }
    ReverseIfComplete(grid);
    return 0;
}

int WriteNrcanGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    // Bounds and spacings in whole arc-seconds, rounded to the nearest (a spacing of 1/60 degree is
    // 60 seconds, never 59); a spacing that is no whole number of seconds in 1 .. 32767 cannot be
    // stored.
    const double seconds[] = {grid.minLat * 3600.0, grid.maxLat * 3600.0, grid.minLon * 3600.0,
                              grid.maxLon * 3600.0, grid.stepLat * 3600.0, grid.stepLon * 3600.0};
    std::int64_t whole[6];
    for (int i = 0; i < 6; ++i) {
        const double r = std::round(seconds[i]);
        const double limit = i < 4 ? 2147483647.0 : 32767.0;
        if (!(std::fabs(r) <= limit) || std::fabs(r - seconds[i]) > 1e-3 || (i >= 4 && r < 1.0)) {
            Tell(report, kMsgSpacingNotStorable);
            return -1;
        }
        whole[i] = static_cast<std::int64_t>(r);
    }
    CGeoidOutput out(path);
    if (!out.IsOpen()) {
        Tell(report, kMsgWriteOutput);
        return -1;
    }
    unsigned char h[80] = {};
    for (int i = 0; i < 4; ++i)
        PutLe(h + 4 * i, static_cast<std::int32_t>(whole[i]));
    PutLe(h + 16, static_cast<std::int16_t>(whole[4]));
    PutLe(h + 18, static_cast<std::int16_t>(whole[5]));
    PutLe(h + 20, std::int16_t(0));
    PutLe(h + 22, std::int16_t(1));
    PutLe(h + 24, 1000.0);
    PutLe(h + 32, std::int16_t(4));
    PutLe(h + 48, std::int16_t(1));   // little-endian values
    out.Write(h, sizeof h);
    ReverseGridRows(grid);
    std::vector<unsigned char> bytes(grid.heights.size() * 4);
    for (std::size_t i = 0; i < grid.heights.size(); ++i) {
        const double scaled = std::trunc(static_cast<double>(grid.heights[i]) * 1000.0);
        const double clamped = std::clamp(scaled, -2147483648.0, 2147483647.0);
        PutLe(bytes.data() + 4 * i, static_cast<std::int32_t>(std::isnan(clamped) ? -9999000.0 : clamped));
    }
    out.Write(bytes.data(), bytes.size());
    return Finish(out, report);
}

// ---------------------------------------------------------------------------------------------
// NGS grid file: 44-byte header, rows from the south.

int ReadNgsGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidInput in(path);
    if (!in.IsOpen()) {
        Tell(report, kMsgOpenInput);
        return -1;
    }
    unsigned char h[44];
    if (!in.Read(h, sizeof h)) {
        Tell(report, kMsgUnexpectedEnd);
        return -1;
    }
    grid.minLat = LeDouble(h + 0);
    grid.minLon = LeDouble(h + 8);
    grid.stepLat = LeDouble(h + 16);
    grid.stepLon = LeDouble(h + 24);
    grid.rows = LeInt32(h + 32);
    grid.cols = LeInt32(h + 36);
    grid.maxLon = (static_cast<double>(grid.cols) - 1.0) * grid.stepLon + grid.minLon;
    grid.maxLat = (static_cast<double>(grid.rows) - 1.0) * grid.stepLat + grid.minLat;
    if (std::fabs(grid.minLon) > 180.0 || std::fabs(grid.maxLon) > 180.0) {
        grid.minLon -= 360.0;
        grid.maxLon -= 360.0;
    }
    if (!ComputeGridDimensions(grid, report))
        return -1;
    AppendValues(in, grid, Count(grid), 4, LeFloat);
    return 0;
}

int WriteNgsGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    if (grid.minLon < 0.0 || grid.maxLon < 0.0) {
        grid.minLon += 360.0;
        grid.maxLon += 360.0;
    }
    CGeoidOutput out(path);
    if (!out.IsOpen()) {
        Tell(report, kMsgWriteOutput);
        return -1;
    }
    unsigned char h[44];
    PutLe(h + 0, grid.minLat);
    PutLe(h + 8, grid.minLon);
    PutLe(h + 16, grid.stepLat);
    PutLe(h + 24, grid.stepLon);
    PutLe(h + 32, grid.rows);
    PutLe(h + 36, grid.cols);
    PutLe(h + 40, std::int32_t(1));
    out.Write(h, sizeof h);
    WriteFloats(out, grid.heights, false);
    return Finish(out, report);
}

// ---------------------------------------------------------------------------------------------
// Surfer 6 binary grid: "DSBB", 56-byte header, rows from the south.

int ReadSurferGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidInput in(path);
    if (!in.IsOpen()) {
        Tell(report, kMsgOpenInput);
        return -1;
    }
    unsigned char h[56];
    if (!in.Read(h, 4) || std::memcmp(h, "DSBB", 4) != 0) {
        Tell(report, kMsgNotThisFormat);
        return -1;
    }
    if (!in.Read(h + 4, 52)) {
        Tell(report, kMsgUnexpectedEnd);
        return -1;
    }
    const int cols = static_cast<std::uint16_t>(LeInt16(h + 4));
    const int rows = static_cast<std::uint16_t>(LeInt16(h + 6));
    grid.cols = cols;
    grid.rows = rows;
    grid.minLon = LeDouble(h + 8);
    grid.maxLon = LeDouble(h + 16);
    grid.minLat = LeDouble(h + 24);
    grid.maxLat = LeDouble(h + 32);
    grid.zMin = LeDouble(h + 40);
    grid.zMax = LeDouble(h + 48);
    // One column or row gives no spacing (division by 0): the dimension check refuses it.
    grid.stepLon = cols > 1 ? (grid.maxLon - grid.minLon) / (cols - 1) : 0.0;
    grid.stepLat = rows > 1 ? (grid.maxLat - grid.minLat) / (rows - 1) : 0.0;
    if (!ComputeGridDimensions(grid, report))
        return -1;
    const double zMin = grid.zMin, zMax = grid.zMax;
    AppendValues(in, grid, Count(grid), 4, [zMin, zMax](const unsigned char* p) {
        const float v = LeFloat(p);
        return v >= zMin && v <= zMax ? v : kGeoidEmpty;
    });
    return 0;
}

int WriteSurferGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidOutput out(path);
    if (!out.IsOpen()) {
        Tell(report, kMsgWriteOutput);
        return -1;
    }
    double zLow = 0.0, zHigh = 0.0;
    if (!grid.heights.empty()) {
        const auto [lo, hi] = std::minmax_element(grid.heights.begin(), grid.heights.end());
        zLow = *lo;
        zHigh = *hi;
    }
    unsigned char h[56];
    std::memcpy(h, "DSBB", 4);
    PutLe(h + 4, static_cast<std::int16_t>(grid.cols & 0xFFFF));
    PutLe(h + 6, static_cast<std::int16_t>(grid.rows & 0xFFFF));
    PutLe(h + 8, grid.minLon);
    PutLe(h + 16, grid.maxLon);
    PutLe(h + 24, grid.minLat);
    PutLe(h + 32, grid.maxLat);
    PutLe(h + 40, zLow);
    PutLe(h + 48, zHigh);
    out.Write(h, sizeof h);
    WriteFloats(out, grid.heights, false);
    return Finish(out, report);
}

// ---------------------------------------------------------------------------------------------
// NOAA VDatum grid: 40-byte big-endian header, big-endian values, rows from the south.

int ReadVdatumGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidInput in(path);
    if (!in.IsOpen()) {
        Tell(report, kMsgOpenInput);
        return -1;
    }
    unsigned char h[40];
    if (!in.Read(h, sizeof h)) {
        Tell(report, kMsgUnexpectedEnd);
        return -1;
    }
    grid.minLat = BeDouble(h + 0);
    grid.minLon = BeDouble(h + 8);
    grid.stepLat = BeDouble(h + 16);
    grid.stepLon = BeDouble(h + 24);
    grid.rows = BeInt32(h + 32);
    grid.cols = BeInt32(h + 36);
    grid.maxLon = (static_cast<double>(grid.cols) - 1.0) * grid.stepLon + grid.minLon;
    grid.maxLat = (static_cast<double>(grid.rows) - 1.0) * grid.stepLat + grid.minLat;
    // A grid given east of 180 (0 .. 360 longitudes) is moved west by a turn. A grid whose east
    // edge is exactly 180 already lies in -180 .. 180 and stays.
    if (grid.maxLon > 180.0 || grid.minLon >= 180.0) {
        grid.minLon -= 360.0;
        grid.maxLon -= 360.0;
    }
    if (!ComputeGridDimensions(grid, report))
        return -1;
    // A node without data holds the format's mark -88.8888 exactly, or a magnitude beyond 1000 m
    // as some grids write; every other value is a height, those close to the mark included.
    AppendValues(in, grid, Count(grid), 4, [](const unsigned char* p) {
        const float v = BeFloat(p);
        return v == -88.8888f || !(std::fabs(v) <= 1000.0f) ? kGeoidEmpty : v;
    });
    return 0;
}

int WriteVdatumGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidOutput out(path);
    if (!out.IsOpen()) {
        Tell(report, kMsgWriteOutput);
        return -1;
    }
    unsigned char h[40];
    PutBe(h + 0, grid.minLat);
    PutBe(h + 8, grid.minLon);
    PutBe(h + 16, grid.stepLat);
    PutBe(h + 24, grid.stepLon);
    PutBe(h + 32, grid.rows);
    PutBe(h + 36, grid.cols);
    out.Write(h, sizeof h);
    WriteFloats(out, grid.heights, true);
    return Finish(out, report);
}

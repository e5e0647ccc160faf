#include "GeoidTextFormats.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "GeoidFileIo.h"
#include "foundation/FieldNumbers.h"

namespace {

void Say(const GeoidReport& report, int message)
{
    if (report)
        report(message);
}

// The next white-space separated token; false at the end of the file.
bool NextToken(std::FILE* f, std::string& token)
{
    token.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && std::isspace(static_cast<unsigned char>(c))) {
    }
    while (c != EOF && !std::isspace(static_cast<unsigned char>(c))) {
        token.push_back(static_cast<char>(c));
        c = std::fgetc(f);
    }
    return !token.empty();
}

// A token as a number: the whole token, finite ("3x", "nan" and "inf" are no height).
bool TokenNumber(std::string_view token, double& value)
{
    return ReadFieldNumber(token, value);
}

// The white-space separated tokens of a line.
std::vector<std::string_view> LineTokens(const std::string& line)
{
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            tokens.emplace_back(line.data() + start, i - start);
    }
    return tokens;
}

// The first `count` tokens of a line as whole numbers (further tokens are not looked at).
bool LineNumbers(const std::string& line, double* values, std::size_t count)
{
    const std::vector<std::string_view> tokens = LineTokens(line);
    if (tokens.size() < count)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!TokenNumber(tokens[i], values[i]))
            return false;
    return true;
}

// The next line without its end; false at the end of the file.
bool NextLine(std::FILE* f, std::string& line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

// Reads up to count numbers; tokens that are no number store 'other' (nothing when 'skip').
void ReadNumbers(std::FILE* f, GeoidGridData& grid, bool skip, float other = 0.0f)
{
    std::string token;
    const std::size_t limit = static_cast<std::size_t>(grid.count);
    while (grid.heights.size() < limit && NextToken(f, token)) {
        double v;
        if (TokenNumber(token, v))
            grid.heights.push_back(static_cast<float>(v));
        else if (!skip)
            grid.heights.push_back(other);
        else
            ++grid.notNumbers;
    }
}

// North-first readers turn the rows round once the grid is complete; a grid that ends early is
// refused by the conversion, so it is left as read.
void ReverseTextIfComplete(GeoidGridData& grid)
{
    if (grid.heights.size() >= static_cast<std::size_t>(grid.count))
        ReverseGridRows(grid);
}

void Widen(GeoidGridData& grid, double lon, double lat)
{
    grid.minLon = std::min(grid.minLon, lon);
    grid.minLat = std::min(grid.minLat, lat);
    grid.maxLon = std::max(grid.maxLon, lon);
    grid.maxLat = std::max(grid.maxLat, lat);
}

std::string Format(const char* format, double a)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}

int Done(CGeoidOutput& out, const GeoidReport& report)
{
    if (out.Finish())
        return 0;
    Say(report, kMsgWriteOutput);
    return -1;
}

// XYZ and YXZ: 'latFirst' swaps the first two numbers of a line.
int ReadPointList(const QString& path, GeoidGridData& grid, const GeoidReport& report, bool latFirst)
{
    CGeoidInput in(path);
    if (!in.IsOpen()) {
        Say(report, kMsgOpenInput);
        return -1;
    }
    std::string line;
    double prevLon = 0.0, prevLat = 0.0;
    double firstLat = 0.0, lastLat = 0.0;
    bool any = false;
    while (NextLine(in.File(), line)) {
        // A line without three whole numbers is no point; a blank line holds none, any other
        // line that does not read is counted.
        double v[3];
        if (!LineNumbers(line, v, 3)) {
            if (line.find_first_not_of(" \t\r") != std::string::npos)
                ++grid.notNumbers;
            continue;
        }
        const double a = v[0], b = v[1];
        const float z = static_cast<float>(v[2]);
        const double lon = latFirst ? b : a;
        const double lat = latFirst ? a : b;
        grid.heights.push_back(z);
        Widen(grid, lon, lat);
        if (grid.stepLon == 0.0 && prevLon != 0.0 && prevLon != lon)
            grid.stepLon = prevLon - lon;
        if (grid.stepLat == 0.0 && prevLat != 0.0 && prevLat != lat)
            grid.stepLat = prevLat - lat;
        prevLon = lon;
        prevLat = lat;
        if (!any)
            firstLat = lat;
        lastLat = lat;
        any = true;
    }
    if (std::fabs(grid.minLon) > 180.0 || std::fabs(grid.maxLon) > 180.0) {
        grid.minLon -= 360.0;
        grid.maxLon -= 360.0;
    }
    if (!ComputeGridDimensions(grid, report) || grid.count <= 0)
        return -1;
    // Rows run from the north in most lists (our own writer and others write the southern row
    // first): the order is taken from the latitudes of the first and the last point.
    if (firstLat > lastLat)
        ReverseTextIfComplete(grid);
    return 0;
}

int WritePointList(const QString& path, GeoidGridData& grid, const GeoidReport& report, bool latFirst)
{
    CGeoidOutput out(path);
    if (!out.IsOpen()) {
        Say(report, kMsgWriteOutput);
        return -1;
    }
    std::size_t next = 0;
    char buffer[160];
    for (std::int32_t r = 0; r < grid.rows && next < grid.heights.size(); ++r) {
        for (std::int32_t c = 0; c < grid.cols && next < grid.heights.size(); ++c) {
            const double lon = grid.minLon + c * grid.stepLon;
            const double lat = grid.minLat + r * grid.stepLat;
            const double z = grid.heights[next++];
            std::snprintf(buffer, sizeof buffer, "%.8lf %.8lf %.3lf\r\n", latFirst ? lat : lon, latFirst ? lon : lat, z);
            out.Write(std::string(buffer));
        }
    }
    return Done(out, report);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Carlson grid

int ReadCarlsonGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidInput in(path);
    if (!in.IsOpen()) {
        Say(report, kMsgOpenInput);
        return -1;
    }
    double h[6] = {0, 0, 0, 0, 0, 0};
    std::string token;
    int read = 0;
    while (read < 6 && NextToken(in.File(), token)) {
        if (!TokenNumber(token, h[read++])) {
            Say(report, kMsgNotANumber);
            return -1;
        }
    }
    if (read < 6) {
        Say(report, kMsgUnexpectedEnd);
        return -1;
    }
    grid.minLat = h[0];
    grid.minLon = h[1];
    grid.maxLat = h[2];
    grid.maxLon = h[3];
    const double colIntervals = std::trunc(h[4] + 0.5);
    const double rowIntervals = std::trunc(h[5] + 0.5);
    grid.stepLon = (grid.maxLon - grid.minLon) / colIntervals;
    grid.stepLat = (grid.maxLat - grid.minLat) / rowIntervals;
    if (!ComputeGridDimensions(grid, report))
        return -1;
    ReadNumbers(in.File(), grid, false, kGeoidEmpty);
    return 0;
}

int WriteCarlsonGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidOutput out(path);
    if (!out.IsOpen()) {
        Say(report, kMsgWriteOutput);
        return -1;
    }
    for (double v : {grid.minLat, grid.minLon, grid.maxLat, grid.maxLon})
        out.Write(Format("%.12lf\r\n", v));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%ld\r\n%ld\r\n", static_cast<long>(grid.cols) - 1, static_cast<long>(grid.rows) - 1);
    out.Write(std::string(buffer));
    // "N" marks an empty node, the value the reader turns it back into; a height of 0 is a height.
    for (float v : grid.heights)
        out.Write(v == kGeoidEmpty ? std::string("N\r\n") : Format("%.3f\r\n", v));
    return Done(out, report);
}

// ---------------------------------------------------------------------------------------------
// ASCII height grid

int ReadAsciiGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidInput in(path);
    if (!in.IsOpen()) {
        Say(report, kMsgOpenInput);
        return -1;
    }
    double h[6];
    std::string token;
    for (double& v : h) {
        if (!NextToken(in.File(), token) || !TokenNumber(token, v)) {
            Say(report, kMsgNotThisFormat);
            return -1;
        }
    }
    grid.minLat = h[0];
    grid.maxLat = h[1];
    grid.minLon = h[2];
    grid.maxLon = h[3];
    grid.stepLat = h[4];
    grid.stepLon = h[5];
    // Longitudes east of 180 are moved west by a whole turn, so every node keeps its meridian
    // (a grid of 190 .. 200 lies at -170 .. -160).
    if (std::fabs(grid.minLon) > 180.0 || std::fabs(grid.maxLon) > 180.0) {
        grid.minLon -= 360.0;
        grid.maxLon -= 360.0;
    }
    if (!ComputeGridDimensions(grid, report))
        return -1;
    ReadNumbers(in.File(), grid, true);
    ReverseTextIfComplete(grid);
    return 0;
}

int WriteAsciiGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidOutput out(path);
    if (!out.IsOpen()) {
        Say(report, kMsgWriteOutput);
        return -1;
    }
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "   %.6lf   %.6lf   %.6lf   %.6lf   %.6lf   %.6lf\r\n", grid.minLat, grid.maxLat,
                  grid.minLon, grid.maxLon, grid.stepLat, grid.stepLon);
    out.Write(std::string(buffer));
    ReverseGridRows(grid);
    for (float v : grid.heights)
        out.Write(Format("    %.3f", v));
    out.Write(std::string("\r\n"));
    return Done(out, report);
}

// ---------------------------------------------------------------------------------------------
// XYZ and YXZ

int ReadXyzGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    return ReadPointList(path, grid, report, false);
}

int ReadYxzGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    return ReadPointList(path, grid, report, true);
}

int WriteXyzGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    return WritePointList(path, grid, report, false);
}

int WriteYxzGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    return WritePointList(path, grid, report, true);
}

// ---------------------------------------------------------------------------------------------
// AusGeoid

namespace {

// Degrees, minutes and seconds after a hemisphere letter ("S10 30 0.0", or "S 10 30 0.0"), from
// tokens[at] on: whole unsigned numbers, minutes and seconds below 60. Returns the tokens used, 0
// when they do not read.
std::size_t AusGeoidAngle(const std::vector<std::string_view>& tokens, std::size_t at, char letter, double& degrees)
{
    if (at >= tokens.size() || tokens[at].empty() || tokens[at].front() != letter)
        return 0;
    std::size_t used = 0;
    std::string_view first = tokens[at].substr(1);
    if (first.empty()) {
        if (++used + at >= tokens.size())
            return 0;
        first = tokens[at + used];
    }
    double d = 0.0, m = 0.0, sec = 0.0;
    if (at + used + 2 >= tokens.size() || !ReadFieldNumber(first, d, false) ||
        !ReadFieldNumber(tokens[at + used + 1], m, false) || !ReadFieldNumber(tokens[at + used + 2], sec, false) ||
        !(m < 60.0) || !(sec < 60.0))
        return 0;
    degrees = d + m / 60.0 + sec / 3600.0;
    return used + 3;
}

// A data line: "GEO <height> S<deg> <min> <sec> E<deg> <min> <sec>", further columns not looked at.
bool AusGeoidNode(const std::vector<std::string_view>& tokens, float& z, double& lat, double& lon)
{
    double height = 0.0, south = 0.0, east = 0.0;
    if (tokens.size() < 2 || !ReadFieldNumber(tokens[1], height))
        return false;
    const std::size_t latitude = AusGeoidAngle(tokens, 2, 'S', south);
    if (latitude == 0 || !(south <= 90.0) || AusGeoidAngle(tokens, 2 + latitude, 'E', east) == 0 || !(east <= 360.0))
        return false;
    z = static_cast<float>(height);
    lat = -south;
    lon = east;
    return std::isfinite(z);
}

} // namespace

int ReadAusGeoidGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidInput in(path);
    if (!in.IsOpen()) {
        Say(report, kMsgOpenInput);
        return -1;
    }
    std::string line;
    if (!NextLine(in.File(), line)) {
        Say(report, kMsgOpenInput);
        return -1;
    }
    double prevLon = 0.0, prevLat = 0.0;
    while (NextLine(in.File(), line)) {
        // Lines other than the nodes' are passed over; a node whose height or place does not read
        // (a height of NaN, minutes of 75) leaves the grid without it, and the grid is refused
        // rather than drawn from the nodes around the hole.
        const std::vector<std::string_view> tokens = LineTokens(line);
        if (tokens.empty() || tokens.front() != "GEO")
            continue;
        float z = 0.0f;
        double lat = 0.0, lon = 0.0;
        if (!AusGeoidNode(tokens, z, lat, lon)) {
            ++grid.notNumbers;
            continue;
        }
        grid.heights.push_back(z);
        Widen(grid, lon, lat);
        if (grid.stepLon == 0.0 && prevLon != 0.0 && prevLon != lon)
            grid.stepLon = std::fabs(prevLon - lon);
        if (grid.stepLat == 0.0 && prevLat != 0.0 && prevLat != lat)
            grid.stepLat = std::fabs(prevLat - lat);
        prevLon = lon;
        prevLat = lat;
    }
    if (grid.notNumbers > 0) {
        Say(report, kMsgNotANumber);
        return -1;
    }
    if (!ComputeGridDimensions(grid, report) || grid.count <= 0)
        return -1;
    ReverseTextIfComplete(grid);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Sideris

int ReadSiderisGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidInput in(path);
    if (!in.IsOpen()) {
        Say(report, kMsgOpenInput);
        return -1;
    }
    long rows = 0, cols = 0;
    if (std::fscanf(in.File(), "%ld %ld %lf %lf %lf %lf\n", &rows, &cols, &grid.maxLat, &grid.minLon, &grid.stepLat,
                    &grid.stepLon) != 6) {
        Say(report, kMsgNotThisFormat);
        return -1;
    }
    grid.stepLat /= 60.0;
    grid.stepLon /= 60.0;
    grid.maxLon = (static_cast<double>(cols) - 1.0) * grid.stepLon + grid.minLon;
    grid.minLat = grid.maxLat - (static_cast<double>(rows) - 1.0) * grid.stepLat;
    if (!ComputeGridDimensions(grid, report) || grid.count <= 0)
        return -1;
    ReadNumbers(in.File(), grid, true);
    ReverseTextIfComplete(grid);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// French grid

int ReadFrenchGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    CGeoidInput in(path);
    if (!in.IsOpen()) {
        Say(report, kMsgOpenInput);
        return -1;
    }
    std::string line;
    if (!NextLine(in.File(), line)) {
        Say(report, kMsgOpenInput);
        return -1;
    }
    int order = 0, flag = 0;
    if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %d %d", &grid.minLon, &grid.maxLon, &grid.minLat, &grid.maxLat,
                    &grid.stepLon, &grid.stepLat, &order, &flag) != 8) {
        Say(report, kMsgNotThisFormat);
        return -1;
    }
    if (!ComputeGridDimensions(grid, report))
        return -1;
    // Room for the heights the file can hold (a record takes at least four characters), so a
    // header promising more nodes than memory does not end the program.
    const long start = std::ftell(in.File());
    std::fseek(in.File(), 0, SEEK_END);
    const long size = std::ftell(in.File());
    std::fseek(in.File(), start, SEEK_SET);
    grid.heights.reserve(std::min<std::size_t>(static_cast<std::size_t>(grid.count), size > 0 ? static_cast<std::size_t>(size) / 4 : 0));
    const std::size_t limit = static_cast<std::size_t>(grid.count);
    if (flag == 0 || flag == 1) {
        std::size_t records = 0;
        while (records < limit && NextLine(in.File(), line)) {
            // Flag 0: the height first; flag 1: longitude, latitude, height. A record without
            // them as whole numbers stores nothing, and the grid ends short.
            double v[3];
            const std::size_t fields = flag == 0 ? 1 : 3;
            ++records;
            if (LineNumbers(line, v, fields))
                grid.heights.push_back(static_cast<float>(v[fields - 1]));
            else if (line.find_first_not_of(" \t\r") != std::string::npos)
                ++grid.notNumbers;
        }
    }
    if (order == 2)
        ReverseTextIfComplete(grid);
    return 0;
}

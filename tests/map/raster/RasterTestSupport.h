#pragma once
// Fixtures of the raster map tests: a writer of small BSB/KAP charts (header records, Ctrl-Z,
// depth, run-length rows with row numbers, the row index table), pictures with a known pattern,
// and the GDAL peers (gdal_translate to make files, gdalinfo -json to read them back).
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace rastertest {

struct SRef {
    int x, y;
    double latitude, longitude;
};

struct SChart {
    int width = 0;
    int height = 0;
    int depth = 4;
    std::vector<uint32_t> palette;      // entry i is index i + 1 (0xRRGGBB)
    std::vector<uint8_t> pixels;        // indexes 1 .. palette size, row by row
    std::vector<SRef> refs;
    std::vector<std::string> extra;     // more header lines, written after the RGB/ records
    std::string version = "VER/3.0";
    std::string knp = "KNP/SC=50000,GD=WGS84,PR=MERCATOR,PP=50.0,PI=UNKNOWN,SP=UNKNOWN,SK=0.0";
};

// One run of 'length' pixels of the index in the chart's depth.
inline void AppendRun(QByteArray& out, int depth, int index, uint64_t length)
{
    const int shift = 7 - depth;
    const uint64_t c = length - 1;
    int k = 0;
    while (k < 8 && (c >> (shift + 7 * k)) != 0)
        ++k;
    uint8_t first = static_cast<uint8_t>((index << shift) | static_cast<int>(c >> (7 * k)));
    if (k > 0)
        first |= 0x80;
    out.append(static_cast<char>(first));
    for (int j = k - 1; j >= 0; --j)
        out.append(static_cast<char>(((c >> (7 * j)) & 0x7F) | (j > 0 ? 0x80 : 0)));
}

inline void AppendBigEndian32(QByteArray& out, uint32_t v)
{
    out.append(static_cast<char>(v >> 24));
    out.append(static_cast<char>(v >> 16));
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v));
}

inline QByteArray ChartBytes(const SChart& c)
{
    QByteArray out;
    out += "! made by the raster map tests\r\n";
    out += QByteArray::fromStdString(c.version) + "\r\n";
    out += "BSB/NA=TEST CHART,NU=1,RA=" + QByteArray::number(c.width) + "," + QByteArray::number(c.height) + ",DU=254\r\n";
    out += QByteArray::fromStdString(c.knp) + "\r\n";
    for (size_t i = 0; i < c.palette.size(); ++i)
        out += "RGB/" + QByteArray::number(static_cast<int>(i + 1)) + "," + QByteArray::number((c.palette[i] >> 16) & 0xFF) + "," +
               QByteArray::number((c.palette[i] >> 8) & 0xFF) + "," + QByteArray::number(c.palette[i] & 0xFF) + "\r\n";
    for (size_t i = 0; i < c.refs.size(); ++i)
        out += "REF/" + QByteArray::number(static_cast<int>(i + 1)) + "," + QByteArray::number(c.refs[i].x) + "," +
               QByteArray::number(c.refs[i].y) + "," + QByteArray::number(c.refs[i].latitude, 'f', 8) + "," +
               QByteArray::number(c.refs[i].longitude, 'f', 8) + "\r\n";
    for (const std::string& line : c.extra)
        out += QByteArray::fromStdString(line) + "\r\n";
    out.append('\x1A');
    out.append('\0');
    out.append(static_cast<char>(c.depth));
    std::vector<uint32_t> rowStarts;
    for (int y = 0; y < c.height; ++y) {
        rowStarts.push_back(static_cast<uint32_t>(out.size()));
        // Row numbers count from 1, seven bits a byte, high bits first.
        const int number = y + 1;
        if (number >= 128)
            out.append(static_cast<char>(0x80 | (number >> 7)));
        out.append(static_cast<char>(number & 0x7F));
        int x = 0;
        while (x < c.width) {
            const uint8_t index = c.pixels[static_cast<size_t>(y * c.width + x)];
            int run = 1;
            while (x + run < c.width && c.pixels[static_cast<size_t>(y * c.width + x + run)] == index)
                ++run;
            AppendRun(out, c.depth, index, static_cast<uint64_t>(run));
            x += run;
        }
        out.append('\0');
    }
    const uint32_t table = static_cast<uint32_t>(out.size());
    for (uint32_t start : rowStarts)
        AppendBigEndian32(out, start);
    AppendBigEndian32(out, table);
    return out;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A picture whose every pixel tells its position: red = 7x, green = 11y, blue from both.
inline QImage PatternImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((7 * x) & 0xFF, (11 * y) & 0xFF, (x * y + 40) & 0xFF));
    return image;
}

// gdalinfo -json of a file; empty object when the peer fails.
inline QJsonObject GdalInfo(const QString& path)
{
    int code = -1;
    const QByteArray out = bvtest::RunProgram(QStringLiteral("gdalinfo"), {QStringLiteral("-json"), path}, {}, &code);
    return code == 0 ? QJsonDocument::fromJson(out).object() : QJsonObject();
}

// Runs gdal_translate with the arguments; true when it succeeded.
inline bool GdalTranslate(const QStringList& args)
{
    int code = -1;
    bvtest::RunProgram(QStringLiteral("gdal_translate"), QStringList{QStringLiteral("-q")} + args, {}, &code);
    return code == 0;
}

// Upper-left and lower-right corners from gdalinfo: minX, minY, maxX, maxY.
inline bool GdalExtent(const QString& path, double out[4])
{
    const QJsonObject corners = GdalInfo(path).value(QStringLiteral("cornerCoordinates")).toObject();
    const QJsonArray ul = corners.value(QStringLiteral("upperLeft")).toArray();
    const QJsonArray lr = corners.value(QStringLiteral("lowerRight")).toArray();
    if (ul.size() < 2 || lr.size() < 2)
        return false;
    out[0] = ul[0].toDouble();
    out[1] = lr[1].toDouble();
    out[2] = lr[0].toDouble();
    out[3] = ul[1].toDouble();
    return true;
}

} // namespace rastertest

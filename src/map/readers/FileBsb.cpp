/*
 * Reads a BSB/KAP raster chart into a map layer: the text header first, then the run-length coded
 * pixel rows, then a warp into the map's coordinate system. Load wraps LoadChart, which runs Open,
 * ParseHeader, the set-up of chartCoordSys, DecodeRows and GeoreferenceChart in that order and
 * stops when a step fails. ParseHeader hands joined records to ProcessRecord, which leaves raster
 * size, palette, projection, datum and control points in members for the later steps. The picture
 * passes through the member decoded and ends in the layer as one bitmap or as textures. The first
 * text given to Fail becomes the layer's load error, unless the layer already has one.
 */
#include "map/readers/FileBsb.h"

#include <cstdarg>

#include <QByteArray>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "map/Layer.h"
#include "map/MapContext.h"
#include "map/Textures.h"
#include "canvas/Canvas.h"
#include "map/readers/FileImage.h"

namespace {

const char* const kBsbCategory = "Processing";

// Keeps empty tokens: "a,,b" gives three, and an empty text gives one empty token, so the result
// is never an empty list.
std::vector<std::string> SplitTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        tokens.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return tokens;
}

std::string Upper(std::string text)
{
    // The cast to unsigned char matters because toupper is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A decimal number of at most 'limit' at text; false when there is none or it is larger.
bool ReadBoundedNumber(const char*& text, unsigned long limit, unsigned long& out)
{
    // Moves the caller's pointer along, so successive calls can read a list; a separator after the
    // number is left for the caller to check.
    while (*text == ' ')
        ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return false;
    unsigned long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*text))) {
        value = value * 10 + static_cast<unsigned long>(*text - '0');
        // Testing the limit after each digit keeps the value from overflowing however many digits
        // follow: with a limit of 65535, "65536" is refused at its last digit.
        if (value > limit)
            return false;
        ++text;
    }
    out = value;
    return true;
}

} // namespace

CFileBsb::CFileBsb()
{
    chartCoordSys.SetDefaults();
}

CFileBsb::~CFileBsb() = default;

// Takes projection, datum and the PP parameter from the comma-separated tokens of a KNP record.
// Names are looked for anywhere in the upper-cased token; a name that is not recognised leaves the
// code as it was, and LoadChart then decides what a code of 0 means.
void CFileBsb::ParseKnp(const std::string& record)
{
    WriteLogF(GetTimeSeconds(), LOG_INFO, kBsbCategory, "[BSB] Processing Header [KNP]...");
    // The record's name is not part of its first token.
    for (const std::string& token : SplitTokens(record.size() >= 4 ? record.substr(4) : std::string())) {
        if (token.rfind("PR", 0) == 0) {
            const std::string up = Upper(token);
            if (up.find("MERCATOR") != std::string::npos)
                projectionCode = 150;
            // Has to come after the plain MERCATOR test: "PR=TRANSVERSE MERCATOR" matches both, so
            // the code is first 150 and then 160.
            if (up.find("TRANSVERSE MERCATOR") != std::string::npos)
                projectionCode = 160;
            if (up.find("POLYCONIC") != std::string::npos)
                projectionCode = 250;
            if (up.find("LAMBERT CONFORMAL CONIC") != std::string::npos)
                projectionCode = 100;
        } else if (token.rfind("GD", 0) == 0) {
            const std::string up = Upper(token);
            if (up.find("NAD83") != std::string::npos)
                datumCode = 4269;
            if (up.find("NAD27") != std::string::npos)
                datumCode = 4267;
            if (up.find("WGS84") != std::string::npos)
                datumCode = 4326;
            if (up.find("POTSDAM") != std::string::npos)
                datumCode = 4314;
            if (up.find("EUROPEAN DATUM 1950") != std::string::npos || up.find("EUROPEAN 1950") != std::string::npos)
                datumCode = 4230;
            if (up.find("ROMA DATUM 1940") != std::string::npos || up.find("ROMA 1940") != std::string::npos)
                datumCode = 4265;
        } else if (token.rfind("PP", 0) == 0) {
            double value = 0.0;
            if (std::sscanf(token.c_str(), "PP=%lf", &value) == 1 && std::isfinite(value))
                pp = value;
        }
    }
}

// Stores the projection parameters P1 to P8 in p[0] to p[7], so the index is one less than the
// number in the file. Other tokens are skipped, and a value that is not a finite number leaves its
// slot untouched.
void CFileBsb::ParseKnq(const std::string& record)
{
    WriteLogF(GetTimeSeconds(), LOG_INFO, kBsbCategory, "[BSB] Processing Header [KNQ]...");
    for (const std::string& token : SplitTokens(record.size() >= 4 ? record.substr(4) : std::string())) {
        if (token.size() < 3 || token[0] != 'P' || token[1] < '1' || token[1] > '8')
            continue;
        const int n = token[1] - '1';
        // The format is built to match the token's own digit: "P3=45.5" is read with "P3=%lf" into
        // p[2]. A token such as "P10=1" passes the check above but fails here, because the format
        // wants '=' right after the 1.
        const char format[] = {'P', token[1], '=', '%', 'l', 'f', 0};
        double value = 0.0;
        if (std::sscanf(token.c_str(), format, &value) == 1 && std::isfinite(value))
            p[n] = value;
    }
}

// Handles one joined record, chosen by its first four characters; a name not listed here is
// ignored and returns 0. A nonzero result ends the whole load. Some branches return -1 without
// calling Fail, and ParseHeader then logs a general message that quotes the record.
int CFileBsb::ProcessRecord(const std::string& record)
{
    const std::string name = record.substr(0, 4);
    if (name == "VER/") {
        WriteLogF(GetTimeSeconds(), LOG_INFO, kBsbCategory, "[BSB] Processing Header [VER]...");
        double version = 0.0;
        if (std::sscanf(record.c_str(), "VER/%lf", &version) != 1 || !std::isfinite(version)) {
            Fail("[BSB] Failed to parse file version, loading aborted.");
            return -1;
        }
        // Versions 1 to 3 with their minor numbers (3.07 is a version 3 chart).
        if (version < 1.0 || version >= 4.0) {
            Fail("[BSB] BSB file version %.1lf is not supported (yet), loading aborted.",
                      version);
            return -1;
        }
        WriteLogF(GetTimeSeconds(), LOG_INFO, kBsbCategory, "[BSB] BSB file version is %.1lf.", version);
    } else if (name == "BSB/") {
        WriteLogF(GetTimeSeconds(), LOG_INFO, kBsbCategory, "[BSB] Processing Header [BSB]...");
        const size_t ra = record.find("RA=");
        if (ra == std::string::npos) {
            Fail("[BSB] Error processing header, raster image dimensions are missing!");
            return -1;
        }
        const char* text = record.c_str() + ra + 3;
        unsigned long w = 0, h = 0;
        // Width comes first, then a comma, then height, as in "RA=1200,900". The limit of 65535 is
        // what lets both be stored as uint16_t further down.
        bool ok = ReadBoundedNumber(text, 65535, w);
        if (ok) {
            while (*text == ' ')
                ++text;
            ok = *text == ',';
            ++text;
        }
        ok = ok && ReadBoundedNumber(text, 65535, h) && w != 0 && h != 0;
        if (!ok) {
            Fail("[BSB] Error processing header, failed to parse raster image dimensions!");
            return -1;
        }
        // The decoded chart and its warped copy are both held while the chart is placed.
        if (!PictureFitsInMemory(w, h * 2)) {
            Fail(
                      "[BSB] Error processing header, raster image dimensions %lux%lu exceed the free memory of this computer!", w, h);
            return -1;
        }
        rasterWidth = static_cast<uint16_t>(w);
        rasterHeight = static_cast<uint16_t>(h);
        if (layer) {
            layer->sizeX = rasterWidth;
            layer->sizeY = rasterHeight;
        }
        WriteLogF(GetTimeSeconds(), LOG_SUCCESS, kBsbCategory,
                  "[BSB] Successfully processed BSB header, raster width = %ld px, raster height = %ld px.", static_cast<long>(w),
                  static_cast<long>(h));
    } else if (name == "RGB/") {
        const char* text = record.c_str() + 4;
        unsigned long v[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            if (i > 0) {
                while (*text == ' ')
                    ++text;
                if (*text != ',')
                    return -1;
                ++text;
            }
            if (!ReadBoundedNumber(text, 255, v[i]))
                return -1;
        }
        // v[0] is the palette index and the other three its red, green and blue, so
        // "RGB/5,255,0,0" makes entry 5 red. DecodeRows uses only entries 0 to 127.
        red[v[0]] = static_cast<uint8_t>(v[1]);
        green[v[0]] = static_cast<uint8_t>(v[2]);
        blue[v[0]] = static_cast<uint8_t>(v[3]);
    } else if (name == "REF/") {
        CCfg* cfg = MapContext().cfg;
        if (!cfg)
            return -1;
        double x = 0.0, y = 0.0, latitude = 0.0, longitude = 0.0;
        // The leading point number is matched by %*d but neither stored nor counted, so a complete
        // record gives 4: pixel x, pixel y, latitude and longitude.
        if (std::sscanf(record.c_str(), "REF/%*d,%lf,%lf,%lf,%lf", &x, &y, &latitude, &longitude) != 4 || !std::isfinite(x) ||
            !std::isfinite(y) || !std::isfinite(latitude) || !std::isfinite(longitude))
            return -1;
        double northing = 0.0, easting = 0.0;
        // Control points are kept in the map's coordinate system, not in the chart's, so the
        // geodesy settings must exist before the header is parsed. The conversion yields northing
        // before easting, while AddControlPoint takes easting first.
        if (cfg->WGS84ToCoordSys(latitude, longitude, northing, easting, cfg->GetMapCoordSys()) != 0)
            return -1;
        georeferencer.AddControlPoint(x, y, easting, northing);
    } else if (name == "KNP/") {
        ParseKnp(record);
    } else if (name == "KNQ/") {
        ParseKnq(record);
    }
    return 0;
}

// Cuts the header text into lines, joins continuation lines to their record and passes the records
// to ProcessRecord in file order. Succeeds only when a raster size was found, since decoding
// cannot start without it.
int CFileBsb::ParseHeader()
{
    if (!m_buffer)
        return -1;
    const char* data = reinterpret_cast<const char*>(m_buffer.get());
    // The header ends at the first Ctrl-Z: the rows after it are never read as text.
    const void* z = std::memchr(data, 0x1A, m_size);
    const size_t end = z ? static_cast<size_t>(static_cast<const char*>(z) - data) : m_size;

    // Lines of at most 256 bytes; a longer line goes on as a line of its own.
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < end) {
        size_t stop = pos;
        // Either a newline is consumed or at least one byte is taken, so the loop always moves
        // forward. A line of exactly 256 bytes followed by a newline does not produce an extra
        // empty line.
        while (stop < end && data[stop] != '\n' && stop - pos < 256)
            ++stop;
        std::string line(data + pos, stop - pos);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        // Zero bytes end a record's text.
        const size_t nul = line.find('\0');
        if (nul != std::string::npos)
            line.resize(nul);
        lines.push_back(std::move(line));
        pos = stop < end && data[stop] == '\n' ? stop + 1 : stop;
    }

    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& first = lines[i];
        if (first.size() < 4 || first[3] != '/')
            continue;
        std::string record = first;
        // A line starting with four spaces continues the record, and the comma added keeps its
        // first token apart: "KNP/GD=NAD83" followed by "    PR=MERCATOR" becomes
        // "KNP/GD=NAD83,PR=MERCATOR". The outer loop meets these lines again but skips them,
        // because their fourth character is a space.
        for (size_t j = i + 1; j < lines.size() && lines[j].rfind("    ", 0) == 0; ++j)
            record += "," + lines[j].substr(4);
        const int result = ProcessRecord(record);
        if (result != 0) {
            // Keeps a more specific reason that ProcessRecord has already given.
            if (m_failure.isEmpty())
                Fail("[BSB] Error processing header, the record [%s] cannot be read, loading aborted.",
                     record.substr(0, 80).c_str());
            return result;
        }
    }
    return rasterWidth == 0 || rasterHeight == 0 ? -1 : 0;
}

// Locates the pixel data behind the header. With the Ctrl-Z at offset 1000, the depth is the byte
// at 1002 and the rows start at 1003. In a file that ends too early the depth is 0, which
// DecodeRows refuses, and the offset is held to the buffer size.
bool CFileBsb::FindRows(uint32_t& offset, int& depthOut) const
{
    if (!m_buffer)
        return false;
    const void* z = std::memchr(m_buffer.get(), 0x1A, m_size);
    if (!z)
        return false;
    const uint32_t at = static_cast<uint32_t>(static_cast<const uint8_t*>(z) - m_buffer.get());
    depthOut = at + 2 < m_size ? m_buffer[at + 2] : 0;
    offset = std::min<uint32_t>(at + 3, m_size);
    return true;
}

// Expands the rows into a 32-bit image. It needs the raster size and palette from ParseHeader.
// Pixels that the data does not cover stay transparent.
int CFileBsb::DecodeRows()
{
    WriteLogF(GetTimeSeconds(), LOG_INFO, kBsbCategory, "[BSB] Processing chart image...");
    uint32_t pos = 0;
    int d = 0;
    if (!FindRows(pos, d))
        d = 0;
    depth = static_cast<int16_t>(d);
    // Index and run bits share seven bits of a byte: a depth outside 1 .. 7 leaves no room.
    if (d < 1 || d > 7) {
        Fail("[BSB] Error processing chart image, a color depth of %d bits is not supported.",
                  d);
        return -1;
    }
    if (rasterWidth == 0 || rasterHeight == 0)
        return -1;
    QImage bitmap(rasterWidth, rasterHeight, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return -1;
    if (layer) {
        layer->maxX = rasterWidth;
        layer->maxY = rasterHeight;
        layer->scaleX = 1.0;
        layer->scaleY = 1.0;
    }
    bitmap.fill(0);

    // A depth of at most 7 bits gives indexes up to 127, so 128 entries cover every index the mask
    // can produce. With full alpha, the premultiplied form of a colour equals the plain one.
    uint32_t colours[128];
    for (int i = 0; i < 128; ++i)
        colours[i] = 0xFF000000u | (static_cast<uint32_t>(red[i]) << 16) | (static_cast<uint32_t>(green[i]) << 8) | blue[i];
    // The top bit of a run byte says that more bytes follow, the next d bits are the colour index
    // and the rest begin the run length. For a depth of 4 the shift is 3, the index mask 0x78 and
    // the run mask 0x07.
    const int shift = 7 - d;
    const uint8_t indexMask = static_cast<uint8_t>(((1u << d) - 1u) << shift);
    const uint8_t runMask = static_cast<uint8_t>((1u << shift) - 1u);
    const uint8_t* data = m_buffer.get();
    const uint32_t size = m_size;
    // Past the end of the buffer this yields 0, which ends both the row number and the row, so a
    // truncated file still finishes the loops and leaves its remaining rows transparent.
    const auto next = [&]() -> uint8_t { return pos < size ? data[pos++] : 0; };
    const int width = rasterWidth;
    for (int row = 0; row < rasterHeight; ++row) {
        uint8_t b = 0;
        // Skips the row number, whose bytes have the top bit set except for the last. Rows are
        // placed in the order they are stored, not by this number.
        do {
            b = next();
        } while (b & 0x80);
        auto* out = reinterpret_cast<uint32_t*>(bitmap.scanLine(row));
        int x = 0;
        for (;;) {
            b = next();
            // Only the first byte of a run is tested for the end of the row; a zero that continues
            // a run length is read by the inner loop below.
            if (b == 0)
                break;
            const int index = (b & indexMask) >> shift;
            uint64_t count = b & runMask;
            while (b & 0x80) {
                b = next();
                // Runs beyond any row are cut to the row anyway; the bound keeps the shift defined.
                count = std::min<uint64_t>((count << 7) | (b & 0x7F), uint64_t{1} << 40);
            }
            // The stored length is one less than the run. At depth 4, 0x2B is index 5 with count
            // 3, so 4 pixels; 0xAB 0x05 is index 5 with count 3 * 128 + 5 = 389, so 390 pixels.
            // Once the row is full, n is 0 and further runs are read without being drawn.
            const int n = static_cast<int>(std::min<uint64_t>(count + 1, static_cast<uint64_t>(width - x)));
            std::fill(out + x, out + x + n, colours[index]);
            x += n;
        }
    }
    decoded = std::move(bitmap);
    WriteLogF(GetTimeSeconds(), LOG_SUCCESS, kBsbCategory, "[BSB] Chart image successfully decoded.");
    return 0;
}

// Warps the decoded picture by the control points from the REF records and hands the result to the
// layer. Must run after DecodeRows, and uses up its picture.
int CFileBsb::GeoreferenceChart()
{
    WriteLogF(GetTimeSeconds(), LOG_INFO, kBsbCategory, "[BSB] Georeferencing chart image...");
    if (!layer)
        return -1;
    if (georeferencer.GetControlPointCount() < 3) {
        Fail(
                  "[BSB] Failed to geo-reference image. At least three control points are needed. Invalid BSB file.");
        return -1;
    }
    QImage warped;
    const int result = georeferencer.WarpBitmap(layer, decoded, warped);
    // Frees the unwarped picture as soon as the warp is done, so that it is not held while
    // textures are made from the result.
    decoded = QImage();
    layer->scaleY = -layer->scaleY;
    if (result != 0 || warped.isNull())
        return -1;
    // The layer's earlier picture is dropped in both forms, because only one of them is filled
    // below: textures when either side exceeds kMaxBitmapSize, otherwise a single bitmap.
    layer->bitmap = QImage();
    layer->textures->RemoveAll();
    if (warped.width() > kMaxBitmapSize || warped.height() > kMaxBitmapSize) {
        CCanvas canvas;
        if (!canvas.CreateCompatible(nullptr, 1, 1))
            return -1;
        layer->textures->Load(&canvas, layer, warped);
    } else {
        layer->bitmap = std::move(warped);
    }
    WriteLogF(GetTimeSeconds(), LOG_SUCCESS, kBsbCategory, "[BSB] Georeferencing chart has been completed.");
    return 0;
}

// Logs a printf-style error and remembers only the first since Load began, so a later, more
// general message does not hide the cause. The arguments must match the format, as they are not
// checked here.
void CFileBsb::Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString text = QString::vasprintf(format, args);
    va_end(args);
    WriteLogText(GetTimeSeconds(), LOG_ERROR, QString::fromLatin1(kBsbCategory), text);
    if (m_failure.isEmpty())
        m_failure = text;
}

// Runs LoadChart and turns a failure into the text kept with the layer. A loadError that is
// already set stays, and a failure for which Fail was not called adds none.
int CFileBsb::Load(const QString& path, CLayer* target)
{
    m_failure.clear();
    layer = target;
    const int result = LoadChart(path);
    if (result != 0 && layer && layer->loadError.isEmpty() && !m_failure.isEmpty()) {
        // The reason the log gave, without its tag.
        QString reason = m_failure;
        reason.remove(QStringLiteral("[BSB] "));
        layer->loadError = QStringLiteral("It cannot be read as a BSB/KAP chart: %1").arg(reason.trimmed());
    }
    return result;
}

// The steps depend on each other: the header supplies the size and palette for decoding and the
// control points for the warp. A projection that is not supported ends the load before any pixels
// are decoded.
int CFileBsb::LoadChart(const QString& path)
{
    WriteLogF(GetTimeSeconds(), LOG_INFO, kBsbCategory, "[BSB] Opening BSB/KAP File = [%s]...", qUtf8Printable(path));
    // Without this, a second load with the same object would add its control points to those of
    // the chart before.
    georeferencer.ClearControlPoints();
    if (path.isEmpty() || !layer)
        return -1;
    if (Open(path, true) != 0) {
        Fail(
                  "[BSB] Error opening BSB/KAP File = [%s]. The file could not be found or is empty.", qUtf8Printable(path));
        return -1;
    }
    WriteLogF(GetTimeSeconds(), LOG_INFO, kBsbCategory, "[BSB] Processing BSB/KAP File = [%s]...", qUtf8Printable(path));
    int result = ParseHeader();
    if (result != 0)
        return result;

    CCfg* cfg = MapContext().cfg;
    int systemResult = -1;
    if (cfg) {
        chartCoordSys.SetDefaults();
        // A chart whose header named no known datum is taken as 4326, the code that ParseKnp gives
        // to WGS84.
        const int32_t datum = datumCode != 0 ? datumCode : 4326;
        chartCoordSys.datumId = datum;
        if (cfg->OpenDatabase() == 0) {
            cfg->LoadDatum(datum, chartCoordSys);
            cfg->CloseDatabase();
        }
        chartCoordSys.gridId = 32767;
        chartCoordSys.scaleFactor = 1.0;
        chartCoordSys.projectionMethod = projectionCode;
        systemResult = 0;
        // A parameter of 0.0 counts as not given and leaves the default. Where PP and a numbered
        // parameter set the same field, the numbered one wins because it is applied later: for
        // code 150, PP=40 and P2=35 (held in p[1]) give a latitude of origin of 35.
        switch (projectionCode) {
        case 150:
            if (pp != 0.0)
                chartCoordSys.latitudeOrigin = pp;
            if (p[1] != 0.0)
                chartCoordSys.latitudeOrigin = p[1];
            break;
        case 160:
            if (pp != 0.0)
                chartCoordSys.longitudeOrigin = pp;
            if (p[1] != 0.0)
                chartCoordSys.scaleFactor = p[1];
            break;
        case 100:
            if (pp != 0.0)
                chartCoordSys.longitudeOrigin = pp;
            if (p[1] != 0.0)
                chartCoordSys.longitudeOrigin = p[1];
            break;
        case 250:
            if (pp != 0.0)
                chartCoordSys.longitudeOrigin = pp;
            if (p[0] != 0.0)
                chartCoordSys.longitudeOrigin = p[0];
            break;
        default:
            Fail("[BSB] The chart's projection is not supported (%s), loading aborted.",
                 projectionCode == 0 ? "none of Mercator, Transverse Mercator, Polyconic or Lambert Conformal Conic is named"
                                     : qUtf8Printable(QString::number(projectionCode)));
            systemResult = -1;
            break;
        }
    }
    if (!cfg)
        Fail("[BSB] No geodesy settings are available to place the chart, loading aborted.");
    layer->coordinateSystem = chartCoordSys;
    if (systemResult != 0)
        return systemResult;

    result = DecodeRows();
    if (result != 0)
        return result;
    layer->kind = LAYER_RASTER;
    layer->sizeX = rasterWidth;
    layer->sizeY = rasterHeight;
    layer->coordinateSystem = chartCoordSys;
    return GeoreferenceChart();
}

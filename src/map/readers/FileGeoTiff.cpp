/*
 * Loads a TIFF picture into a map layer and works out where it lies on the map and in which
 * coordinate system. Load opens the file, then ParseTiff has the picture decoded, walks the first
 * tag directory and turns the geokeys into a coordinate system record. The tags leave their
 * results in members (scale, tie point, matrix, key table), from which Load computes the layer's
 * extent afterwards; without usable tags it turns to a world file. The order matters: the extent
 * needs the picture's size and the raster type, both of which ParseTiff finds, and the keys must
 * be complete before BuildCoordSys reads them.
 */
#include "map/readers/FileGeoTiff.h"

#include <QFile>
#include <cmath>

#include "canvas/ShapeAttributes.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "geodesy/Projections.h"
#include "map/Layer.h"
#include "map/MapContext.h"
#include "map/readers/FileImage.h"
#include "project/MapFileCopy.h"

namespace {

const char* const kGeoTiffCategory = "Processing";

struct GeoKeyNameEntry {
    uint16_t id;
    const char* name;
};

// Names under which the keys appear in the layer's properties and in the log. A key that
// BuildCoordSys starts to read needs an entry here as well, otherwise its property has an empty
// name.
const GeoKeyNameEntry kGeoKeyNames[] = {
    {1024, "GTModelTypeGeoKey"},
    {1025, "GTRasterTypeGeoKey"},
    {1026, "GTCitationGeoKey"},
    {2048, "GeographicTypeGeoKey"},
    {2049, "GeogCitationGeoKey"},
    {2050, "GeogGeodeticDatumGeoKey"},
    {2051, "GeogPrimeMeridianGeoKey"},
    {2052, "GeogLinearUnitsGeoKey"},
    {2053, "GeogLinearUnitSizeGeoKey"},
    {2054, "GeogAngularUnitsGeoKey"},
    {2055, "GeogAngularUnitSizeGeoKey"},
    {2056, "GeogEllipsoidGeoKey"},
    {2057, "GeogSemiMajorAxisGeoKey"},
    {2058, "GeogSemiMinorAxisGeoKey"},
    {2059, "GeogInvFlatteningGeoKey"},
    {2060, "GeogAzimuthUnitsGeoKey"},
    {2061, "GeogPrimeMeridianLongGeoKey"},
    {3072, "ProjectedCSTypeGeoKey"},
    {3074, "ProjectionGeoKey"},
    {3075, "ProjCoordTransGeoKey"},
    {3076, "ProjLinearUnitsGeoKey"},
    {3077, "ProjLinearUnitSizeGeoKey"},
    {3078, "ProjStdParallel1GeoKey"},
    {3079, "ProjStdParallel2GeoKey"},
    {3080, "ProjNatOriginLongGeoKey"},
    {3081, "ProjNatOriginLatGeoKey"},
    {3082, "ProjFalseEastingGeoKey"},
    {3083, "ProjFalseNorthingGeoKey"},
    {3084, "ProjFalseOriginLongGeoKey"},
    {3085, "ProjFalseOriginLatGeoKey"},
    {3086, "ProjFalseOriginEastingGeoKey"},
    {3087, "ProjFalseOriginNorthingGeoKey"},
    {3088, "ProjCenterLongGeoKey"},
    {3089, "ProjCenterLatGeoKey"},
    {3090, "ProjCenterEastingGeoKey"},
    {3091, "ProjCenterNorthingGeoKey"},
    {3092, "ProjScaleAtNatOriginGeoKey"},
    {3093, "ProjScaleAtCenterGeoKey"},
    {3094, "ProjAzimuthAngleGeoKey"},
    {3095, "ProjStraightVertPoleLongGeoKey"},
    {4096, "VerticalCSTypeGeoKey"},
    {4097, "VerticalCitationGeoKey"},
    {4098, "VerticalDatumGeoKey"},
    {4099, "VerticalUnitsGeoKey"},
};

} // namespace

CFileGeoTiff::CFileGeoTiff() = default;

CFileGeoTiff::~CFileGeoTiff() = default;

// True when count items of size bytes, starting at offset, end inside the file. The sum is done in
// 64 bits, so a large count from a damaged file cannot wrap round to a small number: offset
// 4294967290 with one 12-byte item gives 4294967302, not 6. A range that ends exactly at the end
// of the file fits.
bool CFileGeoTiff::Fits(uint32_t offset, uint64_t count, uint32_t size) const
{
    return static_cast<uint64_t>(offset) + count * size <= m_size;
}

// Linear search of the table; an unknown key gives a null string, not an error.
QString CFileGeoTiff::GetGeoKeyName(uint16_t key)
{
    for (const GeoKeyNameEntry& e : kGeoKeyNames)
        if (e.id == key)
            return QString::fromLatin1(e.name);
    return QString();
}

// Turns the value of geokey 3075 into the program's own projection method number, for example 1
// into 160. Two values, 14 and 16, share method 210. 0 means that there is no counterpart;
// BuildCoordSys then keeps the method the record already has and logs a warning.
int32_t CFileGeoTiff::MethodOfCoordTrans(int32_t value)
{
    switch (value) {
    case 1: return 160;
    case 3: return 170;
    case 4: return 200;
    case 5: return 190;
    case 7: return 140;
    case 8: return 110;
    case 9: return 100;
    case 10: return 120;
    case 11: return 130;
    case 14:
    case 16: return 210;
    case 15: return 220;
    case 18: return 230;
    case 22: return 250;
    default: return 0;
    }
}

// Returns 0 when the layer has a picture and an extent, -1 otherwise. Sources of the position are
// tried in a fixed order: scale with tie point, then the matrix, then the world file. A scale
// without a tie point, or the reverse, is not enough for the first.
int CFileGeoTiff::Load(const QString& path, CLayer* target)
{
    layer = target;
    properties = layer ? layer->properties : nullptr;
    // The tests run from left to right: ParseTiff works on the buffer, so the file has to be
    // opened before it, and a layer without a property list is refused before anything is read.
    if (!layer || !properties || Open(path, true) != 0 || ParseTiff(path) != 0)
        return -1;

    if (hasPixelScale && hasTiePoint) {
        // The tie point ties raster position (I, J) to model position (X, Y); pixel (0, 0)'s
        // upper-left corner lies I columns to the west and J rows to the north of it.
        const double sx = pixelScale[0], sy = pixelScale[1];
        layer->scaleX = sx;
        layer->scaleY = sy;
        // With a scale of 10 and a tie point that puts raster position (2, 0) at (500000,
        // 4000000), the left edge is 500000 - 2 * 10 = 499980 and the top edge stays 4000000. Rows
        // count downwards while Y grows upwards, hence the plus sign for Y.
        layer->minX = tiePoint[3] - tiePoint[0] * sx;
        layer->maxY = tiePoint[4] + tiePoint[1] * sy;
        // A picture whose raster positions name pixel centres (GTRasterTypeGeoKey 2, PixelIsPoint)
        // reaches half a pixel further.
        if (rasterType == 2) {
            layer->minX -= sx / 2.0;
            layer->maxY += sy / 2.0;
        }
        // The far edges follow from the corner already shifted, so the half pixel moves the whole
        // picture and does not stretch it. 100 columns of 10 units from 499980 reach 500980.
        layer->maxX = layer->minX + width * sx;
        layer->minY = layer->maxY - height * sy;
    } else if (hasTransformation) {
        // The matrix takes the upper-left corner of pixel (0, 0) to (M[3], M[7]); its turning
        // terms M[1] and M[4] cannot be shown and are left out.
        const double sx = transformation[0], sy = transformation[5];
        layer->minX = transformation[3];
        layer->maxY = transformation[7];
        if (rasterType == 2) {
            layer->minX -= sx / 2.0;
            // For a north-up picture M[5] is negative, so subtracting half of it moves the top
            // edge up: with sy = -10, 4000000 becomes 4000005. The sign also explains the plus in
            // minY below: 50 rows give 4000005 - 500 = 3999505.
            layer->maxY -= sy / 2.0;
        }
        layer->maxX = layer->minX + width * sx;
        layer->minY = layer->maxY + height * sy;
        layer->scaleX = sx;
        layer->scaleY = sy;
    } else if (ReadTfwFile(path) != 0) {
        return -1;
    }

    WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Map Extends Min X = [%.3lf].", layer->minX);
    WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Map Extends Min Y = [%.3lf].", layer->minY);
    WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Map Extends Max X = [%.3lf].", layer->maxX);
    WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Map Extends Max Y = [%.3lf].", layer->maxY);
    WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Map Extends Scale X = [%.3lf].", layer->scaleX);
    WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Map Extends Scale Y = [%.3lf].", layer->scaleY);
    return 0;
}

// Last resort of Load for a picture whose tags give no position. It needs width and height from
// ParseTiff, and on failure it leaves a reason for the user in the layer's loadError.
int CFileGeoTiff::ReadTfwFile(const QString& path)
{
    // The world file the picture was placed by while it was decoded (".tfw", else ".wld").
    const QString worldFile = CMapFileCopy::FindWorldFile(path);
    QFile file(worldFile);
    double values[6] = {0, 0, 0, 0, 0, 0};
    bool read = false;
    if (!worldFile.isEmpty() && file.open(QIODevice::ReadOnly)) {
        // Six numbers as text are short, so the read is capped at 4096 bytes, however large the
        // file is.
        const QByteArray text = file.read(4096);
        read = ParseWorldFile(text.constData(), static_cast<std::size_t>(text.size()), values);
    }
    if (!read) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
                  "[GeoTIFF] Failed to import GeoTIFF file because it doesn't contain geo-referencing information, or a "
                  "world file is missing.");
        // An empty name means that no world file was found; a file that was found but could not be
        // opened or parsed gets the second text.
        layer->loadError = worldFile.isEmpty()
            ? QStringLiteral("It holds no georeferencing (no GeoTIFF tags) and no world file (.tfw) lies beside it.")
            : QStringLiteral("It holds no georeferencing (no GeoTIFF tags) and its world file [%1] does not hold six numbers.")
                  .arg(worldFile);
        return -1;
    }
    ApplyWorldFile(layer, values, width, height);
    WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] File uses TFW world file for calibration, file=[%s].",
              qUtf8Printable(path));
    return 0;
}

// Checks the byte order mark, has the picture decoded, then reads the header, the tags and the
// keys. Returns -1 when the file is no TIFF, the picture cannot be decoded, the version is wrong
// or no coordinate system configuration exists. Missing georeferencing is no failure here; Load
// deals with that.
int CFileGeoTiff::ParseTiff(const QString& path)
{
    if (!layer || !m_buffer || m_size < 2)
        return -1;
    WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Detecting GeoTIFF endian format...");
    const uint8_t* data = m_buffer.get();
    if (data[0] == 'I' && data[1] == 'I') {
        byteOrder = 0;
        WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Has little endian byte order.");
    } else if (data[0] == 'M' && data[1] == 'M') {
        byteOrder = 1;
        WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Has big endian byte order.");
    } else {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kGeoTiffCategory, "[GeoTIFF] File loaded is not a valid TIFF image, file=[%s].",
                  qUtf8Printable(path));
        layer->loadError = QStringLiteral("It is not a TIFF image: its first two bytes are neither \"II\" nor \"MM\".");
        return -1;
    }
    // Handed to each read below. Only "MM" files are swapped, which takes a little-endian machine
    // for granted.
    const bool reverse = byteOrder == 1;

    CFileImage image;
    if (image.LoadImageLayer(path, layer) != 0) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kGeoTiffCategory, "[GeoTIFF] Failed to load image from TIFF file, file=[%s].",
                  qUtf8Printable(path));
        return -1;
    }
    // The size comes from the decoded picture, not from the size tags, so the extent matches what
    // the layer shows.
    width = layer->sizeX;
    height = layer->sizeY;

    // The header is two bytes of byte order, already examined and skipped here by the first
    // ReadShort, two bytes of version and four bytes of offset to the first directory. The BigTIFF
    // variant has version 43 and is refused below.
    Seek(0);
    ReadShort(reverse);
    const uint16_t magic = static_cast<uint16_t>(ReadShort(reverse));
    const uint32_t directory = static_cast<uint32_t>(ReadLong(reverse));
    WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Processing TIFF file header...");
    if (magic != 42) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kGeoTiffCategory, "[GeoTIFF] File has invalid file header, aborting.");
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kGeoTiffCategory, "[GeoTIFF] File loaded contains an invalid TIFF header, file=[%s].",
                  qUtf8Printable(path));
        layer->loadError = QStringLiteral("Its TIFF header is not valid (the version number is %1, not 42).").arg(magic);
        return -1;
    }

    // Has to come before BuildCoordSys, which works on the key table filled here. The link to a
    // next directory is not followed, so tags of further pictures in the file have no effect.
    ReadDirectory(directory);

    if (BuildCoordSys() != 0) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kGeoTiffCategory, "[GeoTIFF] Failed to load image from TIFF file, file=[%s].",
                  qUtf8Printable(path));
        return -1;
    }
    WriteLogF(GetTimeSeconds(), LOG_SUCCESS, kGeoTiffCategory, "[GeoTIFF] Successfully processed GeoTIFF file, file=[%s].",
              qUtf8Printable(path));
    return 0;
}

// Handles one directory entry. For the tags treated here, value is the file offset of the data, so
// the read position jumps there and must return to the next entry, which ReadDirectory reads
// straight after. The early returns all happen before the first Seek and so leave the position as
// it was. A tag with a wrong count or with data beyond the end of the file is passed over, and its
// has flag stays unset.
void CFileGeoTiff::ProcessTag(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
{
    (void)type;
    const bool reverse = byteOrder == 1;
    const uint32_t back = GetPosition();
    switch (tag) {
    case TAG_MODEL_PIXEL_SCALE:
        WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Processing GeoTIFF scaling parameters...");
        if (count != 3) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, kGeoTiffCategory,
                      "[GeoTIFF] Error processing scales. Expected 3 values, instead we got %ld values.", static_cast<long>(count));
            return;
        }
        if (!Fits(value, count, 8))
            return;
        Seek(value);
        // The tag's third value, the vertical scale, is not read, although the count must be 3.
        pixelScale[0] = ReadDouble(reverse);
        pixelScale[1] = ReadDouble(reverse);
        if (layer) {
            layer->scaleX = pixelScale[0];
            layer->scaleY = pixelScale[1];
        }
        hasPixelScale = 1;
        break;
    case TAG_MODEL_TIEPOINT:
        WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Processing GeoTIFF tie point...");
        // A file may hold several tie points of six values each; the first one is used and the
        // rest are ignored.
        if (count < 6) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, kGeoTiffCategory,
                      "[GeoTIFF] Error processing tie point. Expected at least 6 values, instead we got %ld values.",
                      static_cast<long>(count));
            return;
        }
        if (!Fits(value, 6, 8))
            return;
        Seek(value);
        for (double& v : tiePoint)
            v = ReadDouble(reverse);
        hasTiePoint = 1;
        break;
    case TAG_MODEL_TRANSFORMATION:
        WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Processing GeoTIFF transformation parameters...");
        if (count != 16) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, kGeoTiffCategory,
                      "[GeoTIFF] Error processing transformation. Expected 16 values, instead we got %ld values.",
                      static_cast<long>(count));
            return;
        }
        if (!Fits(value, count, 8))
            return;
        Seek(value);
        for (double& v : transformation)
            v = ReadDouble(reverse);
        hasTransformation = 1;
        break;
    case TAG_GEO_KEY_DIRECTORY: {
        // The first key directory wins; a second one would replace keys whose real values may
        // already be filled in.
        if (count < 1 || geoKeysRead)
            return;
        // Each table entry is four 16-bit numbers, and the first entry is the directory's own
        // header. A count of 16 therefore gives four entries: the header and three keys. A
        // remainder of up to three numbers is dropped.
        const uint32_t n = count / 4;
        // The directory must lie inside the file before its table is made.
        if (!Fits(value, static_cast<uint64_t>(n) * 4, 2))
            return;
        WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Processing %ld GeoTIFF geokeys...", static_cast<long>(n));
        Seek(value);
        geoKeys.resize(n);
        for (GeoKey& k : geoKeys) {
            k.id = static_cast<uint16_t>(ReadShort(reverse));
            k.location = static_cast<uint16_t>(ReadShort(reverse));
            k.count = static_cast<uint16_t>(ReadShort(reverse));
            k.value = static_cast<uint16_t>(ReadShort(reverse));
            // Stays 0.0 unless the tag with the real values follows and this key points into it.
            k.real = 0.0;
        }
        geoKeysRead = true;
        break;
    }
    case TAG_GEO_DOUBLE_PARAMS:
        // The real values are handed out to keys already in the table, so the key directory must
        // have come first. TIFF sorts entries by ascending tag number, which puts it there.
        if (!geoKeysRead)
            return;
        for (GeoKey& k : geoKeys) {
            // For such a key, value is an index into the array of doubles, not the key's value
            // itself. With the array at offset 1000, index 2 reads the eight bytes from 1016. An
            // index outside the array, or past the end of the file, leaves this key's real at 0.0
            // and the loop goes on with the next.
            if (k.location != TAG_GEO_DOUBLE_PARAMS || k.value >= count || !Fits(value, static_cast<uint64_t>(k.value) + 1, 8))
                continue;
            Seek(value + 8u * k.value);
            k.real = ReadDouble(reverse);
        }
        break;
    default:
        return;
    }
    Seek(back);
}

// Passes the entries of one directory to ProcessTag. An offset outside the file is not reported as
// an error: no tags are found, and Load goes on to the world file.
void CFileGeoTiff::ReadDirectory(uint32_t directory)
{
    const bool reverse = byteOrder == 1;
    if (!Fits(directory, 1, 2))
        return;
    Seek(directory);
    const uint16_t entries = static_cast<uint16_t>(ReadShort(reverse));
    WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] File contains %ld TIFF tag entries.", static_cast<long>(entries));
    // Entries past the end of the file are not there to read.
    for (uint32_t i = 0; i < entries && Fits(GetPosition(), 1, 12); ++i) {
        const uint16_t tag = static_cast<uint16_t>(ReadShort(reverse));
        const uint16_t type = static_cast<uint16_t>(ReadShort(reverse));
        const uint32_t count = static_cast<uint32_t>(ReadLong(reverse));
        uint32_t value = 0;
        // A single 16-bit value sits in the first two bytes of the four-byte field. Read as one
        // 32-bit number, a 1 in a big-endian file (00 01 00 00) would come out as 65536. The
        // second ReadShort skips the two unused bytes so that the next entry starts in the right
        // place.
        if (type == 3 && count == 1) {
            value = static_cast<uint16_t>(ReadShort(reverse));
            ReadShort(reverse);
        } else {
            value = static_cast<uint32_t>(ReadLong(reverse));
        }
        ProcessTag(tag, type, count, value);
    }
}

// Tells an absent key from one that holds 0, which GetGeoKeyShort cannot, and adds neither
// property nor log line.
bool CFileGeoTiff::HasGeoKey(uint16_t key) const
{
    for (const GeoKey& k : geoKeys)
        if (k.id == key)
            return true;
    return false;
}

// Returns the key's 16-bit value, or 0 when it is absent. Each call also adds a property to the
// layer and writes a log line, so asking twice for the same key would list it twice. If the table
// holds a key more than once, each is listed and the last one counts.
int32_t CFileGeoTiff::GetGeoKeyShort(uint16_t key)
{
    int32_t result = 0;
    for (const GeoKey& k : geoKeys) {
        if (k.id != key)
            continue;
        result = k.value;
        const QString name = GetGeoKeyName(key);
        if (properties)
            properties->Add(new CShapeAttribute(name, static_cast<long>(result)));
        WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Processed geokey [%s], value = [%ld].",
                  qUtf8Printable(name), static_cast<long>(result));
    }
    return result;
}

// The counterpart for real values, with the same side effects. 0.0 may mean an absent key, a key
// without a stored double, or a true zero.
double CFileGeoTiff::GetGeoKeyDouble(uint16_t key)
{
    double result = 0.0;
    for (const GeoKey& k : geoKeys) {
        if (k.id != key)
            continue;
        result = k.real;
        const QString name = GetGeoKeyName(key);
        if (properties)
            properties->Add(new CShapeAttribute(name, result));
        WriteLogF(GetTimeSeconds(), LOG_INFO, kGeoTiffCategory, "[GeoTIFF] Processed geokey [%s], value = [%lf].", qUtf8Printable(name),
                  result);
    }
    return result;
}

// Builds the coordinate system from the keys and gives it to the layer unless that already has
// one. Values loaded from the database by code go first; single parameters from the file then fill
// fields that are still 0. It fails only without a configuration; a file without keys yields the
// default record.
int CFileGeoTiff::BuildCoordSys()
{
    CCfg* cfg = MapContext().cfg;
    if (!cfg)
        return -1;
    CCoordSys record;
    record.SetDefaults();
    record.datumId = 0;
    record.gridId = 0;
    if (geoKeys.empty()) {
        WriteLogF(GetTimeSeconds(), LOG_WARNING, kGeoTiffCategory,
                  "[GeoTIFF] No GeoTIFF tags found inside TIFF file. A world file is now required in order to geo-reference the "
                  "image.");
    } else {
        for (uint16_t key : {1024, 1025, 1026, 2050, 2051, 2052, 2053, 2054, 2055, 3074, 3077}) {
            const int32_t value = GetGeoKeyShort(key);
            // An absent key gives 0 here, so Load adds no half pixel shift for it.
            if (key == 1025)
                rasterType = value;
        }
        for (uint16_t key : {2057, 2058, 2059, 2060, 2061})
            GetGeoKeyDouble(key);
        for (uint16_t key : {4096, 4097, 4098, 4099})
            GetGeoKeyShort(key);
        for (uint16_t key : {3094, 3095, 3093})
            GetGeoKeyDouble(key);

        const int32_t ellipsoid = GetGeoKeyShort(2056);
        // 0 means that the key is absent, and 32767 is GeoTIFF's code for a user-defined item;
        // neither can be looked up by number. The same test guards the grid and the datum below.
        if (ellipsoid != 0 && ellipsoid != 32767) {
            if (cfg->OpenDatabase() == 0) {
                cfg->LoadEllipsoid(ellipsoid, record);
                cfg->CloseDatabase();
            }
            record.datumId = 32767;
        }
        const int32_t projected = GetGeoKeyShort(3072);
        if (projected != 0 && projected != 32767)
            cfg->LoadGrid(projected, record);
        const int32_t geographic = GetGeoKeyShort(2048);
        if (geographic != 0 && geographic != 32767) {
            if (cfg->OpenDatabase() == 0) {
                cfg->LoadDatum(geographic, record);
                cfg->CloseDatabase();
            }
        }
        // Returns the first value that is not zero from several keys that can carry the same
        // parameter. The order of the list is the order of preference, and keys after the first
        // hit are neither read nor listed as properties.
        const auto firstOf = [this](std::initializer_list<uint16_t> keys) {
            for (uint16_t key : keys) {
                const double v = GetGeoKeyDouble(key);
                if (v != 0.0)
                    return v;
            }
            return 0.0;
        };
        if (record.falseEasting == 0.0)
            record.falseEasting = firstOf({3082, 3090, 3086});
        if (record.falseNorthing == 0.0)
            record.falseNorthing = firstOf({3083, 3091, 3087});
        const int32_t units = GetGeoKeyShort(3076);
        record.horizontalUnit = units;
        record.verticalUnit = units;
        record.falseEasting = RoundToDecimals(MetresToUnits(units, record.falseEasting), 3);
        record.falseNorthing = RoundToDecimals(MetresToUnits(units, record.falseNorthing), 3);
        if (record.latitudeOrigin == 0.0)
            record.latitudeOrigin = firstOf({3081, 3085, 3089});
        if (record.longitudeOrigin == 0.0)
            record.longitudeOrigin = firstOf({3080, 3084, 3088});
        if (record.scaleFactor == 0.0) {
            record.scaleFactor = GetGeoKeyDouble(3092);
            // A scale factor of 0 would collapse the projection, so 1.0, no scaling, stands in
            // when neither the grid nor the file gives one.
            if (record.scaleFactor == 0.0)
                record.scaleFactor = 1.0;
        }
        if (record.parallelNorth == 0.0)
            record.parallelNorth = GetGeoKeyDouble(3078);
        if (record.parallelSouth == 0.0)
            record.parallelSouth = GetGeoKeyDouble(3079);
        if (HasGeoKey(3075)) {
            const int32_t transform = GetGeoKeyShort(3075);
            const int32_t method = MethodOfCoordTrans(transform);
            if (method != 0)
                record.projectionMethod = method;
            else
                WriteLogF(GetTimeSeconds(), LOG_WARNING, kGeoTiffCategory, "[GeoTIFF] Map uses unsupported map projection, ID = [%ld].",
                          static_cast<long>(transform));
            // A file that spells out its own transformation is first marked as a user-defined
            // grid, whatever the grid code above gave; FindGridId then gets the record with its
            // parameters already filled in, which is why this block comes last.
            record.gridId = 32767;
            if (cfg->OpenDatabase() == 0) {
                cfg->FindGridId(record);
                cfg->CloseDatabase();
            }
        }
    }
    // A grid the layer already has is kept, so the file's keys do not override it.
    if (layer && layer->coordinateSystem.gridId == 0)
        layer->coordinateSystem = record;
    return 0;
}

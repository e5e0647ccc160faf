#pragma once
// GeoTIFF raster maps: the picture is decoded by the image loader (CFileImage), the placement and
// the coordinate system come from the first image directory's GeoTIFF tags (pixel scale and tie
// point, or the transformation matrix, and the GeoKey directory), else from a ".tfw" world file.
#include <QString>
#include <cstdint>
#include <vector>

#include "foundation/FileBase.h"

class CLayer;
class CShapeAttributes;

class CFileGeoTiff : public CFileBase {
public:
    // TIFF tags read here.
    enum : uint16_t {
        TAG_MODEL_PIXEL_SCALE = 33550,
        TAG_MODEL_TIEPOINT = 33922,
        TAG_MODEL_TRANSFORMATION = 34264,
        TAG_GEO_KEY_DIRECTORY = 34735,
        TAG_GEO_DOUBLE_PARAMS = 34736,
    };

    struct GeoKey {
        uint16_t id = 0;
        uint16_t location = 0;   // 0: the value is in 'value'; 34736: 'value' indexes the doubles
        uint16_t count = 0;
        uint16_t value = 0;
        double real = 0.0;
    };

    CFileGeoTiff();
    ~CFileGeoTiff() override;

    // 0 when the picture was decoded and placed; -1 otherwise.
    int Load(const QString& path, CLayer* layer);

    // Steps of Load, in order; the file is loaded.
    int ParseTiff(const QString& path);
    // The entries of the image directory at the offset, each to ProcessTag.
    void ReadDirectory(uint32_t directory);
    // One directory entry: tag, type, count and the value or data offset.
    void ProcessTag(uint16_t tag, uint16_t type, uint32_t count, uint32_t value);
    int BuildCoordSys();
    int ReadTfwFile(const QString& path);
    // The value of every entry of the key (the last one counts), each appended to the layer's
    // property list; 0 when the key is absent.
    int32_t GetGeoKeyShort(uint16_t key);
    double GetGeoKeyDouble(uint16_t key);
    bool HasGeoKey(uint16_t key) const;
    // The key's published name; empty for other ids.
    static QString GetGeoKeyName(uint16_t key);
    // The projection method code of a ProjCoordTransGeoKey value; 0 when there is none.
    static int32_t MethodOfCoordTrans(int32_t value);

    CLayer* layer = nullptr;
    CShapeAttributes* properties = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t byteOrder = 0;   // 1 for "MM"
    uint8_t hasPixelScale = 0;
    uint8_t hasTiePoint = 0;
    uint8_t hasTransformation = 0;
    double pixelScale[2] = {0.0, 0.0};
    double tiePoint[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double transformation[16] = {};
    std::vector<GeoKey> geoKeys;
    bool geoKeysRead = false;
    int32_t rasterType = 0;   // GTRasterTypeGeoKey: 1 PixelIsArea, 2 PixelIsPoint

private:
    // True when count values of size bytes each lie inside the file at offset.
    bool Fits(uint32_t offset, uint64_t count, uint32_t size) const;
};

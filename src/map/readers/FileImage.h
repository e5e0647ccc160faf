#pragma once
// Pictures as raster map layers: PNG, JPEG, GIF, BMP and TIFF files decoded into the canvas's
// premultiplied 32-bit layout and placed on the map by a world file beside them.
//
// Pictures are decoded by Qt's image plug-ins; layouts they cannot read (16-bit and floating-point
// samples, many bands, unusual TIFF organisations) go through GDAL. A picture wider or taller than
// kMaxBitmapSize is cut into tiles (CTextures) while it is read, band of tile rows by band, so
// that the whole picture is never held twice.
#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>

class CLayer;

// The largest picture kept as one bitmap; larger pictures become tiles.
constexpr int kMaxBitmapSize = 16384;

// True when a picture of width × height pixels (4 bytes each) fits in the memory the system has
// available now (and in the address space this process may use).
bool PictureFitsInMemory(uint64_t width, uint64_t height);

// The six numbers of a world file (A, D, B, E, C, F), one per line, from text of size bytes. False
// when fewer than six numbers stand at the beginnings of the first six lines, or one is not finite.
bool ParseWorldFile(const char* text, std::size_t size, double values[6]);

// Places the layer by world-file values on a picture of width × height pixels.
void ApplyWorldFile(CLayer* layer, const double values[6], int width, int height);

class CFileImage {
public:
    CFileImage();

    // Decodes the picture into the layer and places it by its world file, when there is one. 0 on
    // success (with or without a world file); -1 without a layer, for an extension outside the
    // table, or when the picture cannot be decoded.
    int LoadImageLayer(const QString& path, CLayer* layer);

    // Steps of LoadImageLayer.
    int DecodeImage(const QString& path);
    // The whole picture in ARGB32 premultiplied; null on failure (logged).
    QImage LoadWicBitmap(const QString& path);
    int ReadWorldFile(const QString& path);

    int32_t format = 0;
    CLayer* layer = nullptr;

private:
    // Reads the picture through GDAL into the layer's tiles, one band of tile rows at a time.
    bool LoadTiles(const QString& path, int width, int height);
};

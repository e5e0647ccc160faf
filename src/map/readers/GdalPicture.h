#pragma once
// A picture file read through GDAL's raster API as premultiplied 32-bit pixels: palette, grey and
// grey with alpha, RGB and RGBA pictures of any sample type. Samples wider than a byte are scaled
// from the bands' smallest to largest value onto 0 .. 255; no-data samples become transparent.
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class CGdalPicture {
public:
    CGdalPicture();
    ~CGdalPicture();
    CGdalPicture(const CGdalPicture&) = delete;
    CGdalPicture& operator=(const CGdalPicture&) = delete;

    // False when GDAL cannot open the file as a raster or it has no bands.
    bool Open(const QString& path);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // What GDAL said when the last Open or Read failed; empty when it said nothing.
    const QString& Error() const { return m_error; }
    // The window (x, y, width, height) of the picture; null when it cannot be read or allocated.
    QImage Read(int x, int y, int width, int height);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
    int m_width = 0;
    int m_height = 0;
    QString m_error;
};

#pragma once
// Warps a picture whose pixels are tied to map coordinates by a few control points into a
// north-up picture in the map grid: a first-order (affine) least-squares fit from pixel to map
// position and a separate fit back, the output extent from the fitted corners, nearest-neighbour
// resampling at pixel centres, and a world file beside the output.
#include <QString>
#include <vector>

class CImageWarp {
public:
    struct Point {
        double localX, localY;   // picture column and row
        double mapX, mapY;       // easting and northing
    };

    void AddControlPoint(double localX, double localY, double mapX, double mapY);
    void ClearControlPoints() { m_points.clear(); }
    int GetControlPointCount() const { return static_cast<int>(m_points.size()); }
    // Both fits; false with fewer than three points or points on one line.
    bool ComputeTransformation();
    // The output geometry of a width x height picture: extent from the control points' fitted
    // positions and the picture corners, pixel size from the fit (times scale).
    void ComputeGeometry(int width, int height, double scale);
    // Writes the world file of the output geometry (six lines, CR LF). 0 or -1.
    int WriteWorldFile(const QString& path) const;
    // Warps the picture file into the output file (format by extension) with its world file.
    // 0, or -1 when the fit fails, the source cannot be read or the output cannot be written.
    int WarpImageFile(const QString& sourcePath, const QString& outputPath);

    // The world file beside a picture: ".pgw" for ".png", ".jgw" for ".jpg" or ".jpeg", ".tfw" for
    // ".tif"/".tiff", ".gfw" for ".gif", ".bpw" for ".bmp", whatever the letter case; otherwise ".wld"
    // appended. Never the picture's own path.
    static QString WorldFilePath(const QString& imagePath);

    double forwardX[3] = {0, 0, 0}, forwardY[3] = {0, 0, 0};
    double inverseX[3] = {0, 0, 0}, inverseY[3] = {0, 0, 0};
    double originX = 0.0, originY = 0.0, pixelWidth = 0.0, pixelHeight = 0.0;
    int outputWidth = 0, outputHeight = 0;

private:
    static bool Fit(const std::vector<Point>& points, bool inverse, double* cx, double* cy);
    std::vector<Point> m_points;
};

#pragma once
// Turns a picture whose pixels are tied to map coordinates by control points into a north-up
// picture in the map grid: a first-order (affine) least-squares fit from pixel to map position and
// a second fit back, the output raster's extent, pixel size and size, and nearest-neighbour
// resampling. Control points are added one by one or read from an XML file (elements "point" with
// "id", "used", "localX", "localY", "localZ", "projX", "projY", "projZ").
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

#include "foundation/FileSax.h"

class CLayer;

struct CGeoControlPoint {
    int id = 0;
    int used = 1;
    double localX = 0.0, localY = 0.0, localZ = 0.0;   // picture column, row (and a third value)
    double projX = 0.0, projY = 0.0, projZ = 0.0;      // map easting, northing (and height)
    double spare = 0.0;
};

class CGeoReferencer : public CFileSax {
public:
    static constexpr int kTerms = 21;

    CGeoReferencer();
    ~CGeoReferencer() override;

    void AddControlPoint(double localX, double localY, double projectedX, double projectedY);
    void ClearControlPoints();
    int GetControlPointCount() const { return static_cast<int>(m_points.size()); }
    const CGeoControlPoint* GetControlPoint(int index) const;
    // Adds the control points of an XML file. 0; -1 when the file cannot be read or is no
    // well-formed XML: then the points held before are kept as they were, and the file, the line,
    // the column and the reason are logged and kept for Error().
    int LoadControlPoints(const QString& path);
    const QString& Error() const { return m_error; }

    // Both fits (picture to map, map to picture); false when either fails.
    bool ComputeTransformation();
    // One least-squares fit of the given order from the local to the projected positions; 0, or
    // -1 with fewer points than terms or a singular system.
    int FitPolynomial(double* xCoefficients, double* yCoefficients, double* zCoefficients, int order);
    // Extent, pixel size (scale times the fitted one) and size of the output raster for the source
    // size; writes the world file when the path is not empty and updates the attached layer. 0;
    // -1 when the geometry cannot be had or the world file could not be written (logged, with the
    // file and the reason; a file that was there is left as it was).
    int ComputeGeometry(const QString& worldFilePath, double scale);
    // Warps a picture held in memory into a new one for the layer (whose extent, pixel size and
    // size it sets). 0 with the new picture in out; -1 otherwise.
    int WarpBitmap(CLayer* layer, const QImage& source, QImage& out);
    // Warps a picture file into a picture file with its world file and, when projection (the
    // text of a ".prj" file) is given, its projection file. These files are one set, replaced
    // together with the files a reader would take beside the picture that the new set lacks
    // (another world file, an old projection file, GDAL's "<picture>.aux.xml"): on any failure all
    // of them are left as they were. 0, or -1 with the reason logged and in WarpError().
    int WarpImageFile(const QString& sourcePath, const QString& outputPath, const QByteArray& projection = QByteArray());
    // Why the last WarpImageFile failed: the file and the reason; empty when no reason is known.
    const QString& WarpError() const { return m_warpError; }
    // The world file written beside an output picture of the extension (read without regard to
    // case) ".png", ".jpg", ".gif", ".tif" or ".bmp": the ".pgw", ".jgw", ".gfw", ".tfw" or ".bpw"
    // file that the image reader takes, in whatever case it is there, else that name in lower
    // case; empty for other pictures.
    static QString WorldFilePath(const QString& outputPath);

    // Fitted results and the output geometry.
    double outputOriginX = 0.0;
    double outputPixelWidth = 0.0;
    double outputRotation1 = 0.0;
    double outputOriginY = 0.0;
    double outputRotation2 = 0.0;
    double outputPixelHeight = 0.0;
    double forwardX[kTerms] = {};
    double inverseX[kTerms] = {};
    double forwardY[kTerms] = {};
    double inverseY[kTerms] = {};
    double forwardZ[kTerms] = {};
    double inverseZ[kTerms] = {};
    int sourceWidth = 0;
    int sourceHeight = 0;
    int outputWidth = 0;
    int outputHeight = 0;
    double outputMinY = 0.0;
    double outputMaxX = 0.0;

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnEndElement(const QString& name) override;
    void OnCharacters(const QString& text) override;
    void OnError(const QString& message, int line, int column, int code) override;

private:
    // Picks the first output size that can be held, growing the pixel by quarters up to 9.75
    // times; false when none can.
    bool CreateOutput(const QString& worldFilePath, QImage::Format format, QImage& out);
    // The world file of the output geometry.
    QByteArray WorldFileText() const;
    void Resample(const uchar* source, qsizetype sourceStride, uchar* target, qsizetype targetStride, int bytesPerPixel,
                  bool reportProgress);

    CLayer* m_layer = nullptr;
    QString m_element;
    std::unique_ptr<CGeoControlPoint> m_reading;
    std::vector<std::unique_ptr<CGeoControlPoint>> m_points;
    QString m_path;
    QString m_error;
    QString m_warpError;
};

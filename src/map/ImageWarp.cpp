/*
 * Fits two affine transformations by least squares, one from picture to map and one back, and
 * redraws the picture on a north-up grid. WarpImageFile runs the whole chain: the forward fit
 * decides extent and pixel size, then each output pixel is looked up in the source through the
 * inverse fit, which leaves no holes where the picture is stretched. Coefficients and geometry
 * stay in members that the next step reads, so ComputeTransformation must precede ComputeGeometry,
 * and that must precede WriteWorldFile.
 */
#include "map/ImageWarp.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

void CImageWarp::AddControlPoint(double localX, double localY, double mapX, double mapY)
{
    m_points.push_back({localX, localY, mapX, mapY});
}

bool CImageWarp::Fit(const std::vector<Point>& points, bool inverse, double* cx, double* cy)
{
    // Each axis has three unknowns, so three points are the least that determine them; further
    // points are averaged by the fit.
    if (points.size() < 3)
        return false;
    // Normal equations of c0 + c1 x + c2 y, solved by Gauss-Jordan elimination with partial pivoting.
    double a[3][3] = {}, bx[3] = {}, by[3] = {};
    for (const Point& p : points) {
        // The inverse fit is the same calculation with the two sides exchanged, not the algebraic
        // inverse of the forward coefficients.
        const double x = inverse ? p.mapX : p.localX, y = inverse ? p.mapY : p.localY;
        const double u = inverse ? p.localX : p.mapX, v = inverse ? p.localY : p.mapY;
        const double t[3] = {1.0, x, y};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                a[i][j] += t[i] * t[j];
            bx[i] += t[i] * u;
            by[i] += t[i] * v;
        }
    }
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // Relative test: exactly collinear points leave rounding noise, not an exact zero.
        const double scale = std::max({std::fabs(a[0][0]), std::fabs(a[1][1]), std::fabs(a[2][2]), 1.0});
        // Points (0,0), (1,1), (2,2) leave a zero in the last column after two eliminations, and
        // the fit is refused before anything is divided by it. The outputs are written only after
        // all three pivots pass.
        if (std::fabs(a[pivot][col]) <= 1e-12 * scale)
            return false;
        std::swap(a[pivot], a[col]);
        std::swap(bx[pivot], bx[col]);
        std::swap(by[pivot], by[col]);
        // Clearing the column above the pivot as well as below it leaves a diagonal matrix, so no
        // back-substitution is needed.
        for (int r = 0; r < 3; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col] / a[col][col];
            for (int j = 0; j < 3; ++j)
                a[r][j] -= f * a[col][j];
            bx[r] -= f * bx[col];
            by[r] -= f * by[col];
        }
    }
    for (int i = 0; i < 3; ++i) {
        cx[i] = bx[i] / a[i][i];
        cy[i] = by[i] / a[i][i];
    }
    return true;
}

bool CImageWarp::ComputeTransformation()
{
    // Zeroed first because Fit leaves its outputs alone on failure, and old coefficients would
    // otherwise survive.
    std::fill(std::begin(forwardX), std::end(forwardX), 0.0);
    std::fill(std::begin(forwardY), std::end(forwardY), 0.0);
    std::fill(std::begin(inverseX), std::end(inverseX), 0.0);
    std::fill(std::begin(inverseY), std::end(inverseY), 0.0);
    return Fit(m_points, false, forwardX, forwardY) && Fit(m_points, true, inverseX, inverseY);
}

void CImageWarp::ComputeGeometry(int width, int height, double scale)
{
    double minX = 1e24, minY = 1e24, maxX = -1e24, maxY = -1e24;
    auto widen = [&](double x, double y) {
        const double X = forwardX[0] + forwardX[1] * x + forwardX[2] * y;
        const double Y = forwardY[0] + forwardY[1] * x + forwardY[2] * y;
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
    };
    // Control points may lie outside the picture, and then they enlarge the output.
    for (const Point& p : m_points)
        widen(p.localX, p.localY);
    widen(0, 0);
    widen(width, 0);
    widen(width, height);
    widen(0, height);
    // In a turned picture both terms count: 0.3 and 0.4 give a pixel of 0.5 map units.
    const double sx = forwardX[2] == 0.0 ? forwardX[1] : std::hypot(forwardX[1], forwardX[2]);
    const double sy = forwardY[2] == 0.0 ? forwardY[1] : std::hypot(forwardY[1], forwardY[2]);
    pixelWidth = sx * scale;
    pixelHeight = -sy * scale;
    // An extent of 100 with a pixel of 2 gives 50 after rounding, plus one: 51 columns.
    outputWidth = static_cast<int>(std::fabs(maxX - minX) / (sx * scale) + 0.5) + 1;
    outputHeight = static_cast<int>(std::fabs(maxY - minY) / (sy * scale) + 0.5) + 1;
    // The origin is the outer corner of the top left pixel, not its centre.
    originX = minX;
    originY = maxY;
}

QString CImageWarp::WorldFilePath(const QString& imagePath)
{
    const QFileInfo info(imagePath);
    const QString suffix = info.suffix().toLower();
    static const char* const map[][2] = {{"png", "pgw"}, {"jpg", "jgw"}, {"jpeg", "jgw"}, {"tif", "tfw"},
                                         {"tiff", "tfw"}, {"gif", "gfw"}, {"bmp", "bpw"}};
    for (const auto& m : map)
        if (suffix == QLatin1String(m[0]))
            return imagePath.left(imagePath.size() - suffix.size()) + QLatin1String(m[1]);
    return imagePath + QStringLiteral(".wld");
}

int CImageWarp::WriteWorldFile(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    // World files name the centre of the top left pixel, hence the half-pixel shift: origin 1000,
    // 5000 with pixel 2 is written as 1001, 4999.
    const QByteArray text = QString::asprintf("%lf\r\n%lf\r\n%lf\r\n%lf\r\n%lf\r\n%lf\r\n", pixelWidth, 0.0, 0.0,
                                              pixelHeight, originX + pixelWidth / 2.0,
                                              originY - std::fabs(pixelHeight) / 2.0)
                                .toLatin1();
    return file.write(text) == text.size() && file.commit() ? 0 : -1;
}

int CImageWarp::WarpImageFile(const QString& sourcePath, const QString& outputPath)
{
    if (!ComputeTransformation())
        return -1;
    QImage source(sourcePath);
    if (source.isNull() || source.width() == 0 || source.height() == 0)
        return -1;
    // One 32-bit format lets the loop below read and write every pixel as QRgb.
    source = source.convertToFormat(QImage::Format_ARGB32);
    const int w = source.width(), h = source.height();
    QImage output;
    // Coarser pixels are tried until the size fits and the memory is granted: 40000 pixels of
    // extent need 40001 columns at 1.0, but 32001 at 1.25.
    for (double f = 1.0; f < 10.0; f += 0.25) {
        ComputeGeometry(w, h, f);
        if (outputWidth > 0 && outputHeight > 0 && outputWidth <= 32768 && outputHeight <= 32768)
            output = QImage(outputWidth, outputHeight, QImage::Format_ARGB32);
        if (!output.isNull())
            break;
    }
    if (output.isNull())
        return -1;
    output.fill(Qt::transparent);
    for (int r = 0; r < outputHeight; ++r) {
        auto* line = reinterpret_cast<QRgb*>(output.scanLine(r));
        const double Y = originY + (r + 0.5) * pixelHeight;
        for (int c = 0; c < outputWidth; ++c) {
            const double X = originX + (c + 0.5) * pixelWidth;
            // The tiny offset keeps a position such as 2.99999999999 from being cut down to column
            // 2.
            const double sc = inverseX[0] + inverseX[1] * X + inverseX[2] * Y + 1e-10;
            const double sr = inverseY[0] + inverseY[1] * X + inverseY[2] * Y + 1e-10;
            // Written as a negated test so that NaN is rejected too, before the cast to int.
            if (!(sc > -1.0 && sr > -1.0 && sc < w && sr < h))
                continue;
            const int col = static_cast<int>(sc), row = static_cast<int>(sr);
            if (col >= 0 && col < w && row >= 0 && row < h)
                line[c] = reinterpret_cast<const QRgb*>(source.constScanLine(row))[col];
        }
    }
    QSaveFile file(outputPath);
    const QByteArray format = QFileInfo(outputPath).suffix().toLower().toLatin1();
    // The extension is checked before the file is opened, and an existing picture is replaced only
    // by commit.
    if (!QImageWriter::supportedImageFormats().contains(format) || !file.open(QIODevice::WriteOnly) ||
        !output.save(&file, format.constData()) || !file.commit())
        return -1;
    return WriteWorldFile(WorldFilePath(outputPath));
}

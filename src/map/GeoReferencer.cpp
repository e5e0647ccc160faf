/*
 * Fits a transformation between picture positions and projected coordinates from control points,
 * then redraws a picture on an upright projected grid. Points come from AddControlPoint or from
 * XML through the parser callbacks. ComputeTransformation must run first, as it fills the forward
 * coefficients that ComputeGeometry uses to size the output and the inverse ones that Resample
 * uses to find source pixels; the source size must be set before the geometry too. WarpBitmap does
 * all this for a picture in memory and updates its layer, while WarpImageFile writes a picture
 * with its side files.
 */
#include "map/GeoReferencer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "canvas/Canvas.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"
#include "foundation/WholeFileSet.h"
#include "map/Layer.h"
#include "map/readers/FileImage.h"
#include "map/readers/GdalPicture.h"
#include "project/MapFileCopy.h"

namespace {

const char* const kGeoRefCategory = "Processing";

int TermCount(int order)
{
    // Gives 3 for order 1, 6 for order 2 and 10 for order 3. The fits made here use order 1, so
    // their terms are 1, x and y, and z has no influence on them.
    return (order + 2) * (order + 1) / 2;
}

// The first count terms of 1, x, y, z, x², xy, xz, y², yz, z², x³, ...
void Terms(double x, double y, double z, int count, double* out)
{
    const double all[20] = {1.0,       x,         y,         z,         x * x,     x * y,     x * z,
                            y * y,     y * z,     z * z,     x * x * x, x * x * y, x * x * z, x * y * y,
                            x * y * z, x * z * z, y * y * y, y * y * z, y * z * z, z * z * z};
    for (int i = 0; i < count && i < 20; ++i)
        out[i] = all[i];
}

// The three-letter extension after the file name's last point, lower-cased.
QString ShortExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Cutting to three letters makes "map.TIFF" count as "tif". A name without a point gives an
    // empty text.
    return dot < 0 ? QString() : name.mid(dot + 1, 3).toLower();
}

} // namespace

CGeoReferencer::CGeoReferencer() = default;

CGeoReferencer::~CGeoReferencer() = default;

void CGeoReferencer::AddControlPoint(double localX, double localY, double projectedX, double projectedY)
{
    auto p = std::make_unique<CGeoControlPoint>();
    p->localX = localX;
    p->localY = localY;
    p->projX = projectedX;
    p->projY = projectedY;
    m_points.push_back(std::move(p));
}

void CGeoReferencer::ClearControlPoints()
{
    m_points.clear();
}

int CGeoReferencer::LoadControlPoints(const QString& path)
{
    m_path = path;
    m_error.clear();
    // OnEndElement appends to the points already held, so this count marks where the file's points
    // begin. A successful load adds to the old points; a caller who wants only the new ones calls
    // ClearControlPoints first.
    const std::size_t held = m_points.size();
    m_element.clear();
    m_reading.reset();
    const int result = Parse(path);
    // Discards a point whose end tag never came, so that it cannot leak into a later load.
    m_reading.reset();
    if (result == 0)
        return 0;
    // The points of a damaged file are dropped; those held before stay in use.
    m_points.resize(held);
    if (m_error.isEmpty()) {
        // Not read at all: no parse error was reported.
        QFile file(path);
        const QString reason = !QFileInfo::exists(path)          ? QStringLiteral("the file does not exist")
                               : !file.open(QIODevice::ReadOnly) ? file.errorString()
                                                                 : QStringLiteral("the file cannot be read");
        m_error = QStringLiteral("[%1] %2.").arg(path, reason);
    }
    WriteLogF(GetTimeSeconds(), LOG_ERROR, kGeoRefCategory,
              "[GeoReferencer] Control points not read from %s The %d points in use are kept.", qUtf8Printable(m_error),
              static_cast<int>(held));
    return -1;
}

void CGeoReferencer::OnError(const QString& message, int line, int column, int)
{
    // The first error is where the reading stopped.
    if (!m_error.isEmpty())
        return;
    m_error = QStringLiteral("[%1] %2.").arg(m_path, ErrorPlace(message, line, column));
}

const CGeoControlPoint* CGeoReferencer::GetControlPoint(int index) const
{
    return index >= 0 && index < GetControlPointCount() ? m_points[static_cast<size_t>(index)].get() : nullptr;
}

// Finds the coefficients that map each point's local position to its projected one, with the
// smallest sum of squared errors when there are more points than terms. The three outputs share
// one matrix and are solved together as three right-hand columns. Each output array needs room for
// TermCount(order) values and is written only on success. For example, (0,0) to (100,200), (1,0)
// to (102,200) and (0,1) to (100,198) give xc = {100, 2, 0} and yc = {200, 0, -2}.
int CGeoReferencer::FitPolynomial(double* xc, double* yc, double* zc, int order)
{
    if (!xc || !yc || !zc || order < 1 || order > 3)
        return -1;
    const int m = TermCount(order);
    const int p = GetControlPointCount();
    // Fewer points than terms leave the system undetermined: order 1 needs at least three.
    if (p < m)
        return -1;
    // The system: A c = b directly with as many points as terms, else the normal equations.
    std::vector<double> a(static_cast<size_t>(m * m), 0.0);
    std::vector<double> b(static_cast<size_t>(m * 3), 0.0);
    double row[20];
    if (p == m) {
        for (int i = 0; i < p; ++i) {
            const CGeoControlPoint& pt = *m_points[static_cast<size_t>(i)];
            Terms(pt.localX, pt.localY, pt.localZ, m, row);
            for (int j = 0; j < m; ++j)
                a[static_cast<size_t>(i * m + j)] = row[j];
            b[static_cast<size_t>(i * 3 + 0)] = pt.projX;
            b[static_cast<size_t>(i * 3 + 1)] = pt.projY;
            b[static_cast<size_t>(i * 3 + 2)] = pt.projZ;
        }
    } else {
        for (const auto& point : m_points) {
            const CGeoControlPoint& pt = *point;
            Terms(pt.localX, pt.localY, pt.localZ, m, row);
            for (int j = 0; j < m; ++j) {
                // The matrix of the normal equations is symmetric, so only the part from the
                // diagonal rightwards is summed; the loop after the points mirrors it below.
                for (int k = j; k < m; ++k)
                    a[static_cast<size_t>(j * m + k)] += row[j] * row[k];
                b[static_cast<size_t>(j * 3 + 0)] += row[j] * pt.projX;
                b[static_cast<size_t>(j * 3 + 1)] += row[j] * pt.projY;
                b[static_cast<size_t>(j * 3 + 2)] += row[j] * pt.projZ;
            }
        }
        for (int j = 0; j < m; ++j)
            for (int k = 0; k < j; ++k)
                a[static_cast<size_t>(j * m + k)] = a[static_cast<size_t>(k * m + j)];
    }
    // A pivot of zero means the points do not fix the terms (three points on one line).
    // Gauss-Jordan elimination with partial pivoting.
    for (int col = 0; col < m; ++col) {
        // Takes the row with the largest absolute value in this column. Dividing by a small pivot
        // would magnify rounding errors.
        int pivot = col;
        for (int r = col + 1; r < m; ++r)
            if (std::fabs(a[static_cast<size_t>(r * m + col)]) > std::fabs(a[static_cast<size_t>(pivot * m + col)]))
                pivot = r;
        const double pv = a[static_cast<size_t>(pivot * m + col)];
        if (pv == 0.0 || !std::isfinite(pv))
            return -1;
        if (pivot != col) {
            // Matrix and right-hand sides must be swapped alike, or the equations would no longer
            // belong together.
            for (int k = 0; k < m; ++k)
                std::swap(a[static_cast<size_t>(pivot * m + k)], a[static_cast<size_t>(col * m + k)]);
            for (int k = 0; k < 3; ++k)
                std::swap(b[static_cast<size_t>(pivot * 3 + k)], b[static_cast<size_t>(col * 3 + k)]);
        }
        // Clears the column in the rows above as well as below the pivot. That leaves a diagonal
        // matrix, so the last step is a plain division without back substitution.
        for (int r = 0; r < m; ++r) {
            if (r == col)
                continue;
            const double factor = a[static_cast<size_t>(r * m + col)] / a[static_cast<size_t>(col * m + col)];
            if (factor == 0.0)
                continue;
            // Starting at col is enough: the pivot row already holds zeros in the columns before
            // it.
            for (int k = col; k < m; ++k)
                a[static_cast<size_t>(r * m + k)] -= factor * a[static_cast<size_t>(col * m + k)];
            for (int k = 0; k < 3; ++k)
                b[static_cast<size_t>(r * 3 + k)] -= factor * b[static_cast<size_t>(col * 3 + k)];
        }
    }
    for (int j = 0; j < m; ++j) {
        const double d = a[static_cast<size_t>(j * m + j)];
        xc[j] = b[static_cast<size_t>(j * 3 + 0)] / d;
        yc[j] = b[static_cast<size_t>(j * 3 + 1)] / d;
        zc[j] = b[static_cast<size_t>(j * 3 + 2)] / d;
    }
    return 0;
}

bool CGeoReferencer::ComputeTransformation()
{
    // Clears old results first. FitPolynomial writes nothing on failure, so a failed fit leaves
    // zeros rather than coefficients of earlier points.
    for (double* c : {forwardX, forwardY, forwardZ, inverseX, inverseY, inverseZ})
        std::fill(c, c + 8, 0.0);
    if (FitPolynomial(forwardX, forwardY, forwardZ, 1) != 0)
        return false;
    // The inverse comes from a second fit with the two sides of every point exchanged, not from
    // inverting the forward one. With more than three inexact points the two need not undo each
    // other exactly.
    const auto swap = [this] {
        for (auto& p : m_points) {
            std::swap(p->localX, p->projX);
            std::swap(p->localY, p->projY);
            std::swap(p->localZ, p->projZ);
        }
    };
    swap();
    const int result = FitPolynomial(inverseX, inverseY, inverseZ, 1);
    // Must run before the result is looked at: the points have to return to their own sides even
    // when the inverse fit fails.
    swap();
    return result == 0;
}

// Derives the output grid from the forward coefficients and the source size; a larger scale means
// larger and fewer pixels. Take forwardX = {100, 2, 0}, forwardY = {200, 0, -2}, a 10 by 5 source
// and scale 1, with the control points inside it. X runs from 100 to 120 and Y from 190 to 200,
// with pixels of size 2. The width is int(20 / 2 + 0.5) + 1 = 11 and the height int(10 / 2 + 0.5)
// + 1 = 6.
int CGeoReferencer::ComputeGeometry(const QString& worldFilePath, double scale)
{
    const auto fx = [this](double x, double y) { return forwardX[0] + forwardX[1] * x + forwardX[2] * y; };
    const auto fy = [this](double x, double y) { return forwardY[0] + forwardY[1] * x + forwardY[2] * y; };
    double minX = 1e24, minY = 1e24, maxX = -1e24, maxY = -1e24;
    const auto widen = [&](double x, double y) {
        const double X = fx(x, y), Y = fy(x, y);
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
    };
    // Control points count towards the extent too, so one lying outside the picture enlarges the
    // output.
    for (const auto& p : m_points)
        widen(p->localX, p->localY);
    const double w = sourceWidth, h = sourceHeight;
    // All four corners are needed, because under a rotation any of them can be the outermost one.
    widen(0.0, 0.0);
    widen(w, 0.0);
    widen(w, h);
    widen(0.0, h);

    // The length of a pixel's step along the picture's rows and columns: a mirrored or turned
    // picture has the same pixel size as the upright one.
    const double sx = std::hypot(forwardX[1], forwardX[2]);
    const double sy = std::hypot(forwardY[1], forwardY[2]);
    // The negated comparisons also reject NaN, which a plain sx <= 0.0 would let through.
    if (!(sx > 0.0) || !(sy > 0.0) || !std::isfinite(sx) || !std::isfinite(sy) || !(scale > 0.0))
        return -1;
    outputPixelWidth = sx * scale;
    // Negative because rows run downwards while Y grows upwards: row 0 lies at outputOriginY, the
    // largest Y.
    outputPixelHeight = -sy * scale;
    const double cols = std::fabs(maxX - minX) / outputPixelWidth + 0.5;
    const double rows = std::fabs(maxY - minY) / (sy * scale) + 0.5;
    // Tested before the casts, since converting a double outside the range of int is undefined.
    // The limit of 1e9 also leaves room for the added 1.
    if (!std::isfinite(cols) || !std::isfinite(rows) || cols > 1e9 || rows > 1e9)
        return -1;
    outputWidth = static_cast<int>(cols) + 1;
    outputHeight = static_cast<int>(rows) + 1;
    outputOriginX = minX;
    outputOriginY = maxY;
    outputRotation1 = 0.0;
    outputRotation2 = 0.0;
    outputMaxX = maxX;
    outputMinY = minY;

    if (!worldFilePath.isEmpty()) {
        QString why;
        if (!WriteWholeFile(worldFilePath, WorldFileText(), &why)) {
            WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                         QStringLiteral("[Map] The world file [%1] could not be written (%2); a file that was there is left "
                                        "as it was.").arg(worldFilePath, why));
            return -1;
        }
    }
    // Only WarpBitmap supplies a layer. Its scaleY is stored positive, unlike outputPixelHeight.
    if (m_layer) {
        m_layer->sizeX = static_cast<uint16_t>(std::min(outputWidth, 65535));
        m_layer->sizeY = static_cast<uint16_t>(std::min(outputHeight, 65535));
        // The extent of the output pixels themselves, so that the picture is drawn at its pixel
        // size (the fitted extent rounded up to whole pixels).
        m_layer->minX = outputOriginX;
        m_layer->maxY = outputOriginY;
        m_layer->maxX = outputOriginX + outputWidth * outputPixelWidth;
        m_layer->minY = outputOriginY - outputHeight * sy * scale;
        m_layer->scaleX = outputPixelWidth;
        m_layer->scaleY = sy * scale;
    }
    return 0;
}

QByteArray CGeoReferencer::WorldFileText() const
{
    // The six lines are pixel width, two zero rotations, negative pixel height, then X and Y of
    // the upper left pixel's centre. The centre explains the half pixels: an origin of (100, 200)
    // with pixels of size 2 gives 101 and 199.
    return FormatText("%lf\r\n%lf\r\n%lf\r\n%lf\r\n%lf\r\n%lf\r\n", outputPixelWidth, 0.0, 0.0, outputPixelHeight,
                      outputOriginX + outputPixelWidth / 2.0, outputOriginY - std::fabs(outputPixelHeight) / 2.0)
        .toLatin1();
}

bool CGeoReferencer::CreateOutput(const QString& worldFilePath, QImage::Format format, QImage& out)
{
    // Coarsens the pixels in steps of a quarter, up to 9.75 times, until the picture can be
    // created. An extent of 80000 pixels gives a width of 80001 at 1.0 and is skipped, then 64001
    // at 1.25, which fits. Each try overwrites the output fields, so on success they describe the
    // picture returned.
    for (double f = 1.0; f < 10.0; f += 0.25) {
        if (ComputeGeometry(worldFilePath, f) != 0)
            return false;
        // Layer sizes are 16-bit, and nothing is asked of memory that it cannot give.
        if (outputWidth > 65535 || outputHeight > 65535 ||
            !PictureFitsInMemory(static_cast<uint64_t>(outputWidth), static_cast<uint64_t>(outputHeight)))
            continue;
        QImage image(outputWidth, outputHeight, format);
        if (!image.isNull()) {
            out = std::move(image);
            return true;
        }
    }
    return false;
}

// Goes from each output pixel back to the source and copies the one source pixel found there,
// without blending. Working backwards leaves no gaps where the picture is enlarged. Output pixels
// that fall outside the source are not written, so the caller must fill the target beforehand.
// Both buffers need the same pixel layout, because the bytes are copied as they are.
void CGeoReferencer::Resample(const uchar* source, qsizetype sourceStride, uchar* target, qsizetype targetStride,
                              int bytesPerPixel, bool reportProgress)
{
    int lastPercent = -1;
    for (int r = 0; r < outputHeight; ++r) {
        // The half steps here and in the column start aim at pixel centres. With an origin of 100,
        // a pixel width of 2 and inverseX = {-50, 0.5, 0}, col0 is 0.5 and dcol is 1, so output
        // column 3 gives 3.5 and reads source column 3.
        const double Y = outputOriginY + (r + 0.5) * outputPixelHeight;
        uchar* out = target + static_cast<qsizetype>(r) * targetStride;
        // Along a row only X changes: the source position moves by a constant step per column.
        const double col0 = inverseX[0] + inverseX[2] * Y + inverseX[1] * (outputOriginX + 0.5 * outputPixelWidth);
        const double row0 = inverseY[0] + inverseY[2] * Y + inverseY[1] * (outputOriginX + 0.5 * outputPixelWidth);
        const double dcol = inverseX[1] * outputPixelWidth;
        const double drow = inverseY[1] * outputPixelWidth;
        for (int c = 0; c < outputWidth; ++c) {
            // The tiny addition keeps a position that rounding left just below a whole number from
            // falling into the previous pixel.
            const double sc = col0 + c * dcol + 1e-10;
            const double sr = row0 + c * drow + 1e-10;
            // Truncation toward zero: -1 < v < 0 gives 0.
            if (!(sc > -1.0) || !(sr > -1.0) || sc >= sourceWidth || sr >= sourceHeight)
                continue;
            const int ic = static_cast<int>(sc);
            const int ir = static_cast<int>(sr);
            std::memcpy(out + static_cast<qsizetype>(c) * bytesPerPixel,
                        source + static_cast<qsizetype>(ir) * sourceStride + static_cast<qsizetype>(ic) * bytesPerPixel,
                        static_cast<size_t>(bytesPerPixel));
        }
        if (reportProgress) {
            const int percent = static_cast<int>(static_cast<double>(r) / outputHeight * 100.0);
            // Notifies only when the whole percentage changes, not for every row. The last value
            // is at most 99, as r stays below outputHeight; WarpImageFile reports the end
            // separately.
            if (percent != lastPercent) {
                AppServices().NotifyMainFrame(UM_PROGRESS_PERCENT, percent);
                lastPercent = percent;
            }
        }
    }
}

int CGeoReferencer::WarpBitmap(CLayer* layer, const QImage& source, QImage& out)
{
    if (!layer || source.isNull() || !ComputeTransformation())
        return -1;
    // Has to be set before CreateOutput, which passes the new size and extent to the layer by way
    // of ComputeGeometry.
    m_layer = layer;
    sourceWidth = source.width();
    sourceHeight = source.height();
    // Source and target must share this format of four bytes per pixel for Resample to copy
    // between them.
    const QImage src = source.format() == QImage::Format_ARGB32_Premultiplied
                           ? source
                           : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (src.isNull()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kGeoRefCategory,
                  "[GeoReferencer] Warping image failed. Failed to acquire lock on source bitmap data.");
        return -1;
    }
    QImage target;
    if (!CreateOutput(QString(), QImage::Format_ARGB32_Premultiplied, target)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kGeoRefCategory,
                  "[GeoReferencer] Warping image failed. Failed to acquire lock on target bitmap data.");
        return -1;
    }
    // Makes every pixel transparent, which is what remains where the turned source does not cover
    // the output.
    target.fill(0);
    Resample(src.constBits(), src.bytesPerLine(), target.bits(), target.bytesPerLine(), 4, false);
    // Assigned only at the end, so a failed warp leaves the caller's picture untouched.
    out = std::move(target);
    return 0;
}

QString CGeoReferencer::WorldFilePath(const QString& outputPath)
{
    const QString extension = ShortExtension(outputPath);
    static const char* const kPictures[] = {"png", "jpg", "gif", "tif", "bmp"};
    for (const char* picture : kPictures)
        if (extension == QLatin1String(picture))
            return CMapFileCopy::WorldFileToWrite(outputPath);
    // An empty result marks an extension outside the list, and WarpImageFile then refuses the
    // output path.
    return QString();
}

int CGeoReferencer::WarpImageFile(const QString& sourcePath, const QString& outputPath, const QByteArray& projection)
{
    // Keeps ComputeGeometry from writing this file's size and extent into a layer left from an
    // earlier WarpBitmap.
    m_layer = nullptr;
    m_warpError.clear();
    const QString worldFile = WorldFilePath(outputPath);
    if (worldFile.isEmpty() || !ComputeTransformation())
        return -1;
    QImage source(sourcePath);
    if (source.isNull()) {
        // GDAL is tried only when Qt could not read the picture.
        CGdalPicture gdal;
        if (gdal.Open(sourcePath))
            source = gdal.Read(0, 0, gdal.Width(), gdal.Height());
    }
    if (source.isNull() || source.width() == 0 || source.height() == 0)
        return -1;
    source = source.convertToFormat(QImage::Format_ARGB32);
    if (source.isNull())
        return -1;
    sourceWidth = source.width();
    sourceHeight = source.height();
    QImage target;
    // The empty path stops ComputeGeometry from writing a world file at this point. It is written
    // below together with the picture, from the geometry of the scale finally chosen.
    if (!CreateOutput(QString(), QImage::Format_ARGB32, target))
        return -1;
    if (source.bytesPerLine() / source.width() != target.bytesPerLine() / target.width())
        return -1;
    target.fill(0);
    Resample(source.constBits(), source.bytesPerLine(), target.bits(), target.bytesPerLine(), 4, true);

    // The picture, its world file and its projection file are read together: they are replaced
    // together, and a file of the old set that a reader would take beside the new picture (a world
    // file of the other name, a projection file the new set has none for, GDAL's notes on the old
    // picture) goes with them.
    CWholeFileSet set;
    QByteArray encoded;
    QString why;
    if (!EncodeBitmap(outputPath, target, encoded, why, true))
        set.Fail(outputPath, why);
    set.Put(outputPath, encoded);
    set.Put(worldFile, WorldFileText());
    QString projectionFile;
    if (!projection.isEmpty()) {
        // A projection file found beside the output is replaced under its own name; only without
        // one is the name derived from the output path.
        projectionFile = CMapFileCopy::FindSideFile(outputPath, QStringLiteral("prj"));
        if (projectionFile.isEmpty())
            projectionFile = ChangeFileExtension(outputPath, QStringLiteral("prj"));
        set.Put(projectionFile, projection);
    }
    const QFileInfo output(outputPath);
    // Only the last extension is cut off: for "north.sea.png" the stem is "north.sea." and GDAL's
    // file is "north.sea.png.aux.xml".
    const QString stem = output.completeBaseName() + QLatin1Char('.');
    QStringList lacking;
    for (const QString& extension : CMapFileCopy::SideFileExtensions(outputPath))
        lacking << stem + extension;
    lacking << output.fileName() + QStringLiteral(".aux.xml");
    // The folder is listed so that names can be matched without regard to case and dropped as they
    // are really spelled. The files just put into the set are excepted. Without a projection,
    // projectionFile is empty and excepts nothing.
    for (const QString& entry : output.dir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString path = output.dir().filePath(entry);
        if (lacking.contains(entry, Qt::CaseInsensitive) && path != worldFile && path != projectionFile)
            set.Drop(path);
    }
    if (!set.Commit()) {
        m_warpError = QStringLiteral("[%1] could not be written (%2)").arg(set.FailedFile(), set.Reason());
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QString::fromLatin1(kGeoRefCategory),
                     QStringLiteral("[GeoReferencer] The map [%1] could not be written: %2; the map and the files beside it "
                                    "that were there are left as they were.")
                         .arg(outputPath, m_warpError));
        return -1;
    }
    AppServices().NotifyMainFrame(UM_PROGRESS_READY, 0);
    return 0;
}

void CGeoReferencer::OnStartElement(const QString& name, SaxAttributes)
{
    // Remembered because OnCharacters receives only the text and needs to know which field it
    // belongs to.
    m_element = name;
    if (name.compare(QLatin1String("point"), Qt::CaseInsensitive) == 0)
        m_reading = std::make_unique<CGeoControlPoint>();
}

void CGeoReferencer::OnEndElement(const QString& name)
{
    if (name.compare(QLatin1String("point"), Qt::CaseInsensitive) == 0 && m_reading)
        m_points.push_back(std::move(m_reading));
    // Without this, the white space between two tags would be taken as text of the element just
    // closed and would reset its number to 0.
    m_element.clear();
}

void CGeoReferencer::OnCharacters(const QString& text)
{
    if (!m_reading)
        return;
    // Each call sets the field from its own text alone. Text that does not start with a number
    // gives 0, and an unknown element name changes nothing.
    const QByteArray value = text.trimmed().toLatin1();
    const auto is = [this](const char* n) { return m_element.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    const auto real = [&value] { return std::strtod(value.constData(), nullptr); };
    if (is("id"))
        m_reading->id = static_cast<int>(std::strtol(value.constData(), nullptr, 10));
    else if (is("used"))
        m_reading->used = static_cast<int>(std::strtol(value.constData(), nullptr, 10));
    else if (is("localX"))
        m_reading->localX = real();
    else if (is("localY"))
        m_reading->localY = real();
    else if (is("localZ"))
        m_reading->localZ = real();
    else if (is("projX"))
        m_reading->projX = real();
    else if (is("projY"))
        m_reading->projY = real();
    else if (is("projZ"))
        m_reading->projZ = real();
}

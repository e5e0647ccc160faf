/*
 * Reads a picture file into a layer and places it on the map from its world file. LoadImageLayer
 * picks the format from the extension; DecodeImage must then fill in the layer's picture and size
 * before ReadWorldFile runs, because the map edges are computed from that size. DecodeImage learns
 * the dimensions first, refuses what is too large, and either stores one bitmap through
 * LoadWicBitmap or hands horizontal bands to the layer's textures through LoadTiles. A picture
 * that cannot be decoded gives -1, while a missing or unreadable world file leaves it loaded but
 * unplaced.
 */
#include "map/readers/FileImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

#include "canvas/Canvas.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "map/Layer.h"
#include "map/Textures.h"
#include "map/readers/GdalPicture.h"
#include "project/MapFileCopy.h"

namespace {

const char* const kImageCategory = "Processing";

// Pictures read by Qt in one of these layouts keep more than 8 bits a sample: GDAL scales them.
bool IsWideLayout(const QImage& image)
{
    // Grayscale16 is named on its own because its depth is only 16, so the depth test would miss
    // it.
    return image.format() == QImage::Format_Grayscale16 || image.depth() > 32;
}

// The picture formats that are placed by a world file (which one: CMapFileCopy::FindWorldFile).
bool PlacedByWorldFile(int32_t format)
{
    switch (format) {
    case MAP_GEOTIFF:
    case MAP_JPEG:
    case MAP_GIF:
    case MAP_PNG:
    case MAP_BMP: return true;
    default: return false;
    }
}

// The file name's text after its last point, lower-cased, with the point.
QString LowerExtension(const QString& path)
{
    // Working on the file name alone keeps a point in a directory name from counting:
    // "/maps.v2/scan" gives an empty text, "/maps.v2/scan.TIF" gives ".tif".
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

} // namespace

// Counts 4 bytes a pixel and takes the limit from the first source that answers: available memory,
// else the physical total, then capped by the address space limit of the process.
bool PictureFitsInMemory(uint64_t width, uint64_t height)
{
    // An empty picture is refused here, which also keeps the division by height below from
    // dividing by zero.
    if (width == 0 || height == 0)
        return false;
    // The memory the system can give without swapping, and no more than this process may map.
    uint64_t memory = 0;
    // Where the file or its MemAvailable line is missing, memory stays 0 and the next source is
    // asked. The kernel's kB are units of 1024 bytes.
    if (std::FILE* info = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kib = 0;
        while (std::fgets(line, sizeof line, info))
            if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1)
                memory = static_cast<uint64_t>(kib) * 1024u;
        std::fclose(info);
    }
    if (memory == 0) {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0)
            memory = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    }
    struct rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        memory = memory == 0 ? static_cast<uint64_t>(limit.rlim_cur) : std::min<uint64_t>(memory, limit.rlim_cur);
    // With no limit known there is no ground to refuse, so the decoders get their try.
    if (memory == 0)
        return true;
    // width and height are below 2^32 each: the division keeps the product from overflowing.
    if (width > memory / 4 / height)
        return false;
    // With 1000 bytes and a height of 10 the division above gives 25: a width of 26 is refused
    // there, and 25 needs exactly 1000 bytes, which still fits.
    return width * height * 4 <= memory;
}

// Takes the first six numbers and ignores whatever follows them. The text needs no terminating
// NUL, as size bounds every read. On false, values may already hold the numbers read before the
// bad one, so callers must not use them.
bool ParseWorldFile(const char* text, std::size_t size, double values[6])
{
    if (!text || !values)
        return false;
    const char* p = text;
    const char* end = text + size;
    for (int i = 0; i < 6; ++i) {
        // from_chars skips no white space itself, so without this loop the second number would
        // fail at the line end before it.
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f'))
            ++p;
        // from_chars accepts a minus sign but no leading plus.
        if (p < end && *p == '+')
            ++p;
        double value = 0.0;
        const auto [next, ec] = std::from_chars(p, end, value, std::chars_format::general);
        // Text that ends early fails here, since an empty range holds no number. from_chars also
        // reads "inf" and "nan", which would spoil the map edges, hence the finite test. The point
        // is the only decimal sign in any locale: "0,5" yields 0, and the next round fails at the
        // comma.
        if (ec != std::errc() || !std::isfinite(value))
            return false;
        values[i] = value;
        p = next;
    }
    return true;
}

// A world file gives the centre of the top left pixel, while the layer keeps outer edges, so half
// a pixel is taken off. With a = 2, e = -2, c = 101, f = 199 and 100 x 50 pixels: minX = 100, maxY
// = 200, maxX = 300, minY = 100. The negative e of a north-up picture is what puts minY below
// maxY.
void ApplyWorldFile(CLayer* layer, const double v[6], int width, int height)
{
    if (!layer)
        return;
    const double a = v[0], e = v[3], c = v[4], f = v[5];
    layer->minX = c - a / 2.0;
    layer->maxY = f - e / 2.0;
    layer->maxX = layer->minX + width * a;
    layer->minY = layer->maxY + height * e;
    layer->scaleX = a;
    layer->scaleY = e;
}

CFileImage::CFileImage() = default;

int CFileImage::LoadImageLayer(const QString& path, CLayer* target)
{
    layer = target;
    if (!layer)
        return -1;
    WriteLogF(GetTimeSeconds(), LOG_INFO, kImageCategory, "[Image] Processing image (raster) file: [%s].", qUtf8Printable(path));
    const QString extension = LowerExtension(path);
    if (extension == QLatin1String(".png"))
        format = MAP_PNG;
    else if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg"))
        format = MAP_JPEG;
    else if (extension == QLatin1String(".gif"))
        format = MAP_GIF;
    else if (extension == QLatin1String(".bmp"))
        format = MAP_BMP;
    else if (extension == QLatin1String(".tif") || extension == QLatin1String(".tiff") || extension == QLatin1String(".geotiff"))
        format = MAP_GEOTIFF;
    // An extension outside the list leaves format as it was, so the file is refused only if no
    // format had been set before.
    if (format == 0)
        return -1;
    if (DecodeImage(path) != 0)
        return -1;
    // The result is not looked at: a picture without a usable world file still counts as loaded.
    ReadWorldFile(path);
    return 0;
}

int CFileImage::DecodeImage(const QString& path)
{
    if (!layer || path.isEmpty())
        return -1;
    WriteLogF(GetTimeSeconds(), LOG_INFO, kImageCategory, "[Image] Decoding image (raster) file: [%s].", qUtf8Printable(path));

    // The size first, from the file's header, so that nothing is allocated for a picture that
    // cannot be held.
    const QString extension = LowerExtension(path);
    const bool tiff = extension == QLatin1String(".tif") || extension == QLatin1String(".tiff") ||
                      extension == QLatin1String(".geotiff");
    // An invalid QSize says that GDAL cannot open the file.
    const auto gdalSize = [&path]() {
        CGdalPicture probe;
        return probe.Open(path) ? QSize(probe.Width(), probe.Height()) : QSize();
    };
    QSize size = tiff ? gdalSize() : QImageReader(path).size();
    // The other reader is asked when the first finds no size. If neither knows it, both limits
    // below are passed over and the bitmap path decides.
    if (!size.isValid() || size.isEmpty())
        size = tiff ? QImageReader(path).size() : gdalSize();
    // The size is stored in the layer as 16-bit numbers, so 65535 is the largest side that
    // survives the casts at the end.
    if (size.isValid() && (size.width() > 65535 || size.height() > 65535)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kImageCategory,
                  "[Image] Failed to load image from file. Image dimensions [%dx%d] exceed 65535 pixels.", size.width(),
                  size.height());
        return -1;
    }
    // Holds for tiled pictures too. At 4 bytes a pixel, 40000 x 30000 needs 4.8 billion bytes.
    if (size.isValid() && !size.isEmpty() && !PictureFitsInMemory(static_cast<uint64_t>(size.width()), static_cast<uint64_t>(size.height()))) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kImageCategory,
                  "[Image] Failed to load image from file. Image dimensions [%dx%d] exceed the free memory of this computer.",
                  size.width(), size.height());
        return -1;
    }

    // The layer's former picture goes only after the size checks, so a file refused above leaves
    // it in place; a failure from here on does not.
    layer->bitmap = QImage();
    layer->textures->RemoveAll();
    int width = 0, height = 0;
    // One side over the limit is enough for tiles. An unknown size takes the bitmap path.
    if (size.isValid() && (size.width() > kMaxBitmapSize || size.height() > kMaxBitmapSize)) {
        if (!QFileInfo(path).isReadable()) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, kImageCategory,
                      "[Image] Failed to load image from file. The file could not be openened.");
            return -1;
        }
        if (!LoadTiles(path, size.width(), size.height()))
            return -1;
        width = size.width();
        height = size.height();
    } else {
        QImage picture = LoadWicBitmap(path);
        if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
            return -1;
        // Taken from the decoded picture, because the header may have given no size.
        width = picture.width();
        height = picture.height();
        layer->bitmap = std::move(picture);
    }
    layer->sizeX = static_cast<uint16_t>(width);
    layer->sizeY = static_cast<uint16_t>(height);
    WriteLogF(GetTimeSeconds(), LOG_INFO, kImageCategory, "[Image] Image has been decoded. Image dimensions: [%ldx%ld].",
              static_cast<long>(width), static_cast<long>(height));
    return 0;
}

// Returns the whole picture, or a null image after logging why. The reason is also put in the
// layer's loadError where a reader gave one.
QImage CFileImage::LoadWicBitmap(const QString& path)
{
    // Opened before any decoding so that an unreadable file is told apart from an undecodable one.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kImageCategory,
                  "[Image] Failed to load image from file. The file could not be openened.");
        return {};
    }
    // TIFF files are read by GDAL first: GeoTIFFs come in every layout (wide and floating-point
    // samples, many bands, tiles) and carry tags that Qt's reader would warn about. Other pictures
    // are read by Qt first. Either falls back on the other.
    const QString extension = LowerExtension(path);
    const bool tiff = extension == QLatin1String(".tif") || extension == QLatin1String(".tiff") ||
                      extension == QLatin1String(".geotiff");
    // Why a reader that knows the format could not decode the picture (its data cut short).
    QString qtReason;
    const auto readWithQt = [&file, &qtReason]() {
        QImage image;
        if (!file.seek(0))
            return image;
        QImageReader reader(&file);
        // A file with the wrong extension, such as a JPEG named ".png", is still read by its
        // content.
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead())
            return QImage();
        if (reader.read(&image) && !image.isNull()) {
            if (!IsWideLayout(image))
                return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // A wide picture is turned down without a reason, so that GDAL takes it when Qt was
            // asked first.
            return QImage();
        }
        qtReason = reader.errorString();
        return QImage();
    };
    // Set once GDAL has opened the file: from then on a failure means damaged data, not an unknown
    // format.
    bool known = false;
    QString gdalReason;
    const auto readWithGdal = [&path, &known, &gdalReason]() {
        CGdalPicture gdal;
        if (!gdal.Open(path)) {
            gdalReason = gdal.Error();
            return QImage();
        }
        known = true;
        QImage image = gdal.Read(0, 0, gdal.Width(), gdal.Height());
        if (image.isNull())
            gdalReason = gdal.Error();
        return image;
    };
    QImage picture = tiff ? readWithGdal() : readWithQt();
    if (picture.isNull())
        picture = tiff ? readWithQt() : readWithGdal();
    file.close();
    // Only when neither reader recognises the file is the missing decoder blamed; otherwise the
    // failure is reported below as one of decoding.
    if (picture.isNull() && !known && !QImageReader(path).canRead()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kImageCategory,
                  "[Image] Failed to load image from file. Could not locate decoder for this file format.%s",
                  gdalReason.isEmpty() ? "" : qUtf8Printable(QStringLiteral(" ") + gdalReason));
        // GDAL knows most picture formats: what it says is wrong with the file is the reason.
        if (layer && !gdalReason.isEmpty())
            layer->loadError = QStringLiteral("It cannot be read as a picture: %1").arg(gdalReason);
        return {};
    }
    if (picture.isNull()) {
        // The reason of a reader that knew the format: GDAL's names the part of the file that
        // could not be read.
        const QString reason = known && !gdalReason.isEmpty() ? gdalReason : !qtReason.isEmpty() ? qtReason : gdalReason;
        if (reason.isEmpty()) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, kImageCategory, "[Image] Failed to load image from file. Failed to create new bitmap.");
            return {};
        }
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kImageCategory, "[Image] Failed to load image from file [%s]. The picture cannot be decoded: %s",
                  qUtf8Printable(path), qUtf8Printable(reason));
        if (layer)
            layer->loadError = QStringLiteral("It cannot be read as a picture: %1").arg(reason);
        return {};
    }
    return picture;
}

// Reads the picture band by band, each one tile high, so the whole of it is never held as a single
// image here.
bool CFileImage::LoadTiles(const QString& path, int width, int height)
{
    CGdalPicture gdal;
    // The caller stores the size it passed in, which may come from Qt, so GDAL must see the same
    // dimensions or the bands would not match it.
    if (!gdal.Open(path) || gdal.Width() != width || gdal.Height() != height) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, kImageCategory,
                  "[Image] Failed to load image from file. Could not locate decoder for this file format.");
        return false;
    }
    CCanvas canvas;
    if (!canvas.CreateCompatible(nullptr, 1, 1))
        return false;
    // Rounds up so that a partial last row counts. With a tile size of 256, say, a height of 600
    // gives 855 / 256 = 3 rows, the last one 600 - 512 = 88 pixels high.
    const int rows = (height + CTextures::kTileSize - 1) / CTextures::kTileSize;
    // Keeps the text of the first band that failed; later failures do not replace it.
    QString reason;
    for (int r = 0; r < rows; ++r) {
        const int top = r * CTextures::kTileSize;
        const QImage band = gdal.Read(0, top, width, std::min(CTextures::kTileSize, height - top));
        // A band that cannot be read leaves a hole, as a tile that cannot be made does.
        if (!band.isNull())
            layer->textures->Load(&canvas, layer, band, static_cast<uint32_t>(r));
        else if (reason.isEmpty())
            reason = gdal.Error();
    }
    // The load fails only if no texture came out at all. With some bands missing it succeeds, and
    // the reason is dropped.
    if (!layer->textures->IsLoaded()) {
        if (reason.isEmpty()) {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, kImageCategory, "[Image] Failed to load image from file. Failed to create new bitmap.");
        } else {
            WriteLogF(GetTimeSeconds(), LOG_ERROR, kImageCategory,
                      "[Image] Failed to load image from file [%s]. The picture cannot be decoded: %s", qUtf8Printable(path),
                      qUtf8Printable(reason));
            layer->loadError = QStringLiteral("It cannot be read as a picture: %1").arg(reason);
        }
        return false;
    }
    return true;
}

// Returns 0 on every path, so callers cannot tell from it whether the layer was placed. Needs
// sizeX and sizeY as DecodeImage sets them.
int CFileImage::ReadWorldFile(const QString& path)
{
    const QStringList extensions = CMapFileCopy::WorldFileExtensions(path);
    if (!layer || !PlacedByWorldFile(format) || extensions.isEmpty())
        return 0;
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Serves the log line only: "map.tif" becomes "map." plus the first extension. The file really
    // read is the one FindWorldFile returns, which may be another.
    const QString wanted = info.dir().filePath(name.left(name.lastIndexOf(QLatin1Char('.')) + 1) + extensions.first());
    WriteLogF(GetTimeSeconds(), LOG_INFO, kImageCategory, "[Image] Trying to load georeferencing information (world file): [%s]...",
              qUtf8Printable(wanted));
    // The world files in the order copies and clones of the map take them, in any case.
    const QString worldFile = CMapFileCopy::FindWorldFile(path);
    if (worldFile.isEmpty())
        return 0;
    QFile file(worldFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    WriteLogF(GetTimeSeconds(), LOG_INFO, kImageCategory, "[Image] World file has been found, reading parameters...");
    // Six numbers and their line ends: a few hundred bytes at most.
    const QByteArray text = file.read(4096);
    double values[6] = {0, 0, 0, 0, 0, 0};
    // Parsed into a local array first, so a bad file leaves the layer's edges and scale untouched.
    if (!ParseWorldFile(text.constData(), static_cast<std::size_t>(text.size()), values)) {
        WriteLogF(GetTimeSeconds(), LOG_WARNING, kImageCategory,
                  "[Image] World file does not hold six numbers, the image is not placed: [%s].", qUtf8Printable(worldFile));
        return 0;
    }
    ApplyWorldFile(layer, values, layer->sizeX, layer->sizeY);
    WriteLogF(GetTimeSeconds(), LOG_INFO, kImageCategory, "[Image] World file has been processed, map extends: [%.3lf,%.3lf,%.3lf,%.3lf].",
              layer->minX, layer->minY, layer->maxX, layer->maxY);
    return 0;
}

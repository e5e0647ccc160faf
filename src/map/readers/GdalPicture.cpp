/*
 * Opens a raster file through GDAL and hands out rectangles of it, pixel for pixel, as
 * premultiplied ARGB images. Open decides once how the bands are to be understood: palette, grey
 * or RGB, which band is alpha, which values mean no data, and how samples are brought to 0 .. 255.
 * Read applies those decisions to each rectangle, so it gives a picture only after a successful
 * Open. Both silence GDAL's error output while they call it and keep its reason for a failure in
 * m_error.
 */
#include "map/readers/GdalPicture.h"

#include <QFileInfo>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gdal.h>

#include "geodesy/GdalMessages.h"

namespace {

enum class PictureKind { Palette, Grey, Rgb };

} // namespace

// Owns the dataset. The band handles in colour and alpha belong to that dataset and die with it,
// so they are never released on their own.
struct CGdalPicture::Impl {
    GDALDatasetH dataset = nullptr;
    PictureKind kind = PictureKind::Grey;
    std::vector<GDALRasterBandH> colour;   // 1 (palette, grey) or 3 (RGB) bands
    GDALRasterBandH alpha = nullptr;
    std::vector<uint32_t> palette;         // premultiplied ARGB by index (palette pictures)
    bool wide = false;                     // samples other than bytes: scaled from low .. high
    int byteScale = 1;                     // bytes of fewer bits (bilevel scans): 0 .. 2^n - 1 to 0 .. 255
    double low = 0.0, high = 255.0;
    // Runs parallel to colour, as does noData: entry b describes colour band b, and the alpha band
    // has no entry.
    std::vector<int> hasNoData;
    std::vector<double> noData;

    ~Impl()
    {
        if (dataset)
            GDALClose(dataset);
    }
};

CGdalPicture::CGdalPicture() : m(new Impl) {}

CGdalPicture::~CGdalPicture() = default;

bool CGdalPicture::Open(const QString& path)
{
    RegisterGdal();
    // Dropping the old Impl closes a dataset opened earlier and puts every decision back to its
    // default, so one object can open several files in turn.
    m.reset(new Impl);
    m_width = m_height = 0;
    m_error.clear();
    // Only what lies on disk opens: a path in GDAL's virtual file systems ("/vsicurl/...") would
    // have the reader fetch a project's map from the network.
    if (!QFileInfo::exists(path))
        return false;
    CPLPushErrorHandler(CPLQuietErrorHandler);
    ClearLastGdalError();
    // Verbose, so that a file no driver knows gets GDAL's own reason rather than none.
    m->dataset = GDALOpenEx(QFile::encodeName(path).constData(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
                            nullptr, nullptr, nullptr);
    CPLPopErrorHandler();
    if (!m->dataset) {
        m_error = LastGdalError();
        return false;
    }
    const int bands = GDALGetRasterCount(m->dataset);
    if (bands < 1) {
        m_error = QStringLiteral("it holds no picture (no raster band)");
        return false;
    }
    // Set only once a band is known to exist; after a failed Open the size stays 0 x 0 and Read
    // refuses every rectangle.
    m_width = GDALGetRasterXSize(m->dataset);
    m_height = GDALGetRasterYSize(m->dataset);

    for (int i = 1; i <= bands; ++i) {
        GDALRasterBandH band = GDALGetRasterBand(m->dataset, i);
        // The first band marked as alpha wins, but never band 1, which is used as colour in every
        // case below.
        if (GDALGetRasterColorInterpretation(band) == GCI_AlphaBand && !m->alpha && i > 1)
            m->alpha = band;
    }
    GDALRasterBandH first = GDALGetRasterBand(m->dataset, 1);
    GDALColorTableH table = GDALGetRasterColorTable(first);
    if (table && bands <= 2) {
        m->kind = PictureKind::Palette;
        m->colour = {first};
        const int count = std::min(GDALGetColorEntryCount(table), 65536);
        // At least 256 entries, opaque black at first, so a byte index beyond a short table still
        // finds a colour: with 16 colours in the file, 16 to 255 give black. More than 256 entries
        // make Read fetch 16-bit indexes, whose range is why the count stops at 65536.
        m->palette.assign(static_cast<size_t>(std::max(count, 256)), 0xFF000000u);
        for (int i = 0; i < count; ++i) {
            GDALColorEntry e;
            if (!GDALGetColorEntryAsRGB(table, i, &e))
                continue;
            const int a = std::clamp<int>(e.c4, 0, 255);
            // Adding 127 before dividing by 255 rounds to the nearest level instead of down.
            const auto pre = [a](short c) { return static_cast<uint32_t>((std::clamp<int>(c, 0, 255) * a + 127) / 255); };
            m->palette[static_cast<size_t>(i)] = (static_cast<uint32_t>(a) << 24) | (pre(e.c1) << 16) | (pre(e.c2) << 8) | pre(e.c3);
        }
    } else if (bands >= 3 && GDALGetRasterBand(m->dataset, 3) != m->alpha) {
        // The first three bands are taken as red, green and blue in file order, whatever colour
        // interpretation they carry. A picture whose third band is the alpha goes to the grey
        // branch instead.
        m->kind = PictureKind::Rgb;
        m->colour = {first, GDALGetRasterBand(m->dataset, 2), GDALGetRasterBand(m->dataset, 3)};
    } else {
        m->kind = PictureKind::Grey;
        m->colour = {first};
        // With two bands the second is taken as alpha even when the file does not mark it so.
        if (bands == 2 && !m->alpha)
            m->alpha = GDALGetRasterBand(m->dataset, 2);
    }

    for (GDALRasterBandH band : m->colour) {
        int has = 0;
        const double value = GDALGetRasterNoDataValue(band, &has);
        m->hasNoData.push_back(has);
        m->noData.push_back(value);
    }
    // Palette samples are indexes, not brightness, so they must not be scaled.
    if (m->kind != PictureKind::Palette) {
        for (GDALRasterBandH band : m->colour)
            if (GDALGetRasterDataType(band) != GDT_Byte)
                m->wide = true;
        const char* bits = GDALGetMetadataItem(first, "NBITS", "IMAGE_STRUCTURE");
        const int n = bits ? std::atoi(bits) : 8;
        // One bit gives 255 / 1 = 255, so 0 and 1 become 0 and 255; four bits give 255 / 15 = 17.
        // The range test also keeps out the 0 that atoi returns for text that is no number, which
        // would divide by zero.
        if (!m->wide && n >= 1 && n < 8)
            m->byteScale = 255 / ((1 << n) - 1);
    }
    if (m->wide) {
        // One scale for all colour bands, so that grey stays grey.
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (GDALRasterBandH band : m->colour) {
            double minMax[2] = {0.0, 0.0};
            CPLPushErrorHandler(CPLQuietErrorHandler);
            // TRUE lets GDAL estimate the extremes from a part of the pixels, so Read can meet
            // samples outside low .. high and has to clamp them.
            const CPLErr err = GDALComputeRasterMinMax(band, TRUE, minMax);
            CPLPopErrorHandler();
            if (err != CE_None || !std::isfinite(minMax[0]) || !std::isfinite(minMax[1]))
                continue;
            low = std::min(low, minMax[0]);
            high = std::max(high, minMax[1]);
        }
        // Still inverted when no band gave usable extremes.
        if (low > high) {
            low = 0.0;
            high = 255.0;
        }
        m->low = low;
        m->high = high;
    }
    return true;
}

QImage CGdalPicture::Read(int x, int y, int width, int height)
{
    m_error.clear();
    // Written as a subtraction because x + width could overflow an int. A rectangle outside the
    // picture gives a null image with m_error left empty.
    if (!m->dataset || width <= 0 || height <= 0 || x < 0 || y < 0 || x > m_width - width || y > m_height - height)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        m_error = QStringLiteral("there is no memory for a picture of %1 x %2 pixels").arg(width).arg(height);
        return {};
    }
    // Widened before multiplying: 50000 x 50000 pixels exceed an int. The buffers hold whole bands
    // one after another, so sample i of band b is at b * count + i.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t bands = m->colour.size();
    std::vector<uint8_t> bytes;
    std::vector<float> samples;
    std::vector<uint16_t> indexes;
    std::vector<uint8_t> alpha;
    std::vector<uint8_t> nodata;   // 1 where a colour band holds its no-data value
    try {
        // One of the three sample buffers is filled. As count is above zero, indexes.empty() later
        // tells whether 16-bit indexes were read.
        if (m->kind == PictureKind::Palette && m->palette.size() > 256)
            indexes.resize(count);
        else if (m->wide)
            samples.resize(count * bands);
        else
            bytes.resize(count * bands);
        if (m->alpha)
            alpha.resize(count);
        if (std::any_of(m->hasNoData.begin(), m->hasNoData.end(), [](int h) { return h != 0; }))
            nodata.assign(count, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }

    CPLPushErrorHandler(CPLQuietErrorHandler);
    // Makes sure that a reason fetched below comes from this read.
    ClearLastGdalError();
    bool ok = true;
    for (size_t b = 0; b < bands && ok; ++b) {
        GDALRasterBandH band = m->colour[b];
        CPLErr err = CE_None;
        if (!indexes.empty())
            err = GDALRasterIO(band, GF_Read, x, y, width, height, indexes.data(), width, height, GDT_UInt16, 0, 0);
        else if (m->wide)
            err = GDALRasterIO(band, GF_Read, x, y, width, height, samples.data() + b * count, width, height, GDT_Float32, 0, 0);
        else
            err = GDALRasterIO(band, GF_Read, x, y, width, height, bytes.data() + b * count, width, height, GDT_Byte, 0, 0);
        ok = err == CE_None;
        if (ok && m->hasNoData[b]) {
            const double value = m->noData[b];
            for (size_t i = 0; i < count; ++i) {
                const double s = !indexes.empty() ? indexes[i] : m->wide ? samples[b * count + i] : bytes[b * count + i];
                // One matching band is enough: if 0 means no data in each band of an RGB picture,
                // the pixel 0, 120, 30 becomes transparent.
                if (s == value)
                    nodata[i] = 1;
            }
        }
    }
    if (ok && m->alpha)
        ok = GDALRasterIO(m->alpha, GF_Read, x, y, width, height, alpha.data(), width, height, GDT_Byte, 0, 0) == CE_None;
    if (!ok) {
        // The reader's own reason (a strip or row cut short), as GDAL gives it.
        m_error = LastGdalError();
        if (m_error.isEmpty())
            m_error = QStringLiteral("its pixels could not be read");
    }
    CPLPopErrorHandler();
    if (!ok)
        return {};

    // Plain grey and RGB bytes without no-data values or alpha: straight copies.
    const bool anyNoData = std::any_of(m->hasNoData.begin(), m->hasNoData.end(), [](int h) { return h != 0; });
    if (!m->wide && m->byteScale == 1 && !anyNoData && !m->alpha && m->kind != PictureKind::Palette) {
        for (int row = 0; row < height; ++row) {
            auto* out = reinterpret_cast<uint32_t*>(image.scanLine(row));
            const size_t base = static_cast<size_t>(row) * static_cast<size_t>(width);
            if (m->kind == PictureKind::Grey) {
                // Multiplying by 0x010101 copies the level into all three channels: 0x40 becomes
                // 0x404040.
                const uint8_t* g = bytes.data() + base;
                for (int col = 0; col < width; ++col)
                    out[col] = 0xFF000000u | (static_cast<uint32_t>(g[col]) * 0x010101u);
            } else {
                const uint8_t* r = bytes.data() + base;
                const uint8_t* g = r + count;
                const uint8_t* b = g + count;
                for (int col = 0; col < width; ++col)
                    out[col] = 0xFF000000u | (static_cast<uint32_t>(r[col]) << 16) | (static_cast<uint32_t>(g[col]) << 8) | b[col];
            }
        }
        return image;
    }

    // A picture whose samples are all equal gets scale 0 and comes out black, instead of dividing
    // by zero.
    const double scale = m->high > m->low ? 255.0 / (m->high - m->low) : 0.0;
    // Brings a sample to 0 .. 255. Bytes are multiplied and capped, so a stray 20 in a four-bit
    // picture gives 255, not 340. Wide samples are stretched and rounded: with low 0 and high 510
    // the scale is 0.5, 101 becomes 51, and 600 is clamped to 255.
    const auto level = [&](size_t b, size_t i) -> uint32_t {
        if (!m->wide)
            return std::min<uint32_t>(255u, static_cast<uint32_t>(bytes[b * count + i]) * static_cast<uint32_t>(m->byteScale));
        const double v = (static_cast<double>(samples[b * count + i]) - m->low) * scale;
        return static_cast<uint32_t>(std::clamp(v + 0.5, 0.0, 255.0));
    };
    for (int row = 0; row < height; ++row) {
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(row));
        const size_t base = static_cast<size_t>(row) * static_cast<size_t>(width);
        for (int col = 0; col < width; ++col) {
            const size_t i = base + static_cast<size_t>(col);
            if (!nodata.empty() && nodata[i]) {
                // The premultiplied format needs the colour to be zero too where alpha is zero.
                out[col] = 0;
                continue;
            }
            uint32_t argb = 0;
            if (m->kind == PictureKind::Palette) {
                const size_t index = indexes.empty() ? bytes[i] : indexes[i];
                argb = index < m->palette.size() ? m->palette[index] : 0xFF000000u;
            } else if (m->kind == PictureKind::Rgb) {
                argb = 0xFF000000u | (level(0, i) << 16) | (level(1, i) << 8) | level(2, i);
            } else {
                const uint32_t g = level(0, i);
                argb = 0xFF000000u | (g << 16) | (g << 8) | g;
            }
            // Palette entries were premultiplied with their own alpha in Open; grey and RGB levels
            // are multiplied here. Grey 200 with alpha 128 gives (25600 + 127) / 255 = 100, so the
            // pixel is 0x80646464.
            if (!alpha.empty() && m->kind != PictureKind::Palette) {
                const uint32_t a = alpha[i];
                const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
                argb = (a << 24) | (pre((argb >> 16) & 0xFF) << 16) | (pre((argb >> 8) & 0xFF) << 8) | pre(argb & 0xFF);
            }
            out[col] = argb;
        }
    }
    return image;
}

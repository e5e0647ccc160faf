/*
 * Splits the picture into separate red, green and blue planes plus one palette index per pixel,
 * then streams those indexes through giflib to the device. The indexes come from an exact colour
 * table when the colours fit, otherwise from giflib's quantiser. Transparent pixels are
 * overwritten with index 255 only afterwards, because both index builders work without alpha. The
 * encoder is opened last, so failures before that point write nothing.
 */
#include "canvas/GifWriter.h"

#include <QIODevice>
#include <gif_lib.h>
#include <unordered_map>
#include <vector>

namespace {

// Returning 0 for a missing device or a short write differs from the length giflib asked for, and
// giflib takes that as a write error.
int WriteToDevice(GifFileType* gif, const GifByteType* data, int length)
{
    auto* device = static_cast<QIODevice*>(gif->UserData);
    return device && device->write(reinterpret_cast<const char*>(data), length) == length ? length : 0;
}

} // namespace

bool WriteGifImage(QIODevice* device, const QImage& image)
{
    // GIF stores width and height in 16 bits, hence the limit of 65535.
    if (!device || image.isNull() || image.width() > 65535 || image.height() > 65535)
        return false;
    // ARGB32 gives 32-bit pixels with unpremultiplied colour, which the QRgb casts on the scan
    // lines below rely on.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        return false;
    const unsigned width = static_cast<unsigned>(argb.width());
    const unsigned height = static_cast<unsigned>(argb.height());
    // Widened before multiplying: 65535 x 65535 is 4294836225, more than an int holds.
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<GifByteType> red(count), green(count), blue(count), indexes(count);
    bool transparent = false;
    for (unsigned y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(static_cast<int>(y)));
        for (unsigned x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            red[i] = static_cast<GifByteType>(qRed(line[x]));
            green[i] = static_cast<GifByteType>(qGreen(line[x]));
            blue[i] = static_cast<GifByteType>(qBlue(line[x]));
            if (qAlpha(line[x]) < 128)
                transparent = true;
        }
    }
    // One palette entry is kept back for the transparent pixels.
    int colours = transparent ? 255 : 256;
    GifColorType palette[256] = {};
    // A picture of few colours keeps them exactly; quantising would move them (white to grey).
    std::unordered_map<QRgb, GifByteType> exact;
    // The loop stops once the table holds one colour more than allowed. With transparency, 255
    // colours take indexes 0 to 254; a 256th raises the size to 256, which ends the loop and
    // selects the quantiser.
    for (size_t i = 0; i < count && exact.size() <= static_cast<size_t>(colours); ++i) {
        // qRgb sets alpha to opaque, so pixels that differ only in alpha share an entry.
        const QRgb rgb = qRgb(red[i], green[i], blue[i]);
        const auto found = exact.find(rgb);
        if (found != exact.end()) {
            indexes[i] = found->second;
        } else if (exact.size() < static_cast<size_t>(colours)) {
            const auto index = static_cast<GifByteType>(exact.size());
            palette[index] = GifColorType{red[i], green[i], blue[i]};
            exact.emplace(rgb, index);
            indexes[i] = index;
        } else {
            exact.emplace(rgb, 0);   // one too many: quantise instead
        }
    }
    if (exact.size() > static_cast<size_t>(colours)
        && GifQuantizeBuffer(width, height, &colours, red.data(), green.data(), blue.data(), indexes.data(), palette)
            == GIF_ERROR)
        return false;
    if (transparent) {
        for (unsigned y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(static_cast<int>(y)));
            for (unsigned x = 0; x < width; ++x)
                if (qAlpha(line[x]) < 128)
                    indexes[static_cast<size_t>(y) * width + x] = 255;
        }
    }
    ColorMapObject* map = GifMakeMapObject(256, palette);
    if (!map)
        return false;
    int error = 0;
    GifFileType* gif = EGifOpen(device, WriteToDevice, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return false;
    }
    // The graphics control extension belongs to GIF89a, so the version is set before the screen
    // descriptor writes the header.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, map) != GIF_ERROR;
    if (ok && transparent) {
        // Graphics control: transparent colour flag, no delay, entry 255.
        const GifByteType control[4] = {0x01, 0x00, 0x00, 0xFF};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_ERROR;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr) != GIF_ERROR;
    for (unsigned y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, indexes.data() + static_cast<size_t>(y) * width, static_cast<int>(width)) != GIF_ERROR;
    // The close call stands before "&& ok" so that it runs even after an earlier failure; it also
    // releases the encoder.
    ok = EGifCloseFile(gif, &error) != GIF_ERROR && ok;
    GifFreeMapObject(map);
    return ok;
}

// Pictures written over an earlier one on a nearly full disk (a file-size limit): in every format
// the earlier picture stays byte for byte, the writer says it failed and tells the file and the
// reason; nothing is left beside it. Without the limit the picture is replaced.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <functional>

#include "canvas/Canvas.h"
#include "map/TileDownloader.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

QByteArray PictureBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList PictureFolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Noise: no format packs it below the limit.
QImage NoisePicture()
{
    QImage picture(160, 120, QImage::Format_ARGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(noise.bounded(256), noise.bounded(256), noise.bounded(256), 255));
    return picture;
}

} // namespace

TEST(PictureFiles, UnderAFileSizeLimitTheOldPictureStaysAndTheFailureIsTold)
{
    constexpr std::uint64_t kLimit = 6000;
    const QImage noise = NoisePicture();
    // Each writer: true when it says it wrote the picture, with what it tells in `told`.
    struct SPictureCase {
        const char* file;
        std::function<bool(const QString& path, QString& told)> write;
        const char* told;   // %1 is the file
    };
    const QString saved = QStringLiteral("The image file [%1] could not be written (File too large); a file that was "
                                         "there is left as it was.");
    auto save = [&](const QString& path, QString& told) { return SaveBitmapToFile(path, noise, told); };
    const SPictureCase cases[] = {
        {"echogram.png", save, "saved"},
        {"echogram.bmp", save, "saved"},
        {"echogram.jpg", save, "saved"},
        {"echogram.tif", save, "saved"},
        {"echogram.gif", save, "saved"},
        {"warped.tiff",
         [&](const QString& path, QString& told) { return SaveBitmapToFile(path, noise, told, true); },
         "saved"},
        {"tiles.png",
         [&](const QString& path, QString& told) {
             // No tile arrived: the picture is the transparent square, larger than the limit.
             bvtest::CLogCapture log;
             CTileDownloader job;
             const bool ok = job.StitchTiles(path) == 0;
             const QStringList errors = log.Texts(LOG_ERROR);
             told = errors.size() == 1 && errors[0] == job.GetFailure() ? job.GetFailure()
                                                                       : errors.join(QLatin1Char('\n'));
             return ok;
         },
         "The downloaded tiles could not be combined into the picture [%1]: File too large."},
    };
    // The earlier picture: 3,804 bytes.
    const QByteArray old = QByteArray("earlier picture ").repeated(238).left(3804);
    for (const SPictureCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QString folder = bvtest::NewTempFolder(QStringLiteral("pictures"));
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.file);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        QString told;
        bool written = true;
        {
            bvtest::CFileSizeLimit limit(kLimit);
            ASSERT_TRUE(limit.IsActive());
            written = c.write(path, told);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(PictureBytes(path).size(), old.size());
        EXPECT_EQ(PictureBytes(path), old) << "the earlier picture is byte for byte as it was";
        EXPECT_EQ(PictureFolderEntries(folder), QStringList{QLatin1String(c.file)}) << "nothing is left beside it";
        const QString expected = QString(qstrcmp(c.told, "saved") == 0 ? saved : QLatin1String(c.told)).arg(path);
        EXPECT_EQ(told, expected);

        // Without the limit the picture is replaced by one that reads back at its full size.
        told.clear();
        ASSERT_TRUE(c.write(path, told)) << qPrintable(told);
        const QImage read(path);
        EXPECT_FALSE(read.isNull());
        EXPECT_GT(PictureBytes(path).size(), static_cast<qsizetype>(kLimit));
        EXPECT_EQ(PictureFolderEntries(folder), QStringList{QLatin1String(c.file)});
    }
}

/*
 * Small independent helpers for Qt windows, tool bars and image writers. Window placement travels
 * through a Windows WINDOWPLACEMENT record in the profile: saving fills in the show state and the
 * normal rectangle, restoring checks the size of the stored bytes, sets the rectangle and then the
 * state. The others wrap a folder dialog, a resolution query and two look-ups, and the file
 * version of the encoder look-up maps an extension to a MIME type and passes it to the other.
 */
#include "foundation/ui/WindowHelpers.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QImageWriter>
#include <QToolBar>
#include <QWidget>
#include <cstring>

#include "foundation/HelperFiles.h"
#include "foundation/ui/KeepOnScreen.h"
#include "platform/Profile.h"

namespace {

const QString kPlacementEntry = QStringLiteral("WindowPlacement");

// The right and bottom edges lie just outside the rectangle, unlike QRect::right(). With x 100 and
// width 800 right is 900, and RestoreWindowPlacement gets the width back as 900 - 100 = 800.
RECT ToRect(const QRect& r)
{
    RECT rect;
    rect.left = r.x();
    rect.top = r.y();
    rect.right = r.x() + r.width();
    rect.bottom = r.y() + r.height();
    return rect;
}

} // namespace

bool SaveWindowPlacement(QWidget* window, const QString& section)
{
    if (!window || section.isEmpty())
        return false;
    WINDOWPLACEMENT placement;
    const Qt::WindowStates state = window->windowState();
    if (state & Qt::WindowMinimized)
        placement.showCmd = SW_SHOWMINIMIZED;
    else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        placement.showCmd = SW_SHOWMAXIMIZED;
    else
        placement.showCmd = SW_SHOWNORMAL;
    // A maximized or minimized top-level window stores the rectangle it returns to, not the one it
    // fills now; otherwise restoring it down later would leave it at full size.
    QRect normal = window->geometry();
    if (placement.showCmd != SW_SHOWNORMAL && window->isWindow() && window->normalGeometry().isValid())
        normal = window->normalGeometry();
    placement.rcNormalPosition = ToRect(normal);
    return WriteProfileWindowPlacement(section, kPlacementEntry, placement);
}

bool RestoreWindowPlacement(QWidget* window, const QString& section, bool useStoredSize)
{
    if (!window || section.isEmpty())
        return false;
    QByteArray data;
    // The size is checked before the bytes are copied, since memcpy reads exactly
    // sizeof(WINDOWPLACEMENT) bytes.
    if (!bvplatform::CProfile::GetBinary(section, kPlacementEntry, data)
        || data.size() != static_cast<qsizetype>(sizeof(WINDOWPLACEMENT)))
        return false;
    WINDOWPLACEMENT placement;
    std::memcpy(&placement, data.constData(), sizeof placement);
    const RECT& r = placement.rcNormalPosition;
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    // A stored rectangle that is empty or inverted gives its position only, as if the stored size
    // were not wanted.
    if (!useStoredSize || width <= 0 || height <= 0) {
        width = window->width();
        height = window->height();
    }
    // The state flags are cleared before the geometry is set, so that the rectangle becomes the
    // normal one, and the stored state is added afterwards. In the other order the rectangle would
    // be applied to a maximized or minimized window.
    window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    window->setGeometry(KeepOnScreen(QRect(r.left, r.top, width, height)));
    if (placement.showCmd == SW_SHOWMAXIMIZED)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    else if (placement.showCmd == SW_SHOWMINIMIZED)
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
    return true;
}

bool BrowseForFolder(const QString& initialFolder, QString& out, int options)
{
    QFileDialog dialog(nullptr);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(dialog.options() | QFileDialog::ShowDirsOnly | QFileDialog::Options(options));
    if (!initialFolder.isEmpty() && QDir(initialFolder).exists())
        dialog.setDirectory(initialFolder);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return false;
    out = QDir::cleanPath(chosen.front());
    return true;
}

int GetWindowDpi(QWidget* window)
{
    if (!window)
        return 96;
    const int dpi = std::max(window->logicalDpiX(), window->logicalDpiY());
    return dpi > 0 ? dpi : 96;
}

int FindToolBarButton(QToolBar* toolBar, int commandId)
{
    if (!toolBar)
        return -1;
    const QList<QAction*> actions = toolBar->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // An action without data reads as 0, so the validity test keeps it from matching command
        // 0. Separators count in the index.
        const QVariant id = actions[i]->data();
        if (id.isValid() && id.toInt() == commandId)
            return static_cast<int>(i);
    }
    return -1;
}

int GetEncoderClsid(const QString& mimeType, QByteArray& format)
{
    const QByteArray mime = mimeType.toLatin1();
    bool found = false;
    for (const QByteArray& supported : QImageWriter::supportedMimeTypes()) {
        if (supported == mime)
            found = true;
    }
    if (!found)
        return 0;
    const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(mime);
    if (formats.isEmpty())
        return 0;
    // When several format names serve the type, the last one listed is taken.
    format = formats.back();
    return 1;
}

int GetEncoderClsidForFile(const QString& path, QByteArray& format)
{
    // Cutting off the folders first keeps a point in a folder name from being taken for the
    // extension. Without a slash lastIndexOf gives -1, and the whole path is the name.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    // Three letters are compared, so "chart.TIFF" becomes "tif" and matches, while "photo.jpeg"
    // becomes "jpe" and gives 0.
    const QString extension = name.mid(dot + 1, 3).toLower();
    const char* mime = nullptr;
    if (extension == QLatin1String("png"))
        mime = "image/png";
    else if (extension == QLatin1String("gif"))
        mime = "image/gif";
    else if (extension == QLatin1String("jpg"))
        mime = "image/jpeg";
    else if (extension == QLatin1String("tif"))
        mime = "image/tiff";
    else if (extension == QLatin1String("bmp"))
        mime = "image/bmp";
    if (!mime)
        return 0;
    return GetEncoderClsid(QString::fromLatin1(mime), format);
}

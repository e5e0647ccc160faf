/*
 * Drives the window helpers through real widgets: placements kept in the profile, the folder
 * picker, the DPI and tool-bar lookups, and the choice of an image writer. The placement tests
 * save one window, read the raw record back from the profile and then apply it to a second window.
 * They share that profile, so each test uses section names of its own. The picker blocks until its
 * dialog closes, so a timer armed before the call does the clicking. The encoder test writes a
 * small picture with the format it was given and lets a reader identify the bytes.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <functional>

#include "foundation/HelperFiles.h"
#include "platform/Profile.h"
#include "support/TestSupport.h"
#include "foundation/ui/WindowHelpers.h"

namespace {

// Runs 'act' on the folder dialog once it is open.
void WhenDialogOpens(std::function<void(QFileDialog*)> act)
{
    // Has to be armed before the call that opens the dialog, because that call returns only after
    // the dialog has closed. The timer fires inside the dialog's own event loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // The cast gives null while no modal window is up, or when it is not a file dialog; the
        // next tick, 10 ms later, looks again.
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // Stopped before 'act', so a further tick cannot run it twice.
            timer->stop();
            // The timer is still emitting its signal here, so it is deleted later from the event
            // loop and not on the spot.
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

} // namespace

TEST(WindowPlacement, SavedAndRestoredWithOrWithoutSize)
{
    QWidget window;
    window.setGeometry(100, 120, 300, 200);
    ASSERT_TRUE(SaveWindowPlacement(&window, QStringLiteral("Distance")));
    WINDOWPLACEMENT stored;
    ASSERT_TRUE(GetProfileWindowPlacement(QStringLiteral("Distance"), QStringLiteral("WindowPlacement"), stored));
    // The size of the Win32 record: three 32-bit fields (12), two points (16) and a rectangle
    // (16).
    EXPECT_EQ(stored.length, 44u);
    EXPECT_EQ(stored.showCmd, SW_SHOWNORMAL);
    EXPECT_EQ(stored.rcNormalPosition.left, 100);
    EXPECT_EQ(stored.rcNormalPosition.top, 120);
    // Right and bottom are exclusive, 100 + 300 and 120 + 200; QRect::right() would give 399.
    EXPECT_EQ(stored.rcNormalPosition.right, 400);
    EXPECT_EQ(stored.rcNormalPosition.bottom, 320);

    QWidget other;
    // Differs from the stored placement in position and in size, so each restore shows which of
    // the two it applied.
    other.setGeometry(10, 10, 500, 400);
    ASSERT_TRUE(RestoreWindowPlacement(&other, QStringLiteral("Distance"), false));
    EXPECT_EQ(other.geometry(), QRect(100, 120, 500, 400));   // stored position, own size
    ASSERT_TRUE(RestoreWindowPlacement(&other, QStringLiteral("Distance"), true));
    EXPECT_EQ(other.geometry(), QRect(100, 120, 300, 200));

    // Nothing stored, or a record of another size: the window stays as it is.
    other.setGeometry(5, 6, 70, 80);
    EXPECT_FALSE(RestoreWindowPlacement(&other, QStringLiteral("Nowhere"), true));
    // One byte short of the 44 a full record has, so its length alone rules it out.
    bvplatform::CProfile::WriteBinary(QStringLiteral("Broken"), QStringLiteral("WindowPlacement"), QByteArray(43, '\x05'));
    EXPECT_FALSE(RestoreWindowPlacement(&other, QStringLiteral("Broken"), true));
    EXPECT_EQ(other.geometry(), QRect(5, 6, 70, 80));

    EXPECT_FALSE(SaveWindowPlacement(nullptr, QStringLiteral("Distance")));
    EXPECT_FALSE(SaveWindowPlacement(&window, QString()));
    EXPECT_FALSE(RestoreWindowPlacement(nullptr, QStringLiteral("Distance"), true));
}

TEST(WindowPlacement, MaximisedStateTravels)
{
    QWidget window;
    window.setGeometry(50, 60, 320, 240);
    // Neither window of this test is shown; the state is carried by the widget's flags alone.
    window.setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(SaveWindowPlacement(&window, QStringLiteral("EchoSounder")));
    WINDOWPLACEMENT stored;
    ASSERT_TRUE(GetProfileWindowPlacement(QStringLiteral("EchoSounder"), QStringLiteral("WindowPlacement"), stored));
    EXPECT_EQ(stored.showCmd, SW_SHOWMAXIMIZED);

    QWidget other;
    ASSERT_TRUE(RestoreWindowPlacement(&other, QStringLiteral("EchoSounder"), true));
    EXPECT_TRUE(other.windowState() & Qt::WindowMaximized);
}

TEST(FolderPicker, ChosenFolderOrCancel)
{
    const QString start = bvtest::NewTempFolder(QStringLiteral("start"));
    const QString target = bvtest::NewTempFolder(QStringLiteral("target"));
    QString seenStart;
    WhenDialogOpens([&](QFileDialog* dialog) {
        // Captured by reference, which holds because the dialog closes before BrowseForFolder
        // returns.
        seenStart = dialog->directory().absolutePath();
        dialog->setDirectory(target);
        dialog->selectFile(target);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QString out = QStringLiteral("unchanged");
    EXPECT_TRUE(BrowseForFolder(start, out, QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(seenStart, start);
    EXPECT_EQ(out, target);

    WhenDialogOpens([](QFileDialog* dialog) { dialog->reject(); });
    // Set again so that a cancelled dialog writing to it would show.
    out = QStringLiteral("unchanged");
    EXPECT_FALSE(BrowseForFolder(start, out, QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(out, QStringLiteral("unchanged"));
}

TEST(WindowLookups, DpiAndToolbarButtons)
{
    // Without a window the answer is the standard 96 dots per inch.
    EXPECT_EQ(GetWindowDpi(nullptr), 96);
    QWidget window;
    EXPECT_GT(GetWindowDpi(&window), 0);

    // The index counts separators too: Projection is 0, the separator 1, Properties 2. "Again"
    // carries the same command at 3, and the first match wins.
    QToolBar toolBar;
    toolBar.addAction(QStringLiteral("Projection"))->setData(33767);
    toolBar.addSeparator();
    toolBar.addAction(QStringLiteral("Properties"))->setData(32858);
    toolBar.addAction(QStringLiteral("Again"))->setData(32858);
    toolBar.addAction(QStringLiteral("No command"));
    EXPECT_EQ(FindToolBarButton(&toolBar, 33767), 0);
    EXPECT_EQ(FindToolBarButton(&toolBar, 32858), 2);
    EXPECT_EQ(FindToolBarButton(&toolBar, 33166), -1);
    EXPECT_EQ(FindToolBarButton(&toolBar, 0), -1);   // an action without a command is not command 0
    EXPECT_EQ(FindToolBarButton(nullptr, 33767), -1);
}

TEST(WindowLookups, ImageEncoders)
{
    QByteArray format;
    EXPECT_EQ(GetEncoderClsid(QStringLiteral("image/png"), format), 1);
    EXPECT_EQ(GetEncoderClsid(QStringLiteral("image/PNG"), format), 0);   // exact, with case
    EXPECT_EQ(GetEncoderClsid(QStringLiteral("image/x-none"), format), 0);

    // Which writers exist depends on the installed image plug-ins (GIF and TIFF are optional).
    const auto have = [](const char* mime) { return QImageWriter::supportedMimeTypes().contains(mime) ? 1 : 0; };
    const struct {
        const char* path;
        int expected;
    } files[] = {{"/maps/chart.png", 1},
                 {"/maps/chart.PNG", 1},
                 {"/maps/chart.jpg", have("image/jpeg")},
                 {"/maps/chart.jpeg", 0},   // only "jpg" is recognised
                 {"/maps/chart.gif", have("image/gif")},
                 {"/maps/chart.bmp", have("image/bmp")},
                 {"/maps/chart.tiff", have("image/tiff")},
                 {"/maps/chart.tif", have("image/tiff")},
                 {"/maps/chart.svg", 0},
                 {"/maps/chart", 0}};
    for (const auto& f : files) {
        // Cleared so that a format left by the previous path cannot pass for this one's.
        format.clear();
        ASSERT_EQ(GetEncoderClsidForFile(QString::fromLatin1(f.path), format), f.expected) << f.path;
        if (!f.expected)
            continue;
        // The format found writes a picture that a reader recognises as that type.
        QImage picture(8, 8, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels.
        picture.fill(Qt::red);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        ASSERT_TRUE(writer.write(picture)) << f.path << " " << format.constData();
        // Closed and opened again so that the reader starts at the first byte.
        buffer.close();
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // At most three letters after the last dot, in lower case: "tiff" becomes "tif" and "PNG"
        // becomes "png".
        const QByteArray extension = QByteArray(f.path).mid(QByteArray(f.path).lastIndexOf('.') + 1, 3).toLower();
        const QByteArray detected = reader.format();
        // Two letters are compared because reader names differ in length from the extension: "tif"
        // is read as "tiff", and both begin with "ti".
        EXPECT_TRUE(detected.startsWith(extension.left(2)) || (extension == "jpg" && detected == "jpeg"))
            << f.path << " read as " << detected.constData();
    }
}

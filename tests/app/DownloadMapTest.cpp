// Map > Download Map on the real main window with the tile server out of reach: its address is a
// loopback port nothing listens on, so every request is refused at once and nothing leaves the
// machine. The download that ends without a map says why in a warning box over the dialog; no
// file is written and no layer added, and the dialog is back as it was for another try.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "map/ui/DialogDownload.h"
#include "platform/Profile.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

// A loopback port with nothing listening on it: taken from the system, then let go.
quint16 RefusingPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

TEST(DownloadMapInMainWindow, NoTileComingIsToldInAWarningBox)
{
    const quint16 port = RefusingPort();
    ASSERT_NE(port, 0);
    const QString section = QStringLiteral("Preferences\\Download");
    bvplatform::CProfile::DeleteSection(section);
    const QString server = QStringLiteral("http://127.0.0.1:%1").arg(port);
    bvplatform::CProfile::WriteString(section, QStringLiteral("ServerOpenStreetMap"), server);
    bvplatform::CProfile::WriteInt(section, QStringLiteral("Provider"), 1);

    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("download"), QStringLiteral("Maps.bvp"), &project));
    const QString output = project + QStringLiteral("/Maps/background.png");
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame));
        CLayers* layers = MapContext().layers;
        ASSERT_NE(layers, nullptr);
        QAction* command = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Download Map..."));
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());

        struct SBox {
            int shown = 0;
            QString title, text, detail, name;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            bool progressHidden = false;
        } box;
        bvtest::RunDialog([&] { command->trigger(); return 1; }, [&](QDialog* d) {
            auto* dialog = dynamic_cast<CDialogDownload*>(d);
            ASSERT_NE(dialog, nullptr);
            FileChooserOverride() = [&](SFileRequest&) { return QStringList{output}; };
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1097")), Qt::LeftButton);
            FileChooserOverride() = FileChooserFunction();
            ASSERT_EQ(dialog->OutputEdit()->text(), output);

            // The box comes while the dialog's OK is still being handled: it is read, pictured over
            // the dialog and closed with its OK.
            QTimer watch;
            watch.setInterval(20);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!message || !message->isVisible())
                    return;
                watch.stop();
                ++box.shown;
                box.title = message->windowTitle();
                box.text = message->text();
                box.detail = message->informativeText();
                box.name = message->objectName();
                box.icon = message->icon();
                box.progressHidden = !dialog->Progress()->isVisible();
                QImage picture = dialog->grab().toImage();
                {
                    QPainter painter(&picture);
                    const QImage over = message->grab().toImage();
                    painter.drawImage(QPoint((picture.width() - over.width()) / 2, (picture.height() - over.height()) / 2), over);
                    painter.setPen(Qt::darkGray);
                    painter.drawRect(QRect(QPoint((picture.width() - over.width()) / 2, (picture.height() - over.height()) / 2),
                                           over.size()).adjusted(-1, -1, 0, 0));
                }
                bvtest::SaveScreen(picture, QStringLiteral("download_map_no_tiles"));
                QTest::mouseClick(message->button(QMessageBox::Ok), Qt::LeftButton);
            });
            watch.start();
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            watch.stop();
            // Back as it was: still open, OK and Cancel usable again.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(dialog->OkButton()->isEnabled());
            EXPECT_TRUE(dialog->CancelButton()->isEnabled());
            EXPECT_FALSE(dialog->Progress()->isVisible());
            EXPECT_EQ(dialog->failedTiles, 121);
            QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
        }, 60000);

        EXPECT_EQ(box.shown, 1);
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.name, QStringLiteral("download-failed"));
        EXPECT_EQ(box.title, QStringLiteral("Tervaloquine Bathovista - Download Background Map"));
        EXPECT_EQ(box.text, QStringLiteral("None of the 121 map tiles could be downloaded; no map is made."));
        // The first refusal tells what kind of failure it is.
        EXPECT_TRUE(box.detail.startsWith(QStringLiteral("The first tile that failed: ") + server + QStringLiteral("/15/")))
            << qPrintable(box.detail);
        EXPECT_TRUE(box.detail.contains(QStringLiteral("Connection refused"))) << qPrintable(box.detail);
        EXPECT_TRUE(box.progressHidden);
        EXPECT_FALSE(QFileInfo::exists(output));
        EXPECT_EQ(layers->GetCount(), 0);
    }
    bvplatform::CProfile::DeleteSection(section);
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

// Map > Download Map on the real main window with the tile server out of reach: its address is a
// loopback port nothing listens on (every request is refused at once), or a name under the
// reserved ".invalid" domain that no resolver finds, so nothing leaves the machine. The download
// stops at the first tile and says why in a warning box over the dialog; no file is written and
// no layer added, and the dialog is back as it was for another try.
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
#include <iterator>
#include <vector>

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
#include "support/LogCapture.h"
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

// Takes the proxy settings out of the environment for its lifetime: a request for a name that
// cannot resolve would otherwise be handed to a proxy on the network.
class CNoProxy {
public:
    CNoProxy()
    {
        for (const char* name : kNames) {
            m_saved.push_back(qgetenv(name));
            m_set.push_back(qEnvironmentVariableIsSet(name));
            qunsetenv(name);
        }
    }
    ~CNoProxy()
    {
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            if (m_set[i])
                qputenv(kNames[i], m_saved[i]);
    }

private:
    static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
    std::vector<QByteArray> m_saved;
    std::vector<bool> m_set;
};

} // namespace

TEST(DownloadMapInMainWindow, UnreachableServerStopsAtTheFirstTileWithAWarningBox)
{
    const CNoProxy noProxy;
    const quint16 port = RefusingPort();
    ASSERT_NE(port, 0);
    const struct {
        QString server;
        const char* reason;   // in the first failure
        const char* screen;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:%1").arg(port), "Connection refused", "download_map_no_tiles"},
        {QStringLiteral("http://tiles.bathovista.invalid"), "Host tiles.bathovista.invalid not found", nullptr},
    };
    const QString section = QStringLiteral("Preferences\\Download");
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
    app.shellSlots.clearProject = [&objects]() { objects.Clear(); };
    QString project;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("download"), QStringLiteral("Maps.bvp"), &project));
    const QString output = project + QStringLiteral("/Maps/background.png");
    std::unique_ptr<CMainFrame> frame;
    ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame));
    CLayers* layers = MapContext().layers;
    ASSERT_NE(layers, nullptr);
    QAction* command = apptest::MenuAction(frame->menuBar(), QStringLiteral("Map"), QStringLiteral("Download Map..."));
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.server));
        const QString server = c.server;
        bvplatform::CProfile::DeleteSection(section);
        bvplatform::CProfile::WriteString(section, QStringLiteral("ServerOpenStreetMap"), server);
        bvplatform::CProfile::WriteInt(section, QStringLiteral("Provider"), 1);

        struct SBox {
            int shown = 0;
            QString title, text, detail, name;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            bool progressHidden = false;
        } box;
        bvtest::CLogCapture log;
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
                if (c.screen) {
                    QImage picture = dialog->grab().toImage();
                    {
                        QPainter painter(&picture);
                        const QImage over = message->grab().toImage();
                        painter.drawImage(QPoint((picture.width() - over.width()) / 2, (picture.height() - over.height()) / 2), over);
                        painter.setPen(Qt::darkGray);
                        painter.drawRect(QRect(QPoint((picture.width() - over.width()) / 2, (picture.height() - over.height()) / 2),
                                               over.size()).adjusted(-1, -1, 0, 0));
                    }
                    bvtest::SaveScreen(picture, QString::fromLatin1(c.screen));
                }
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
            EXPECT_EQ(dialog->failedTiles, 1);
            QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
        }, 60000);

        // One request, for the first tile: none of the other 120 tiles and no second try.
        const QStringList requests = log.Texts(LOG_INFO, QStringLiteral("Downloads")).filter(QStringLiteral("Starting download of: "));
        ASSERT_EQ(requests.size(), 1) << qPrintable(requests.mid(0, 4).join(QLatin1Char('\n')));
        EXPECT_TRUE(requests[0].startsWith(QStringLiteral("Starting download of: [") + server + QStringLiteral("/15/")))
            << qPrintable(requests[0]);
        const QString text = QStringLiteral("The map server %1 cannot be reached; the download was stopped at the first tile "
                                            "and no map is made. Nothing was written to [%2].")
                                 .arg(server, output);
        EXPECT_EQ(box.shown, 1);
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.name, QStringLiteral("download-failed"));
        EXPECT_EQ(box.title, QStringLiteral("Tervaloquine Bathovista - Download Background Map"));
        EXPECT_EQ(box.text, text);
        // The refusal tells what kind of failure it is.
        const QString url = requests[0].mid(QStringLiteral("Starting download of: [").size()).chopped(2);
        EXPECT_EQ(box.detail, QStringLiteral("The first tile that failed: %1. ").arg(url) + QLatin1String(c.reason))
            << qPrintable(box.detail);
        EXPECT_TRUE(box.progressHidden);
        // The general log has what the box says.
        EXPECT_EQ(log.Texts(LOG_ERROR, QStringLiteral("General")),
                  QStringList{QStringLiteral("[Download] ") + text + QStringLiteral(" ") + box.detail});
        EXPECT_FALSE(QFileInfo::exists(output));
        EXPECT_EQ(layers->GetCount(), 0);
    }
    frame.reset();
    bvplatform::CProfile::DeleteSection(section);
    CWiring::UnplugAll(app, objects);
    app.shellSlots.clearProject = nullptr;
}

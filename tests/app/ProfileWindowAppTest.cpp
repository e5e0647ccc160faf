// The sounding echogram window as the executable plugs it in: a sounding set made from a
// recording with a BIN file of echo samples is opened from the project explorer's context menu;
// the window shows the set's depths above the pings of the recording and closes with Done.
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "echogram/EchoBin.h"
#include "echogram/ui/DialogProfile.h"
#include "echogram/ui/EchoGram.h"
#include "foundation/HelperFiles.h"
#include "project/Soundings.h"
#include "shell/explorer/ViewProject.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

// One channel 1 ping: 20 m range, 100 samples, strong from 8 m down.
QByteArray ProfileAppPing(quint32 timeOfDay)
{
    // The 58 zero bytes are the ping's header. The text put over the first eight is itself eight
    // characters long, so the size and the offsets written below stay as they are.
    QByteArray h(58, '\0');
    h.replace(0, 8, "#HM8,1,M");
    // The time goes in high byte first: 36000000 is stored in bytes 14 to 17 as 02 25 51 00.
    for (int i = 0; i < 4; ++i)
        h[14 + i] = char(timeOfDay >> (24 - 8 * i));
    h[37] = 20;
    // This matches the number of samples appended below; change both together.
    h[51] = 100;
    h[53] = 2;
    QByteArray payload = h;
    for (int i = 0; i < 100; ++i) {
        // 100 samples over 20 m are 0.2 m apart, so sample 40 is where the strong echo starts, at
        // 8 m. Each value is written high byte first, 300 as 01 2C.
        const quint16 v = i < 40 ? 300 : 50000;
        payload.append(char(v >> 8));
        payload.append(char(v));
    }
    QByteArray prefix(26, '\0');
    prefix[0] = 1;
    // The length counts header and samples but not the prefix: 58 + 2 * 100 = 258. Unlike the
    // ping's own fields, it is copied in the machine's byte order.
    const quint32 length = static_cast<quint32>(payload.size());
    std::memcpy(prefix.data() + 22, &length, 4);
    return prefix + payload;
}

} // namespace

// Recording, pings and sounding set all span the same ten seconds from t0, which is what lets the
// checks below compare the two plots by time.
TEST(ProfileWindowApp, ExplorerShowsTheSoundingOverItsRecording)
{
    CSurveyApp app;
    CProjectObjects objects(&app);
    CWiring::PlugAll(app, objects);
    app.InitCollections();
    const QString folder = bvtest::NewTempFolder(QStringLiteral("profileapp"));
    ASSERT_TRUE(CreateProjectFolders(folder));
    ASSERT_TRUE(app.OpenProject(folder + QStringLiteral("/Profile.prj")));
    const double t0 = 1700000000.0;
    {
        // The inner block ends the frame's life before the windows are unplugged.
        auto frame = std::make_unique<CMainFrame>(&app);
        frame->resize(1200, 800);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));

        // A recording of ten seconds with a ping every 0.2 s, and its sounding set.
        CRawDataFile* recording = app.rawDataFiles->NewFile();
        ASSERT_NE(recording, nullptr);
        for (int i = 0; i <= 10; ++i) {
            auto* d = new CRawDataDepth;
            d->time = t0 + i;
            d->flags = 3;
            d->depthHi = 8.0;
            d->depthLo = 8.4;
            recording->AddRecord(d);
        }
        ASSERT_EQ(recording->Save(), 0);
        {
            // The block closes the file, so that all pings are on disk before the window is
            // opened.
            QFile bin(BinPathOfRawFile(recording->path));
            ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
            // 51 pings 200 ms apart run from 36000000 to 36010000, ten seconds like the records.
            for (int k = 0; k <= 50; ++k)
                bin.write(ProfileAppPing(36000000 + 200 * k));
        }
        CSounding* set = app.soundings->AddNew(folder + QStringLiteral("/Soundings/"));
        ASSERT_NE(set, nullptr);
        // This name is the only tie the test makes between the set and its recording; the window
        // is expected to find the recording from it.
        set->source = recording->name;
        for (int i = 0; i <= 10; ++i) {
            auto* r = new CSoundingRecord;
            r->time = t0 + i;
            // Depths run from 7.5 to 8.5 m, apart from the recording's constant 8.0. Only the one
            // depth is set, and the window's second series is expected to be empty.
            r->depthHi = 7.5 + 0.1 * i;
            set->AddRecord(r);
        }

        QDockWidget* pane = frame->Pane(157);
        ASSERT_NE(pane, nullptr);
        auto* explorer = dynamic_cast<CViewProject*>(pane->widget());
        ASSERT_NE(explorer, nullptr);
        // The set was added after the frame was shown, so the tree is filled again before its
        // nodes are counted.
        explorer->FillTree();
        QTreeWidgetItem* group = explorer->GroupNode(CViewProject::kSoundings);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->childCount(), 1);
        explorer->Tree()->setCurrentItem(group->child(0));
        // Declared after the frame, the menu is destroyed before it.
        std::unique_ptr<QMenu> menu(explorer->CreateContextMenu(explorer->Tree()->currentItem()));
        ASSERT_NE(menu, nullptr);
        QAction* show = nullptr;
        // The command is found by its id, so a changed caption fails the text check below and not
        // the search.
        for (QAction* a : menu->actions())
            if (a->data().toInt() == ID_EXPLORER_SHOW_ECHOGRAM)
                show = a;
        ASSERT_NE(show, nullptr);
        EXPECT_EQ(show->text(), QStringLiteral("&Show Echogram..."));

        // A failed ASSERT in the second lambda leaves only that lambda; the test itself goes on
        // after it.
        bvtest::RunDialog([&] { show->trigger(); return 0; }, [&](QDialog* dialog) {
            auto* d = qobject_cast<CDialogProfile*>(dialog);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Sounding Echogram Window"));
            EXPECT_EQ(d->Sounding(), set);
            EXPECT_EQ(d->RawDataFile(), recording);
            EXPECT_EQ(d->Profile()->SeriesA().size(), 11u);
            EXPECT_TRUE(d->Profile()->SeriesB().empty());
            EXPECT_EQ(d->WaterColumn()->Columns().size(), 51u);
            // The pings' clock starts at 10:00:00 while t0 is 22:13:20 UTC, so the axis has to
            // follow the recording's times.
            EXPECT_DOUBLE_EQ(d->WaterColumn()->xMin, t0);
            EXPECT_DOUBLE_EQ(d->WaterColumn()->xMax, t0 + 10.0);
            // The profile's point at t0+5 s lies above the ping of that time.
            const QPointF above = d->Profile()->WorldToScreen(t0 + 5.0, 8.0);
            const QRectF plot = d->Profile()->PlotRect();
            EXPECT_NEAR(above.x(), plot.left() + 0.5 * plot.width(), 0.5);
            const QRectF below = d->WaterColumn()->PlotRect();
            EXPECT_NEAR(d->WaterColumn()->WorldToScreen(t0 + 5.0, 14.0).x(), below.left() + 0.5 * below.width(), 0.5);
            // Opened on the whole sounding: nothing to zoom out to.
            EXPECT_EQ(d->Profile()->zoomLevel, 0);
            EXPECT_FALSE(d->Action(CDialogProfile::kZoomOut)->isEnabled());
            EXPECT_FALSE(d->Action(CDialogProfile::kHead)->isEnabled());
            bvtest::SaveScreen(dialog, QStringLiteral("sounding_echogram_window_app"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("done")), Qt::LeftButton);
        });
    }
    // Destroying the frame must also have cleared the application's pointer to it.
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    CWiring::UnplugAll(app, objects);
}

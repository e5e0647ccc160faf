// The echogram digitiser as the executable plugs it in: a recording made with the Simulator gets a
// BIN file of echo samples beside it, is opened from the project explorer's context menu, edited
// with the mouse and the toolbar (bottom picking, a line through clicked points, remove all, undo
// and redo) and saved; the edited copy under "Modified" holds the new depths, the recording is
// untouched, and the next opening of the digitiser shows the edited copy.
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "AppSetUp.h"
#include "SimulatorSetUp.h"

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "echogram/EchoBin.h"
#include "echogram/ui/DialogDigitizer.h"
#include "echogram/ui/EchoGram.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperFiles.h"
#include "map/ui/SurveyView.h"
#include "platform/Profile.h"
#include "shell/ShellTestHelpers.h"
#include "shell/explorer/ViewProject.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/GuiSupport.h"

using shelltest::PumpUntil;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One BIN record of channel 1: 0.5 m draft, 20 m range, 200 samples, the bottom at 8 m below
// the transducer (sample 80).
QByteArray EchoRecord(quint32 timeOfDay)
{
    QByteArray h(58, '\0');
    auto be16 = [&h](int at, quint16 v) { h[at] = char(v >> 8); h[at + 1] = char(v); };
    h.replace(0, 8, "#HM8,1,M");
    for (int i = 0; i < 4; ++i)
        h[14 + i] = char(timeOfDay >> (24 - 8 * i));
    be16(22, 50);
    be16(36, 20);
    be16(50, 200);
    be16(52, 2);
    QByteArray payload = h;
    for (int i = 0; i < 200; ++i) {
        const quint16 v = i < 80 ? quint16(300 + (i * 37) % 400) : quint16(60000 - (i - 80) * 300);
        payload.append(char(v >> 8));
        payload.append(char(v));
    }
    QByteArray prefix(26, '\0');
    prefix[0] = 1;
    prefix[2] = 3;
    const quint32 length = static_cast<quint32>(payload.size());
    std::memcpy(prefix.data() + 22, &length, 4);
    return prefix + payload;
}

struct HiDepth {
    double time;
    double hi;
    WORD flags;
};

std::vector<HiDepth> DepthRecords(CRawDataFile& file)
{
    std::vector<HiDepth> out;
    for (CRawData* r = file.GetFirstRecord(); r; r = file.GetNextRecord())
        if (r->type == RAWDATA_DEPTH && (r->flags & 0x3))
            out.push_back({r->time, static_cast<CRawDataDepth*>(r)->depthHi, r->flags});
    return out;
}

void ClickTool(CDialogDigitizer* d, int id)
{
    QToolBar* bar = d->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    QWidget* button = bar->widgetForAction(d->Action(id));
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// A left click on the echogram at a time and depth, after the pointer moved there.
void ClickAt(CEchoGram* echo, double time, double depth)
{
    const QPoint at = echo->WorldToScreen(time, depth).toPoint();
    QWindow* window = echo->window()->windowHandle();
    QTest::mouseMove(window, echo->mapTo(echo->window(), at + QPoint(3, 0)));
    QTest::mouseMove(window, echo->mapTo(echo->window(), at));
    QTest::mouseClick(echo, Qt::LeftButton, {}, at);
}

} // namespace

TEST(DigitizerWindow, SimulatorRecordingEditedOnItsEchogramAndSavedAsTheModifiedCopy)
{
    apptest::WriteSimulatorPreferences();
    CSurveyApp app;
    CProjectObjects objects(&app);
    ASSERT_NO_FATAL_FAILURE(apptest::PlugInWithSimulator(app, objects));
    ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("digitizer"), QStringLiteral("Digitize.prj")));
    {
        std::unique_ptr<CMainFrame> frame;
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(1200, 800)));
        ASSERT_NO_FATAL_FAILURE(apptest::StartSimulator(app));

        // Record until the Simulator has given depths over several seconds.
        frame->OnToggleRecording();
        ASSERT_TRUE(app.options->recording);
        CRawDataFile* recording = frame->GetActiveRawDataFile();
        ASSERT_NE(recording, nullptr);
        auto span = [&] {
            const auto depths = DepthRecords(*recording);
            return depths.size() < 2 ? 0.0 : depths.back().time - depths.front().time;
        };
        ASSERT_TRUE(PumpUntil([&] { return span() >= 4.0; }, 60000)) << span();
        frame->OnToggleRecording();
        ASSERT_FALSE(app.options->recording);
        app.StopPlugins();
        const QString rawPath = recording->path;
        ASSERT_TRUE(QFile::exists(rawPath)) << qPrintable(rawPath);
        const QByteArray recorded = ReadAll(rawPath);

        // The echo samples of the recording: a ping every 0.2 s from its first depth on.
        CRawDataFile copy;
        ASSERT_EQ(copy.Load(&rawPath), 0);
        const auto recordedDepths = DepthRecords(copy);
        ASSERT_GE(recordedDepths.size(), 4u);
        const double t0 = recordedDepths.front().time;
        const double t9 = recordedDepths.back().time;
        const QString binPath = BinPathOfRawFile(rawPath);
        {
            QFile bin(binPath);
            ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
            for (int k = 0; t0 + 0.2 * k <= t9; ++k)
                bin.write(EchoRecord(36000000 + 200 * k));
        }
        const QByteArray echoes = ReadAll(binPath);

        // The explorer's context menu of the recording opens the digitiser.
        QDockWidget* pane = frame->Pane(157);
        ASSERT_NE(pane, nullptr);
        auto* explorer = dynamic_cast<CViewProject*>(pane->widget());
        ASSERT_NE(explorer, nullptr);
        explorer->FillTree();
        QTreeWidgetItem* group = explorer->GroupNode(CViewProject::kRawData);
        ASSERT_NE(group, nullptr);
        ASSERT_GE(group->childCount(), 1);
        explorer->Tree()->setCurrentItem(group->child(group->childCount() - 1));
        std::unique_ptr<QMenu> menu(explorer->CreateContextMenu(explorer->Tree()->currentItem()));
        ASSERT_NE(menu, nullptr);
        QAction* digitize = nullptr;
        for (QAction* a : menu->actions())
            if (a->data().toInt() == ID_EXPLORER_DIGITIZE)
                digitize = a;
        ASSERT_NE(digitize, nullptr) << "no Digitize Echogram item beside a BIN file";
        EXPECT_EQ(digitize->text(), QStringLiteral("&Digitize Echogram..."));

        // The clicks aim at t0 + 1 s, 6 m and t0 + 3 s, 7 m; the line runs between the points
        // the clicks gave.
        double a = t0 + 1.0, b = t0 + 3.0;
        bvtest::RunDialog([&] { digitize->trigger(); return 0; }, [&](QDialog* dialog) {
            auto* d = qobject_cast<CDialogDigitizer*>(dialog);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Echogram Digitizer"));
            EXPECT_EQ(d->Channel(), 1);
            EXPECT_EQ(d->ReadOutText(CDialogDigitizer::kChannelName), QStringLiteral("Hi Frequency"));
            CEchoGram* echo = d->EchoGram();
            ASSERT_TRUE(echo->HasData());
            EXPECT_FALSE(d->Action(CDialogDigitizer::kApply)->isEnabled());
            EXPECT_FALSE(d->Action(CDialogDigitizer::kUndo)->isEnabled());

            // Bottom picking finds the echo's bottom, 0.5 m draft + 8 m, and can be undone.
            d->chooseDetection = [](CBottomDetectionSettings& s) {
                s.bottomSearchMin = 1.0f;
                s.bottomSearchMax = 15.0f;
                s.bottomSmoothing = 0;
                return true;
            };
            ClickTool(d, CDialogDigitizer::kDetect);
            auto picked = DepthRecords(d->File());
            int hi = 0;
            for (const HiDepth& r : picked)
                if (r.flags & 0x2) {
                    ++hi;
                    EXPECT_NEAR(r.hi, 8.5, 1e-6);
                }
            EXPECT_GE(hi, 20);
            ASSERT_TRUE(d->Action(CDialogDigitizer::kUndo)->isEnabled());
            d->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            QTest::keyClick(d, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(DepthRecords(d->File()).size(), recordedDepths.size());

            // A bottom line through two clicked points.
            ClickTool(d, CDialogDigitizer::kAddPoints);
            EXPECT_EQ(d->Mode(), 1);
            ClickAt(echo, a, 6.0);
            ClickAt(echo, b, 7.0);
            ASSERT_EQ(d->Points().size(), 2u);
            // The pointer over the echogram puts the map marker on the track; leaving removes it.
            CSurveyView* map = CSurveyView::GetMapView();
            ASSERT_NE(map, nullptr);
            EXPECT_TRUE(map->HasMarker());
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(echo, &leave);
            EXPECT_FALSE(map->HasMarker());
            EXPECT_NEAR(d->Points()[0].first, a, 0.1);
            EXPECT_NEAR(d->Points()[0].second, 6.0, 0.1);
            EXPECT_NEAR(d->Points()[1].first, b, 0.1);
            EXPECT_NEAR(d->Points()[1].second, 7.0, 0.1);
            const double da = d->Points()[0].second, db = d->Points()[1].second;
            a = d->Points()[0].first;
            b = d->Points()[1].first;
            ClickTool(d, CDialogDigitizer::kApply);
            EXPECT_EQ(d->Mode(), 0);
            int onLine = 0;
            double first = 0, last = 0;
            for (const HiDepth& r : DepthRecords(d->File())) {
                if (r.time < a || r.time > b)
                    continue;
                if ((r.flags & 0x2) && r.hi < 8.0) {
                    if (!onLine)
                        first = r.hi;
                    last = r.hi;
                    ++onLine;
                } else {
                    EXPECT_FALSE(r.flags & 0x2) << "a recorded high-frequency depth inside the line";
                }
            }
            EXPECT_GE(onLine, 19);
            EXPECT_LE(onLine, 22);
            EXPECT_NEAR(first, da, 1e-9);
            EXPECT_NEAR(last, da + (db - da) * 0.1 * (onLine - 1) / (b - a), 1e-6);
            bvtest::SaveScreen(d, QStringLiteral("digitizer_bottom_line"));
            // The line on the picture: a pixel of the drawn depth colour near the middle point.
            const QImage picture = echo->Picture();
            const QPointF mid = echo->WorldToScreen((a + b) / 2, 6.5);
            bool drawn = false;
            for (int dy = -3; dy <= 3 && !drawn; ++dy) {
                const QColor c = picture.pixelColor(int(mid.x()), int(mid.y()) + dy);
                drawn = c != picture.pixelColor(int(mid.x()), int(mid.y()) + 40);
            }
            EXPECT_TRUE(drawn);

            // Remove all, answered Yes, then undo and redo with the keys.
            const auto beforeRemove = DepthRecords(d->File()).size();
            d->ask = [](const QString& q) {
                EXPECT_EQ(q, QStringLiteral(
                    "All you sure you want do remove all digitized depth data for the selected frequency ?"));
                return true;
            };
            ClickTool(d, CDialogDigitizer::kRemoveAll);
            for (const HiDepth& r : DepthRecords(d->File()))
                EXPECT_FALSE(r.flags & 0x2);
            QTest::keyClick(d, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(DepthRecords(d->File()).size(), beforeRemove);
            QTest::keyClick(d, Qt::Key_Y, Qt::ControlModifier);
            for (const HiDepth& r : DepthRecords(d->File()))
                EXPECT_FALSE(r.flags & 0x2);
            QTest::keyClick(d, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(DepthRecords(d->File()).size(), beforeRemove);

            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
        });

        // The edited copy holds the line; the recording and its echoes are untouched.
        const QString modified = CRawDataFile::SiblingPathOf(rawPath, QStringLiteral("RawData"), QStringLiteral("Modified"));
        ASSERT_TRUE(QFile::exists(modified)) << qPrintable(modified);
        EXPECT_EQ(ReadAll(rawPath), recorded);
        EXPECT_EQ(ReadAll(binPath), echoes);
        CRawDataFile edited;
        ASSERT_EQ(edited.Load(&modified), 0);
        int line = 0;
        for (const HiDepth& r : DepthRecords(edited))
            if (r.time >= a && r.time <= b && (r.flags & 0x2)) {
                EXPECT_LT(r.hi, 7.2);
                EXPECT_GT(r.hi, 5.8);
                ++line;
            }
        EXPECT_GE(line, 19);

        // Opened again, the digitiser shows the edited copy.
        bvtest::RunDialog([&] { digitize->trigger(); return 0; }, [&](QDialog* dialog) {
            auto* d = qobject_cast<CDialogDigitizer*>(dialog);
            ASSERT_NE(d, nullptr);
            int again = 0;
            for (const HiDepth& r : DepthRecords(d->File()))
                if (r.time >= a && r.time <= b && (r.flags & 0x2) && r.hi < 7.2)
                    ++again;
            EXPECT_EQ(again, line);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
        });
    }
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    CWiring::UnplugAll(app, objects);
}

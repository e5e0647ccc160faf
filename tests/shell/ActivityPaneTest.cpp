// The activity pane: trace files written by the real trace writer, shown newest first in their
// level colours; tabs, clearing, copying, font size, and the main window's codes 1115 and 1116.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QColorDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QPushButton>
#include <QTabWidget>
#include <QWheelEvent>

#include "ShellTestHelpers.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/DisplaySettings.h"
#include "foundation/TraceLog.h"
#include "platform/Profile.h"
#include "geodesy/Cfg.h"
#include "shell/dialogs/DialogActivityView.h"
#include "shell/mainframe/LiveDisplays.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/ViewLog.h"
#include "shell/mainframe/ViewLogTab.h"

using shelltest::DeliverQueued;

namespace {

constexpr double kTime = 1700000000.25;

QStringList Texts(const CViewLogTab* tab)
{
    QStringList out;
    for (int i = 0; i < tab->count(); ++i)
        out << tab->item(i)->text();
    return out;
}

class ActivityPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app.InitCollections();
        // Each test starts with no trace files of the pane's categories.
        for (const char* c : {"General", "Processing", "Downloads", "AutoPilot", "Logfile"})
            QFile::remove(bvtrace::TraceFilePath(QString::fromLatin1(c)));
        m_log = std::make_unique<CViewLog>(&m_app);
        m_log->resize(700, 200);
        m_log->show();
        m_general = m_log->Tab(QStringLiteral("General"));
        ASSERT_NE(m_general, nullptr);
    }
    void TearDown() override
    {
        m_log.reset();
        for (CDeviceConfig* d : m_app.devices)
            delete d;
        m_app.devices.clear();
    }
    QString When(double time) const
    {
        QString s;
        m_app.cfg->FormatDateTime(time, s, false);
        return s + QLatin1Char(' ');
    }
    static void Write(const char* category, int level, const QString& text, double time = kTime)
    {
        ASSERT_TRUE(bvtrace::WriteTraceEntry(QString::fromLatin1(category), time, level, text));
    }

    CSurveyApp m_app;
    std::unique_ptr<CViewLog> m_log;
    CViewLogTab* m_general = nullptr;
};

} // namespace

TEST_F(ActivityPane, NewestFirstInLevelColours)
{
    CActivityViewSettings colours;
    colours.colorError = 0x0000FF;     // red
    colours.colorWarning = 0x00FF00;   // green
    colours.colorInfo = 0x800000;      // blue (128)
    colours.colorSuccess = 0x008080;   // olive
    colours.colorLog = 0x123456;
    m_app.config->SetActivityView(colours);

    const std::pair<int, QColor> levels[] = {{1, QColor(255, 0, 0)},    {2, QColor(0, 255, 0)},
                                             {4, QColor(0, 0, 128)},    {32, QColor(128, 128, 0)},
                                             {64, QColor(0x56, 0x34, 0x12)}, {9, QColor(Qt::black)},
                                             {8, QColor(Qt::black)}};
    for (const auto& [level, colour] : levels)
        Write("General", level, QStringLiteral("entry of level %1").arg(level), kTime + level);
    Write("General", 4, QStringLiteral("[NMEA0001] $GPTXT,a|b|c*00"), kTime + 100);
    m_log->OnTimer();

    const QStringList texts = Texts(m_general);
    ASSERT_EQ(texts.size(), 8);
    // The whole text of an entry shows, "|" characters in it included.
    EXPECT_EQ(texts[0], When(kTime + 100) + QStringLiteral("[NMEA0001] $GPTXT,a|b|c*00"));
    EXPECT_EQ(texts[1], When(kTime + 8) + QStringLiteral("entry of level 8"));
    EXPECT_EQ(texts[7], When(kTime + 1) + QStringLiteral("entry of level 1"));
    for (int i = 0; i < 7; ++i) {
        const auto& [level, colour] = levels[6 - i];
        EXPECT_EQ(m_general->item(i + 1)->foreground().color(), colour) << "level " << level;
    }
    shelltest::SaveScreen(shelltest::Grab(m_log.get()), QStringLiteral("activity_pane_levels"));

    // A look without news reads line 1 only: the list stays as it is.
    m_general->item(0)->setText(QStringLiteral("untouched"));
    m_log->OnTimer();
    EXPECT_EQ(m_general->item(0)->text(), QStringLiteral("untouched"));
    // Code 1115 (new colours) reads every tab again.
    m_log->ReloadAll(true);
    EXPECT_EQ(m_general->item(0)->text(), texts[0]);
}

TEST_F(ActivityPane, FileRecreatedBehindThePaneShowsAtOnce)
{
    for (int i = 1; i <= 5; ++i)
        Write("General", 4, QStringLiteral("old %1").arg(i));
    m_log->OnTimer();
    ASSERT_EQ(m_general->count(), 5);
    EXPECT_EQ(m_general->LastSequence(), 5u);

    // Another program deletes the file and a new one starts at 1.
    QFile::remove(bvtrace::TraceFilePath(QStringLiteral("General")));
    Write("General", 2, QStringLiteral("new 1"));
    m_log->OnTimer();
    EXPECT_EQ(Texts(m_general), QStringList{When(kTime) + QStringLiteral("new 1")});

    // Clear View deletes the file; the next entry shows alone.
    m_general->OnCommand(33794);
    EXPECT_EQ(m_general->count(), 0);
    EXPECT_FALSE(QFile::exists(bvtrace::TraceFilePath(QStringLiteral("General"))));
    EXPECT_EQ(m_general->LastSequence(), 0u);
    Write("General", 4, QStringLiteral("after clear"));
    m_log->OnTimer();
    EXPECT_EQ(Texts(m_general), QStringList{When(kTime) + QStringLiteral("after clear")});

    // Lines short of fields show as far as they go.
    QFile file(bvtrace::TraceFilePath(QStringLiteral("Processing")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("3\r\n1\r\n2|1700000000.250\r\n");
    file.close();
    m_log->SelectTab(8);
    m_log->OnTimer();
    EXPECT_EQ(Texts(m_log->Tab(QStringLiteral("Processing"))), (QStringList{When(kTime), QString()}));
}

TEST_F(ActivityPane, TabsAndTheMainWindowCodes)
{
    QStringList tabs;
    for (int i = 0; i < m_log->Tabs()->count(); ++i)
        tabs << m_log->Tabs()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"General", "Processing", "Downloads"}));
    EXPECT_EQ(m_log->Tabs()->tabPosition(), QTabWidget::South);

    // A device with the autopilot capability: the tab comes at the next tick.
    auto* autopilot = new CDeviceConfig();
    autopilot->typeMask = 0x4000 | 0x1;
    m_app.devices.push_back(autopilot);
    EXPECT_EQ(m_log->Tab(QStringLiteral("AutoPilot")), nullptr);
    m_log->OnTimer();
    ASSERT_NE(m_log->Tab(QStringLiteral("AutoPilot")), nullptr);
    m_log->OnTimer();
    EXPECT_EQ(m_log->Tabs()->count(), 4);

    // Tab values: 1 General, 2 Downloads, 4 AutoPilot, 8 Processing; 16 without "Logfile" nothing.
    const std::pair<int, const char*> values[] = {{2, "Downloads"}, {4, "AutoPilot"}, {8, "Processing"},
                                                  {16, "Processing"}, {3, "Processing"}, {1, "General"}};
    for (const auto& [value, tab] : values) {
        m_log->SelectTab(value);
        EXPECT_EQ(m_log->Tabs()->tabText(m_log->Tabs()->currentIndex()), QString::fromLatin1(tab)) << value;
    }

    // Hidden tabs are not read; they catch up once shown.
    Write("Downloads", 4, QStringLiteral("downloaded"));
    m_log->OnTimer();
    EXPECT_EQ(m_log->Tab(QStringLiteral("Downloads"))->count(), 0);
    m_log->SelectTab(2);
    m_log->OnTimer();
    EXPECT_EQ(m_log->Tab(QStringLiteral("Downloads"))->count(), 1);
}

TEST(ActivityPaneFrame, CodesReachThePane)
{
    CSurveyApp app;
    app.InitCollections();
    app.config->SetActivityView(CActivityViewSettings());
    livedisplays::Plug(app);
    CMainFrame frame(&app);
    frame.show();
    auto* log = dynamic_cast<CViewLog*>(frame.Pane(158)->widget());
    ASSERT_NE(log, nullptr);
    frame.Pane(158)->hide();
    frame.OnUser(1116, 8);
    EXPECT_TRUE(frame.Pane(158)->isVisible());
    EXPECT_EQ(log->Tabs()->tabText(log->Tabs()->currentIndex()), QStringLiteral("Processing"));
    frame.OnUser(1116, 16);
    EXPECT_EQ(log->Tabs()->tabText(log->Tabs()->currentIndex()), QStringLiteral("Processing"));

    // Colours chosen in the settings dialog reach the lines through its OK (code 1115).
    QFile::remove(bvtrace::TraceFilePath(QStringLiteral("General")));
    ASSERT_TRUE(bvtrace::WriteTraceEntry(QStringLiteral("General"), kTime, 1, QStringLiteral("failure")));
    log->SelectTab(1);
    log->OnTimer();
    CViewLogTab* general = log->Tab(QStringLiteral("General"));
    ASSERT_EQ(general->count(), 1);
    EXPECT_EQ(general->item(0)->foreground().color(), QColor(100, 0, 0));
    QTimer::singleShot(100, [&]() {
        auto* dialog = dynamic_cast<CDialogActivityView*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTimer::singleShot(100, [dialog]() {
            ASSERT_NE(dialog->ColorDialog(), nullptr);
            dialog->ColorDialog()->setCurrentColor(QColor(0, 0, 200));
            dialog->ColorDialog()->accept();
        });
        dialog->findChild<QPushButton*>(QStringLiteral("1166"))->click();   // the error colour
        EXPECT_EQ(dialog->Sample(4)->palette().color(QPalette::Text), QColor(0, 0, 200));
        dialog->accept();
    });
    general->OnCommand(33792);
    CActivityViewSettings stored;
    app.config->GetActivityView(stored);
    EXPECT_EQ(stored.colorError, 0xC80000u);
    EXPECT_EQ(general->item(0)->foreground().color(), QColor(0, 0, 200));
}

TEST_F(ActivityPane, CopySelectedItemsAndFontSize)
{
    Write("General", 4, QStringLiteral("first"));
    Write("General", 2, QStringLiteral("second"));
    Write("General", 1, QStringLiteral("third"));
    m_log->OnTimer();
    ASSERT_EQ(m_general->count(), 3);
    m_general->item(0)->setSelected(true);
    m_general->item(2)->setSelected(true);
    {
        shelltest::CBoxAnswerer answer(QMessageBox::Ok);
        m_general->OnCommand(33793);
        EXPECT_EQ(answer.texts, QStringList{QStringLiteral("Data successfully copied to the clipboard !")});
    }
    EXPECT_EQ(QApplication::clipboard()->text(),
              When(kTime) + QStringLiteral("third\n") + When(kTime) + QStringLiteral("first\n"));

    // Ctrl and the wheel change the list font by a point, kept within 6..20, and write the settings.
    CGlobalSettings globals;
    m_app.config->GetGlobals(globals);
    globals.activityViewSize = 190;
    m_app.config->SetGlobals(globals);
    auto wheel = [this](int delta) {
        QWidget* target = m_general->viewport();
        const QPointF at(10, 10);
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
        CGlobalSettings g;
        m_app.config->GetGlobals(g);
        return g.activityViewSize;
    };
    EXPECT_EQ(wheel(120), 200);
    QFile::remove(m_app.config->FilePath());
    EXPECT_EQ(wheel(120), 200);
    EXPECT_TRUE(QFile::exists(m_app.config->FilePath())) << "the settings file is written each time";
    EXPECT_EQ(m_general->font().pointSizeF(), 20.0);
    EXPECT_EQ(m_general->font().family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(wheel(-120), 190);
    EXPECT_EQ(m_general->font().pointSizeF(), 19.0);
}

TEST_F(ActivityPane, TabsDetachFloatDockBackAndKeepTheirPlace)
{
    bvplatform::CProfile::DeleteSection(QStringLiteral("Workspace/ActivityPane"));
    auto tabTexts = [this]() {
        QStringList tabs;
        for (int i = 0; i < m_log->Tabs()->count(); ++i)
            tabs << m_log->Tabs()->tabText(i);
        return tabs;
    };
    // "Detach" on the context menu of the Processing tab: the tab leaves the bar and shows in a
    // window of its own, where it goes on showing its file.
    {
        std::unique_ptr<QMenu> menu(m_log->CreateTabMenu(1));
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("&Detach"));
        menu->actions().first()->trigger();
    }
    EXPECT_EQ(tabTexts(), (QStringList{"General", "Downloads"}));
    QWidget* floating = m_log->FloatingWindow(QStringLiteral("Processing"));
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->isWindow());
    EXPECT_TRUE(floating->isVisible());
    CViewLogTab* processing = m_log->Tab(QStringLiteral("Processing"));
    EXPECT_TRUE(processing->isVisible());
    EXPECT_EQ(processing->window(), floating);
    Write("Processing", 4, QStringLiteral("gridding done"));
    m_log->OnTimer();
    EXPECT_EQ(Texts(processing), QStringList{When(kTime) + QStringLiteral("gridding done")});
    // Selecting a floating tab's value brings its window up and leaves the pane's tab alone.
    m_log->Tabs()->setCurrentIndex(1);
    m_log->SelectTab(8);
    EXPECT_EQ(m_log->Tabs()->currentIndex(), 1);
    floating->resize(520, 260);
    ASSERT_TRUE(DeliverQueued());
    shelltest::SaveScreen(floating->grab().toImage(), QStringLiteral("activity_floating_tab"));

    // The next pane (the next start) floats it again where it was.
    const QRect where = floating->geometry();
    m_log.reset();
    m_log = std::make_unique<CViewLog>(&m_app);
    m_log->show();
    EXPECT_EQ(tabTexts(), (QStringList{"General", "Downloads"}));
    floating = m_log->FloatingWindow(QStringLiteral("Processing"));
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->isVisible());
    EXPECT_EQ(floating->size(), where.size());

    // Its Dock button puts it back between General and Downloads, selected.
    auto* dock = floating->findChild<QPushButton*>(QStringLiteral("dock"));
    ASSERT_NE(dock, nullptr);
    QTest::mouseClick(dock, Qt::LeftButton);
    EXPECT_TRUE(shelltest::PumpUntil([&] { return m_log->FloatingWindow(QStringLiteral("Processing")) == nullptr; }, 2000));
    EXPECT_EQ(tabTexts(), (QStringList{"General", "Processing", "Downloads"}));
    EXPECT_EQ(m_log->Tabs()->currentIndex(), 1);

    // A tab pulled off the bar with the mouse floats; closing its window docks it too.
    QTabBar* bar = m_log->Tabs()->tabBar();
    const QPoint downloads = bar->tabRect(2).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, downloads);
    QTest::mouseMove(bar, downloads - QPoint(0, 10));
    QTest::mouseMove(bar, downloads - QPoint(0, 120));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, downloads - QPoint(0, 120));
    floating = m_log->FloatingWindow(QStringLiteral("Downloads"));
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(tabTexts(), (QStringList{"General", "Processing"}));
    floating->close();
    EXPECT_TRUE(shelltest::PumpUntil([&] { return m_log->FloatingWindow(QStringLiteral("Downloads")) == nullptr; }, 2000));
    EXPECT_EQ(tabTexts(), (QStringList{"General", "Processing", "Downloads"}));
    // Nothing floats at the next start.
    m_log.reset();
    m_log = std::make_unique<CViewLog>(&m_app);
    EXPECT_EQ(m_log->FloatingWindow(QStringLiteral("Processing")), nullptr);
    EXPECT_EQ(m_log->Tabs()->count(), 3);
}

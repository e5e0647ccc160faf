// The main window as a user meets it: menus and keys, the tool bar with its Measure Tools
// drop-down and customisation, the looks, the status bar, the WM_USER codes, closing while
// recording and the layout kept across restarts.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabWidget>
#include <QProgressBar>
#include <QSysInfo>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cstring>
#include <cwchar>
#include <functional>
#include <utility>
#include <vector>

#include "ShellTestHelpers.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "foundation/HelperFiles.h"
#include "foundation/TraceLog.h"
#include "foundation/ui/DialogCustomize.h"
#include "platform/Profile.h"
#include "project/ProjectFolder.h"
#include "shell/dialogs/DialogError.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/StatusBarEx.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"

using bvplatform::CProfile;
using namespace shelltest;

namespace {

// Runs real CMainFrame windows over a CSurveyApp and drives them through actions, keys, clicks,
// OnUser codes and direct calls, then checks the widgets, the options, the project folder and the
// trace log. Shell builds one such program: collections first, then as a rule a project in a
// temporary folder, then the shown frame. A restart is played by destroying a frame or a whole
// Shell and building another, with the profile carrying the layout between them. That profile
// outlives a test, so tests that need the default layout first delete its Workspace section.
// OnToggleRecording answers 1 for started, 0 for stopped and -1 for refused or failed. Modal
// dialogs are answered by timers or helpers set up before the call that opens them.
struct Shell {
    CSurveyApp app;
    // Declared after app so that it is destroyed first: the frame holds a pointer to the app and
    // must not outlive it.
    std::unique_ptr<CMainFrame> frame;
    QString folder;

    // Pass false when the test has to prepare the project folder itself before opening it; the app
    // then starts without a project.
    explicit Shell(bool openProject = true)
    {
        app.InitCollections();
        if (openProject) {
            folder = bvtest::NewTempFolder(QStringLiteral("frame"));
            CreateProjectFolders(folder);
            app.OpenProject(folder + QStringLiteral("/Survey.bvp"));
        }
        frame = std::make_unique<CMainFrame>(&app);
        frame->resize(1400, 800);
        frame->show();
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
};

// Gives the last n lines of the general log, trimmed and joined by line feeds; fewer if the log is
// shorter, and an empty string if it cannot be read.
QString LastTraceLines(int n)
{
    // Log lines are written in the background, so the file is read after the writers have
    // finished; otherwise the newest line could still be absent.
    bvtrace::WaitForTraceWriters(10000);
    QFile f(GetTracingFolder() + QStringLiteral("Trace_General.txt"));
    f.open(QIODevice::ReadOnly);
    QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    // With 5 lines and n = 1 this starts at index 4. With 2 lines and n = 3 the difference is -1
    // and is raised to 0, which returns both.
    return lines.mid(std::max<qsizetype>(0, lines.size() - n)).join(QLatin1Char('\n'));
}

} // namespace

// Compares a sample of commands with their texts and shortcuts, then plays a recording from the
// keyboard, so that the keys are shown to reach the handlers and not just to be displayed.
TEST(MainFrame, CommandsHaveTheirTextsKeysAndMenus)
{
    Shell s;
    // An empty key means that the command must have no shortcut at all.
    struct Case { int id; const char* text; const char* key; };
    const Case cases[] = {
        {32857, "Toggle Recording", "F9"}, {33497, "Pause Recording", "F10"}, {33538, "Annotation", "F8"},
        {33139, "Reset Alarm(s)", ""}, {33101, "&Project Explorer", ""}, {33104, "&Navigation Data", ""},
        {33791, "&Activity View", ""}, {35050, "LR Indicator", ""}, {33606, "Echogram (Lo)", ""},
        {33607, "Echogram (Hi)", ""}, {33770, "Echogram (Sub-Bottom)", ""}, {126, "Customize...", ""},
        {33748, "Vessel Designer...", ""}, {33153, "Echosounder", ""}, {33156, "Show heading up", ""},
        {33137, "Drawing Order...", ""}, {32787, "Enable &Moving Map", ""}, {57600, "&New Project...", "Ctrl+N"},
        {57601, "&Open Project...", "Ctrl+O"}, {57603, "&Save Project", "Ctrl+S"},
        {32929, "Windows &2000", ""}, {32935, "&Blue Style", ""}, {32939, "Windows 7", ""},
        {32811, "Distance", ""}, {33195, "Area", ""}, {33855, "Cross Section", ""},
    };
    for (const Case& c : cases) {
        QAction* a = s.frame->Action(c.id);
        ASSERT_NE(a, nullptr) << c.id;
        EXPECT_EQ(a->text(), QString::fromLatin1(c.text)) << c.id;
        EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(c.key)) << c.id;
    }
    QStringList menus;
    for (QAction* m : s.frame->menuBar()->actions())
        menus << m->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Survey", "&Tools", "&Map", "&Navigation", "&Utilities",
                                  "Se&ttings", "&Help"}));

    // F9 from the keyboard starts recording in the open project, F9 again stops it.
    QTest::keyClick(s.frame.get(), Qt::Key_F9);
    EXPECT_EQ(s.app.options->recording, 1);
    QTest::keyClick(s.frame.get(), Qt::Key_F10);
    EXPECT_EQ(s.app.options->paused, 1);
    QTest::keyClick(s.frame.get(), Qt::Key_F10);
    QTest::keyClick(s.frame.get(), Qt::Key_F9);
    // No device sent anything: the stop is not refused for an empty file; nothing is written and
    // the file leaves the project with one line in the log.
    EXPECT_EQ(s.app.options->recording, 0);
    EXPECT_EQ(s.frame->GetActiveRawDataFile(), nullptr);
    EXPECT_EQ(s.app.rawDataFiles->GetCount(), 0u);
    EXPECT_FALSE(QFileInfo::exists(s.folder + QStringLiteral("/RawData/RAW00001")));
    // This must be the newest log line, so nothing that logs may be put between the stop and this
    // check.
    EXPECT_TRUE(LastTraceLines(1).contains(QStringLiteral("has no records: not saved, removed from the project.")));
}

// Follows one button through Cancel, OK, a new window and the factory reset, each step starting
// from the state the last one left.
TEST(MainFrame, MeasureToolsDropDownAndCustomisation)
{
    // Drops a layout kept by an earlier test or run, in which the button could already be hidden.
    CProfile::DeleteSection(QStringLiteral("Workspace"));
    Shell s;
    QToolButton* measure = s.frame->MeasureToolsButton();
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure->text(), QStringLiteral("Measure\nTools"));
    ASSERT_NE(measure->menu(), nullptr);
    QStringList ids;
    for (QAction* a : measure->menu()->actions())
        ids << a->objectName();
    // An action's object name is its command id in decimal, which is how a drop-down or a user
    // tool bar is compared in these tests.
    EXPECT_EQ(ids, (QStringList{"32811", "33195", "33855"}));
    // Buttons whose labels are switched off show their icon only.
    auto* annotate = qobject_cast<QToolButton*>(s.frame->ToolBar()->widgetForAction(s.frame->Action(33538)));
    ASSERT_NE(annotate, nullptr);
    EXPECT_EQ(annotate->toolButtonStyle(), Qt::ToolButtonIconOnly);
    SaveScreen(Grab(s.frame->ToolBar()), QStringLiteral("mainframe_toolbar"));

    // The user hides the Annotation button in our Customize dialog; it stays hidden in the next
    // window, and the dialog's Cancel changes nothing.
    auto customise = [&](bool ok, int uncheck) {
        // Set before the action is triggered, because the Customize dialog holds up the trigger
        // until it is closed. The dialog is then found among the top-level windows by its object
        // name, and the row by the command id in its user data.
        QTimer::singleShot(50, [&, ok, uncheck]() {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(w);
                if (!dialog || dialog->objectName() != QLatin1String("Customize") || !dialog->isVisible())
                    continue;
                auto* list = dialog->findChild<QListWidget*>(QStringLiteral("buttons"));
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->data(Qt::UserRole).toInt() == uncheck)
                        list->item(i)->setCheckState(Qt::Unchecked);
                SaveScreen(Grab(dialog), QStringLiteral("mainframe_customize"));
                ok ? dialog->accept() : dialog->reject();
            }
        });
        s.frame->Action(126)->trigger();
    };
    // Cancel goes first, while the button is still visible; after OK a Cancel that wrongly hid it
    // could not be told apart.
    customise(false, 33538);
    EXPECT_TRUE(s.frame->Action(33538)->isVisible());
    customise(true, 33538);
    EXPECT_FALSE(s.frame->Action(33538)->isVisible());
    // The first window is gone before the second is built, so the hidden state seen there cannot
    // come from the first window's widgets.
    s.frame.reset();
    CMainFrame again(&s.app);
    EXPECT_FALSE(again.Action(33538)->isVisible());
    // The factory reset of the tool bar brings it back.
    CProfile::WriteInt(QStringLiteral("Preferences"), QStringLiteral("ResetToolbarButtons"), 1);
    // The flag written above is acted on here, so this has to run before the next window is built
    // and reads its tool bar state.
    s.app.ApplyFactoryResets();
    CMainFrame reset(&s.app);
    EXPECT_TRUE(reset.Action(33538)->isVisible());
}

// Selects a look in one window, reads it from the profile and then from a second window, and looks
// at the application palette for the effect.
TEST(MainFrame, LooksAreRadioItemsKeptInTheProfile)
{
    Shell s;
    s.frame->Action(32936)->trigger();
    // The fallback 0 lies apart from the expected id, so a look that was never written fails the
    // check.
    EXPECT_EQ(CProfile::GetInt(QString(), QStringLiteral("ApplicationLook"), 0), 32936);
    // Walks the whole range of looks, so the check covers both that the chosen one is on and that
    // the others went off.
    for (int id = CMainFrame::FirstLook; id <= CMainFrame::LastLook; ++id)
        EXPECT_EQ(s.frame->Action(id)->isChecked(), id == 32936) << id;
    // Black: dark frame colour.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    SaveScreen(Grab(s.frame.get()), QStringLiteral("mainframe_look_black"));
    // The second window is built while the first still exists; it learns the look from the
    // profile.
    CMainFrame next(&s.app);
    EXPECT_EQ(next.GetLook(), 32936);
    next.Action(32935)->trigger();
    SaveScreen(Grab(&next), QStringLiteral("mainframe_look_blue"));
}

// Shows both ways a command can go: without a handler a message names it, with a filled slot the
// handler runs and no message appears.
TEST(MainFrame, CommandsWithoutAHandlerSayNotAvailableYet)
{
    Shell s;
    s.frame->Action(33153)->trigger();
    // The trigger returns before the box has been answered, so the test can wait for it here and
    // accept it itself.
    ASSERT_TRUE(PumpUntil([] { return !MessageBoxes().isEmpty(); }, 10000));
    const auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("Echosounder: not available yet."));
    boxes[0]->accept();
    // A filled slot is used instead.
    int called = 0;
    // The slot is filled after the window was built and still takes effect, so handlers are looked
    // up when the command is triggered. The key is the command id.
    s.app.shellSlots.commands[33137] = [&](QWidget*) { ++called; };
    s.frame->Action(33137)->trigger();
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(MessageBoxes().isEmpty());
}

// Every button of the Standard tool bar tells what it does when the mouse rests on it and shows a
// picture no other button has (the Measure Tools drop-down among them).
TEST(MainFrame, ToolBarButtonsHaveTipsAndPicturesOfTheirOwn)
{
    // A kept layout could have buttons hidden or rearranged; the default bar is wanted here.
    CProfile::DeleteSection(QStringLiteral("Workspace"));
    Shell s;
    QToolBar* bar = s.frame->ToolBar();
    std::vector<std::pair<QString, QImage>> pictures;
    bool measureSeen = false;
    // Goes over what the bar really holds instead of a list of ids, so a button added later is
    // covered too.
    for (QAction* a : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        if (a->isSeparator() || !button)
            continue;
        measureSeen = measureSeen || button == s.frame->MeasureToolsButton();
        const QString name = button->text().simplified();
        EXPECT_FALSE(button->toolTip().isEmpty()) << name.toStdString();
        // Brought to one pixel format, so two pictures are compared by their pixels and not told
        // apart by format alone.
        const QImage picture = button->icon().pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_FALSE(picture.isNull()) << name.toStdString();
        // Each picture is compared with the ones before it, which covers each pair once; the name
        // kept beside the image makes a failure readable.
        for (const auto& [other, seen] : pictures)
            EXPECT_NE(picture, seen) << name.toStdString() << " looks like " << other.toStdString();
        pictures.emplace_back(name, picture);
    }
    EXPECT_EQ(s.frame->MeasureToolsButton()->toolTip(), QStringLiteral("Measure Tools"));
    EXPECT_TRUE(measureSeen) << "the Measure Tools drop-down is one of the buttons";
    // Guards against a pass without substance: with an empty bar the loop above would check
    // nothing.
    EXPECT_GE(pictures.size(), 20u);
}

// The recent projects of the File menu change with use: Customize offers them as no command.
TEST(MainFrame, CustomizeOffersNoRecentProjectAsACommand)
{
    // The entry is added before the window exists, so it is already there when the File menu is
    // built.
    const QString recent = bvtest::NewTempFolder(QStringLiteral("recent")) + QStringLiteral("/Harbour.bvp");
    CSurveyApp::AddRecentFile(recent);
    Shell s;
    QStringList offered, keys;
    // The lists are filled while the dialog is open and examined after it has closed, since its
    // items go away with it.
    bvtest::RunDialog([&] { s.frame->Action(126)->trigger(); return 0; },
                      [&](QDialog* window) {
                          auto* dialog = dynamic_cast<CDialogCustomize*>(window);
                          ASSERT_NE(dialog, nullptr);
                          for (int i = 0; i < dialog->CommandList()->count(); ++i) {
                              offered << dialog->CommandList()->item(i)->text();
                              keys << dialog->CommandList()->item(i)->data(Qt::UserRole).toString();
                          }
                      });
    // Without this check, and the one for Save Project below, an empty recent list or an empty
    // command list would let the test pass.
    ASSERT_TRUE(CSurveyApp::RecentFiles().contains(recent));
    EXPECT_TRUE(offered.contains(QStringLiteral("Save Project")));
    for (const QString& text : offered)
        EXPECT_FALSE(text.contains(recent)) << text.toStdString();
    // The sixteen ids from 57616 to 57631 are those of the recent project entries; the text check
    // above would miss an entry shown in a shortened form.
    for (int key = 57616; key < 57632; ++key)
        EXPECT_FALSE(keys.contains(QString::number(key))) << key;
}

// A notice for the status bar stays readable when the work that sent it ends: "Ready" waits until
// the notice has been up for its time; a real status text replaces it at once.
TEST(MainFrame, NoticeOutlastsTheEndOfTheWork)
{
    Shell s;
    CStatusBarEx* bar = s.frame->StatusBar();
    // Each text is a heap copy because the frame frees what it is sent; passing a literal or a
    // buffer owned by a QString would make it free memory that is not its own.
    auto text = [](const char* t) { return reinterpret_cast<LPARAM>(strdup(t)); };
    const QString notice = QStringLiteral("Cell AA500007.000: update AA500007.001 applied without 4 record(s)");
    s.frame->OnUser(1046, text("Loading S-57 ENC file, please wait..."));
    s.frame->OnUser(1049, text(qPrintable(notice)));
    EXPECT_EQ(bar->GetPaneText(0), notice);
    // 1046 carries a real status text, which covers the notice although the notice still has time
    // left.
    s.frame->OnUser(1046, text("Processing S-57 features, please wait..."));
    EXPECT_EQ(bar->GetPaneText(0), QStringLiteral("Processing S-57 features, please wait..."));
    s.frame->OnUser(1045, 0);
    // The end of the work would normally show Ready; the notice is still within its time, so it
    // comes back instead.
    EXPECT_EQ(bar->GetPaneText(0), notice);
    EXPECT_EQ(bar->Progress(), nullptr);
    ASSERT_TRUE(DeliverQueued());
    // Checked again after the queued events, in case a Ready posted by the end of the work arrived
    // late.
    EXPECT_EQ(bar->GetPaneText(0), notice);

    // The bar on its own, with a short time: Ready once the time is up.
    CStatusBarEx own;
    // 300 is the time in milliseconds, short enough for the test to see it run out.
    own.ShowNotice(QStringLiteral("first"), 300);
    own.SetPaneText(0, QStringLiteral("Saving project file, please wait..."));
    own.ShowReady();
    // The saving text covered the notice for a moment; asking for Ready within the 300 ms brings
    // the notice back, and Ready follows by itself.
    EXPECT_EQ(own.GetPaneText(0), QStringLiteral("first"));
    EXPECT_TRUE(PumpUntil([&] { return own.GetPaneText(0) == QStringLiteral("Ready"); }, 5000));
    // Once its time is up the notice is forgotten, so a later request for Ready does not bring it
    // back.
    own.ShowReady();
    EXPECT_EQ(own.GetPaneText(0), QStringLiteral("Ready"));
}

// Follows the progress bar through its life: 1046 creates it, 1044 moves it, 1045 removes it. A
// percentage outside that span has no bar to act on and is dropped.
TEST(MainFrame, ProgressCodes)
{
    Shell s;
    CStatusBarEx* bar = s.frame->StatusBar();
    auto text = [](const char* t) { return reinterpret_cast<LPARAM>(strdup(t)); };
    // Before any 1046 a percentage changes nothing.
    s.frame->OnUser(1044, 50);
    EXPECT_EQ(bar->Progress(), nullptr);
    s.frame->OnUser(1046, text("Loading project file, please wait..."));
    EXPECT_EQ(bar->GetPaneText(0), QStringLiteral("Loading project file, please wait..."));
    ASSERT_NE(bar->Progress(), nullptr);
    EXPECT_TRUE(s.frame->IsProgressActive());
    struct Step { LPARAM sent; int shown; };
    // The steps share one bar, so their order counts: 40 is shown, 0 is ignored and leaves 40, 150
    // is cut to 100, -5 is raised to 0, and 75 shows that the bar still moves afterwards. A plain
    // 0 and a negative number are thus treated differently.
    for (const Step& step : {Step{40, 40}, Step{0, 40}, Step{150, 100}, Step{-5, 0}, Step{75, 75}}) {
        s.frame->OnUser(1044, step.sent);
        EXPECT_EQ(bar->Progress()->value(), step.shown) << step.sent;
    }
    s.frame->OnUser(1045, 0);
    EXPECT_EQ(bar->GetPaneText(0), QStringLiteral("Ready"));
    EXPECT_EQ(bar->Progress(), nullptr);
    // The same as before the first 1046: a late percentage must not bring the bar back.
    s.frame->OnUser(1044, 60);
    EXPECT_EQ(bar->Progress(), nullptr);

    // Texts for the log at levels 4, 2 and 1, freed by the frame.
    for (auto [code, level] : {std::pair{1224, 4}, std::pair{1225, 2}, std::pair{1226, 1}}) {
        // These three codes take a wide string, unlike 1046 and 1049, which take a char string;
        // the duplicate has to match the code.
        s.frame->OnUser(code, reinterpret_cast<LPARAM>(wcsdup(L"100% done\tnow")));
        // The percent sign must come through as text and not be taken for a format, and the tab is
        // written as <TAB>, which keeps it apart from the line's own layout.
        EXPECT_TRUE(LastTraceLines(1).endsWith(QStringLiteral("|%1|100% done<TAB>now").arg(level))) << code;
    }
}

// A recording starts only into a folder this program holds. A project named while another
// program held its folder is refused, with that program named; once the other lets go, the
// recording takes the folder's lock first, and another program is kept out while it runs.
TEST(MainFrame, RecordingTakesTheProjectFolderFirst)
{
    Shell s;
    const QString project = s.folder + QStringLiteral("/Survey.bvp");
    const QString host = QSysInfo::machineHostName();
    CProjectFolder other;
    // The lock text holds the process id, the host and the start time in milliseconds, one to a
    // line; 1700000000000 is 2023-11-14 22:13:20 UTC, the time expected in the message below. That
    // the lock can be taken also shows that the open project alone does not hold it.
    ASSERT_EQ(other.Lock(project, "4628\n" + host.toUtf8() + "\n1700000000000\n"), bvplatform::CFileLock::Taken);
    EXPECT_EQ(s.frame->OnToggleRecording(), -1);
    EXPECT_EQ(s.app.options->recording, 0);
    EXPECT_TRUE(LastTraceLines(1).endsWith(
        QStringLiteral("[Survey] Recording not started: the project [%1] is open in another Bathovista program (pid 4628 "
                       "on %2, started 2023-11-14 22:13:20 UTC), which records into it.").arg(project, host)))
        << qPrintable(LastTraceLines(3));
    // The refused start must not leave a lock of its own behind.
    EXPECT_FALSE(s.app.Project().IsLocked());
    other.Unlock();
    EXPECT_EQ(s.frame->OnToggleRecording(), 1);
    EXPECT_TRUE(s.app.Project().IsLocked());
    // A second object tries for the same folder while the recording runs, and is told that it is
    // held.
    EXPECT_EQ(other.Lock(project, "second\n"), bvplatform::CFileLock::Held);
    EXPECT_EQ(s.frame->OnToggleRecording(), 0);
    EXPECT_EQ(s.app.options->recording, 0);
}

// Tries to close the window during a recording and again after the stop, so both the refusal and
// its end are seen.
TEST(MainFrame, ClosingWhileRecordingIsRefused)
{
    Shell s;
    ASSERT_EQ(s.frame->OnToggleRecording(), 1);
    {
        // Has to exist before close is called, since the message box waits for an answer inside
        // that call; it also collects the texts it met.
        CBoxAnswerer ok(QMessageBox::Ok);
        EXPECT_FALSE(s.frame->close());
        // Exactly one box: the refusal must not ask twice.
        ASSERT_EQ(ok.texts.size(), 1);
        EXPECT_EQ(ok.texts[0], QStringLiteral("You cannot exit the application now, you have to stop recording data first."));
    }
    EXPECT_TRUE(s.frame->isVisible());
    // The second close succeeds because nothing but the recording stood in its way.
    ASSERT_EQ(s.frame->OnToggleRecording(), 0);
    EXPECT_TRUE(s.frame->close());
}

// A project folder that cannot be written (here a plain file stands where the RawData folder
// belongs, as when the folder was read-only while the project was opened): the start of
// recording tells the user at once; the stop fails and keeps the records while it stays so, and
// succeeds, making the folder it needs, once the obstacle is gone.
TEST(MainFrame, RecordingIntoAProjectFolderThatCannotBeWritten)
{
    // Starts without a project, because the obstacle has to be in the folder before the project is
    // opened.
    Shell s(false);
    const QString folder = bvtest::NewTempFolder(QStringLiteral("blocked"));
    {
        QFile blocker(folder + QStringLiteral("/RawData"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(s.app.OpenProject(folder + QStringLiteral("/Survey.bvp")));
    QStringList reports;
    QTimer answer;
    // Fires again and again, so an error dialog is answered whenever it appears, even inside a
    // call that waits for it. Each text is noted before the dialog is accepted, and the number of
    // notes is the number of dialogs seen.
    QObject::connect(&answer, &QTimer::timeout, [&]() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible()) {
                reports << d->findChild<QLabel*>(QStringLiteral("1383"))->text();
                d->accept();
            }
    });
    answer.start(20);

    ASSERT_EQ(s.frame->OnToggleRecording(), 1);
    // The start itself succeeds with 1, and the warning may come a little later, so the event loop
    // is run until it has been seen.
    ASSERT_TRUE(PumpUntil([&] { return !reports.isEmpty(); }, 10000)) << "no warning at the start of recording";
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("cannot be written"))) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(folder + QStringLiteral("/RawData"))) << reports[0].toStdString();
    // Made with new and not deleted here; after OnRawData the record is counted in the active
    // file.
    auto* depth = new CRawDataDepth();
    depth->depthHi = 12.5;
    depth->flags = 2;
    s.frame->OnRawData(depth);
    CRawDataFile* file = s.frame->GetActiveRawDataFile();
    ASSERT_EQ(file->GetRecordCount(), 1u);

    // The failed stop reports -1 and leaves the recording running with its one record, so no data
    // is lost and the stop can be tried again.
    EXPECT_EQ(s.frame->OnToggleRecording(), -1);
    ASSERT_TRUE(DeliverQueued());
    EXPECT_TRUE(s.app.options->recording);
    EXPECT_EQ(file->GetRecordCount(), 1u);

    // The obstacle is a plain file, so a file removal is enough; the stop that follows must create
    // the RawData folder itself.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/RawData")));
    EXPECT_EQ(s.frame->OnToggleRecording(), 0);
    EXPECT_FALSE(s.app.options->recording);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/RawData/RAW00001")).isFile());
    // A successful stop leaves the recording in both places, RawData and Backups.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Backups/RAW00001")).isFile());
    EXPECT_TRUE(s.frame->close());
}

// An unattended stop that cannot write the recording where it belongs rescues it into Backups,
// beside an earlier rescue of the project that has not come back yet, never over it; the pause
// belongs to the rescued recording, so the next one starts unpaused.
TEST(MainFrame, AnUnattendedStopRescuesBesideEarlierRescuesAndUnpauses)
{
    Shell s(false);
    const QString folder = bvtest::NewTempFolder(QStringLiteral("rescues"));
    {
        QFile blocker(folder + QStringLiteral("/RawData"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QString earlier = folder + QStringLiteral("/Backups/RAW00001");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Backups")));
    // Both the plain name and the name ending in .rescued are taken, so neither is free for the
    // new recording.
    for (const QString& path : {earlier, earlier + QStringLiteral(".rescued")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier rescue\n");
    }
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&]() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CDialogError*>(w); d && d->isVisible())
                d->accept();
    });
    // Runs from before the project is opened, so error dialogs are answered from then on and the
    // unattended stop is not held up by one.
    answer.start(20);
    ASSERT_TRUE(s.app.OpenProject(folder + QStringLiteral("/Survey.bvp")));

    ASSERT_EQ(s.frame->OnToggleRecording(), 1);
    CRawDataFile* file = s.frame->GetActiveRawDataFile();
    // RawData has no recordings, yet RAW00001 is skipped: the numbering also looks at what lies in
    // Backups.
    EXPECT_EQ(file->name, QStringLiteral("RAW00002")) << "the name of the earlier rescue is taken";
    auto* depth = new CRawDataDepth();
    depth->depthHi = 12.5;
    depth->flags = 2;
    s.frame->OnRawData(depth);
    // Paused on purpose before the stop, so the check below can see the pause being cleared.
    ASSERT_TRUE(s.frame->OnTogglePause());

    // Unlike OnToggleRecording, which fails and keeps recording in this state, the unattended stop
    // ends the recording and writes it to Backups.
    EXPECT_EQ(s.frame->StopRecordingUnattended(), 1);
    EXPECT_FALSE(s.app.options->recording);
    EXPECT_FALSE(s.app.options->paused) << "the pause ended with its recording";
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Backups/RAW00002")).isFile());
    QFile kept(earlier);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The content is compared and not just the presence of the file, because an overwritten rescue
    // would still exist.
    EXPECT_EQ(kept.readAll(), QByteArray("earlier rescue\n"));

    ASSERT_EQ(s.frame->OnToggleRecording(), 1);
    EXPECT_FALSE(s.app.options->paused);
    // RAW00002 now lies in Backups as a rescue, so the number moves on once more.
    EXPECT_EQ(s.frame->GetActiveRawDataFile()->name, QStringLiteral("RAW00003"));
    // With the obstacle gone an ordinary stop works again; it is needed because the window refuses
    // to close while recording.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/RawData")));
    EXPECT_EQ(s.frame->OnToggleRecording(), 0);
    ASSERT_TRUE(DeliverQueued());
    EXPECT_TRUE(s.frame->close());
}

// The cursor position pane holds the longest position text whole, and the panes still fit the
// window.
TEST(MainFrame, CursorPaneHoldsAWholePosition)
{
    Shell s;
    CStatusBarEx* bar = s.frame->StatusBar();
    const QString text = QStringLiteral("X: 000512345.678  Y: 005712345.678");
    // Both coordinates are padded to nine digits before the point, the widest form the pane has to
    // hold.
    bar->SetPaneText(2, text);
    QLabel* pane = bar->Pane(2);
    // The pane gets its new width in a later layout pass, so the test waits for it; the same
    // comparison afterwards prints the two widths if it fails.
    ASSERT_TRUE(PumpUntil([&] { return pane->contentsRect().width() >= pane->fontMetrics().horizontalAdvance(text); }, 10000));
    EXPECT_GE(pane->contentsRect().width(), pane->fontMetrics().horizontalAdvance(text));
    SaveScreen(Grab(bar), QStringLiteral("MainFrame_status_bar"));
    // The wider pane must not push the bar's wanted width past the window, which Shell made 1400
    // wide.
    EXPECT_LE(bar->sizeHint().width(), s.frame->width());
}

// Steps the recording pane through its states by text, colours and enabled flag, then checks the
// widths and tips of the panes at three window sizes.
TEST(MainFrame, RecordingPaneTextsAndColours)
{
    Shell s;
    CStatusBarEx* bar = s.frame->StatusBar();
    QLabel* pane = bar->Pane(5);
    const QRgb red = qRgb(204, 0, 0), yellow = qRgb(255, 255, 0);
    // Refreshes the bar and paints the pane into an image. The first result says whether the
    // background is red, taken 4 pixels from the right edge at half height; the second whether a
    // pixel of pure yellow, the text colour, occurs anywhere.
    auto look = [&](const char* name) {
        s.frame->UpdateCommandUI();
        EXPECT_TRUE(DeliverQueued());
        const QImage image = Grab(pane);
        SaveScreen(image, QStringLiteral("statusbar_pane5_") + QString::fromLatin1(name));
        bool hasYellow = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                hasYellow = hasYellow || image.pixel(x, y) == yellow;
        // Inside the frame of the pane, away from the text: the background.
        return std::pair{image.pixel(image.width() - 4, image.height() / 2) == red, hasYellow};
    };

    // The fields from record to removeFile set the state, the rest are the expected results;
    // redYellow covers both the red background and the yellow text.
    struct Case { const char* name; int record; bool pause; bool removeFile; const char* text; bool redYellow; bool enabled; };
    // The last case separates two sources: with the file gone the text falls back to NOT
    // RECORDING, while the colours and the enabled flag still follow the recording option. The
    // cases share one recording, so this one has to stay last.
    const Case cases[] = {
        {"idle", 0, false, false, "NOT RECORDING", false, false},
        {"recording", 1, false, false, "RAW00001", true, true},
        {"paused", 1, true, false, "RAW00001 (PAUSED)", false, true},
        {"file_gone", 1, false, true, "NOT RECORDING", true, true},
    };
    for (const Case& c : cases) {
        // Started by the first case that needs it and then left running, since a second toggle
        // would stop it.
        if (c.record && !s.app.options->recording) {
            ASSERT_EQ(s.frame->OnToggleRecording(), 1);
        }
        s.app.options->paused = c.pause ? 1 : 0;
        if (c.removeFile)
            s.app.rawDataFiles->RemoveAll(false);
        const auto [red5, yellow5] = look(c.name);
        EXPECT_EQ(bar->GetPaneText(5), QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(red5, c.redYellow) << c.name;
        EXPECT_EQ(yellow5, c.redYellow) << c.name;
        EXPECT_EQ(bar->IsPaneEnabled(5), c.enabled) << c.name;
    }
    // Cleared by hand, because the file of this recording was removed in the last case and there
    // is nothing left to stop in the ordinary way.
    s.app.options->recording = 0;
    s.frame->UpdateCommandUI();
    SaveScreen(Grab(s.frame.get()), QStringLiteral("mainframe_window"));

    // Widths and tool tips of the panes.
    // The message pane takes what the others leave, and the window keeps the size it is given
    // (it once grew by the bar's frame at every resize).
    for (int width : {1500, 1400, 1500}) {
        s.frame->resize(width, 800);
        ASSERT_TRUE(PumpUntil([&] { return s.frame->width() == width; }, 10000));
        ASSERT_TRUE(DeliverQueued());   // a later layout pass must not widen it
        EXPECT_EQ(s.frame->width(), width);
        // The cursor position pane is at least its nominal width; wider when its longest text
        // needs more in the bar's font.
        const int widths[] = {0, 250, bar->PaneWidth(2), 125, 125, 150};
        // The pane's own width is used as its expected value below, so this lower limit is the
        // real check on it.
        EXPECT_GE(widths[2], 200);
        const int others = widths[1] + widths[2] + widths[3] + widths[4] + widths[5];
        const char* tips[] = {"", "Map Projection", "Cursor Position", "Horizontal Units", "Vertical Units", "Active Data File"};
        for (int i = 0; i < CStatusBarEx::PaneCount; ++i) {
            // The message pane may lose up to 60 pixels to the space around the panes. With a
            // cursor pane of 200 the others take 850, so at a width of 1500 it must lie between
            // 590 and 650.
            if (i == 0) {
                EXPECT_LE(bar->Pane(i)->width(), width - others);
                EXPECT_GE(bar->Pane(i)->width(), width - others - 60);
            } else {
                EXPECT_EQ(bar->Pane(i)->width(), widths[i]) << i;
            }
            EXPECT_EQ(bar->Pane(i)->toolTip(), QString::fromLatin1(tips[i])) << i;
        }
    }
}

// Clicks the cursor pane with the option at 0, 1 and a stray value, and a neighbouring pane for
// comparison.
TEST(MainFrame, CursorPaneClickTogglesTheModeAndRedraws)
{
    Shell s;
    std::vector<unsigned> codes;
    s.app.shellSlots.mapView = [&](unsigned code, std::intptr_t) { codes.push_back(code); };
    // A reference to the option itself, so setting it prepares the next click and reading it shows
    // what the click did.
    std::int32_t& mode = s.app.options->reservedInt2;
    struct Case { int pane; std::int32_t before, after; };
    // 0 and 1 swap, and the stray 7 becomes 1, so a value other than 1 counts as off. Pane 3
    // leaves the option as it is.
    for (const Case& c : {Case{2, 0, 1}, Case{2, 1, 0}, Case{2, 7, 1}, Case{3, 0, 0}}) {
        mode = c.before;
        codes.clear();
        QTest::mouseClick(s.frame->StatusBar()->Pane(c.pane), Qt::LeftButton);
        EXPECT_EQ(mode, c.after) << c.pane << " " << c.before;
        // Exactly one 1124 for each click, and also for pane 3, where the option did not change.
        EXPECT_EQ(codes, std::vector<unsigned>{1124});
    }
}

// Three programs in a row share the profile: the first changes two panes and closes, the second
// finds them changed, the third resets them.
TEST(MainFrame, LayoutIsKeptAcrossRestartsAndResetByTheFactoryReset)
{
    CProfile::DeleteSection(QStringLiteral("Workspace"));
    {
        Shell s;
        // Fixes the starting point: pane 161 is hidden and 158 is shown by default, so the two
        // triggers below turn both round.
        EXPECT_TRUE(s.frame->Pane(161)->isHidden());
        EXPECT_FALSE(s.frame->Pane(158)->isHidden());
        EXPECT_EQ(s.frame->Pane(158)->windowTitle(), QStringLiteral("Real Time Activity"));
        s.frame->Action(33606)->trigger();   // Echogram (Lo) shown
        s.frame->Action(33791)->trigger();   // Activity View hidden
        EXPECT_TRUE(s.frame->Action(33606)->isChecked());
        EXPECT_FALSE(s.frame->Action(33791)->isChecked());
        // Closed properly before the Shell goes away, so the window gets the chance to store its
        // layout.
        EXPECT_TRUE(s.frame->close());
    }
    {
        Shell s;
        EXPECT_FALSE(s.frame->Pane(161)->isHidden());
        EXPECT_TRUE(s.frame->Pane(158)->isHidden());
        SaveScreen(Grab(s.frame.get()), QStringLiteral("mainframe_restored_layout"));
    }
    CProfile::WriteInt(QStringLiteral("Preferences"), QStringLiteral("ResetDockingWindows"), 1);
    {
        // The frame inside this Shell is built before the reset runs, so it is not examined; the
        // one built after the reset is.
        Shell s(false);
        s.app.ApplyFactoryResets();
        CMainFrame fresh(&s.app);
        EXPECT_TRUE(fresh.Pane(161)->isHidden());
        EXPECT_FALSE(fresh.Pane(158)->isHidden());
    }
}

// Compares the default bar with a fixed list of commands, so a button that disappears or loses its
// picture is named by its id.
TEST(MainFrame, StandardToolBarHoldsEveryButtonWithAPicture)
{
    CProfile::DeleteSection(QStringLiteral("Workspace"));
    Shell s;
    QToolBar* bar = s.frame->ToolBar();
    // The buttons without labels, then the labelled ones; 33057, 33059, 33061 and 33414 are
    // commands of no window and stay off.
    const int pictureOnly[] = {57609, 33777, 33054, 33053, 57643, 57644, 33827, 33828, 33830, 33829,
                               32885, 32773, 32776, 33157, 33152, 33124, 33538, 33661, 57664};
    const int labelled[] = {57600, 57601, 57603, 32857, 33497, 33139, 33156, 32787, 126};
    // Gives null both when the frame has no such action and when the action is not on this bar, so
    // the commands that must stay off can be tested in the same way.
    auto button = [&](int id) -> QToolButton* {
        QAction* a = s.frame->Action(id);
        return a && bar->actions().contains(a) ? qobject_cast<QToolButton*>(bar->widgetForAction(a)) : nullptr;
    };
    for (int id : pictureOnly) {
        QToolButton* b = button(id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly) << id;
        // A picture that is drawn, not an empty square.
        const QImage picture = s.frame->Action(id)->icon().pixmap(24, 24).toImage();
        ASSERT_FALSE(picture.isNull()) << id;
        // Counts the pixels that are more than half opaque. A picture of 24 by 24 has 576; more
        // than 40 of them must be drawn, which an empty or nearly empty picture fails.
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                inked += qAlpha(picture.pixel(x, y)) > 128;
        EXPECT_GT(inked, 40) << id;
        EXPECT_FALSE(s.frame->Action(id)->toolTip().isEmpty()) << id;
    }
    for (int id : labelled) {
        ASSERT_NE(button(id), nullptr) << id;
        EXPECT_NE(button(id)->toolButtonStyle(), Qt::ToolButtonIconOnly) << id;
    }
    for (int id : {33057, 33059, 33061, 33414})
        EXPECT_EQ(button(id), nullptr) << id;
    // Each picture is its own.
    for (size_t i = 0; i < std::size(pictureOnly); ++i)
        for (size_t j = i + 1; j < std::size(pictureOnly); ++j)
            EXPECT_NE(s.frame->Action(pictureOnly[i])->icon().pixmap(24, 24).toImage(),
                      s.frame->Action(pictureOnly[j])->icon().pixmap(24, 24).toImage())
                << pictureOnly[i] << " " << pictureOnly[j];
    s.frame->resize(1900, 800);
    ASSERT_TRUE(DeliverQueued());
    SaveScreen(Grab(bar), QStringLiteral("mainframe_standard_toolbar"));
}

// Plays the dialog as a user would and restarts the program twice: once to see the new bar return,
// once to see the deleted bar stay away.
TEST(MainFrame, UserToolBarsMadeInCustomizeComeBackAtTheNextStart)
{
    CProfile::DeleteSection(QStringLiteral("Workspace"));
    // Held by pointer so that the whole program, app and frame together, can be ended and started
    // again within the test.
    auto shell = std::make_unique<Shell>();
    // In the dialog the user names a bar, makes it, and adds Print Preview and Undo from the
    // commands of the menus; the lists show the texts without their "&" marks.
    // The user opens the dialog and turns to its Toolbars page.
    auto inCustomize = [](const std::function<void(CDialogCustomize*)>& steps) {
        // The steps are copied into the timer, because the parameter is gone by the time it fires.
        // The timer must be set before the dialog is opened, as the action returns only after the
        // dialog has closed.
        QTimer::singleShot(50, [steps]() {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = dynamic_cast<CDialogCustomize*>(w); dialog && dialog->isVisible()) {
                    auto* pages = dialog->findChild<QTabWidget*>();
                    EXPECT_EQ(pages->tabText(1), QStringLiteral("Toolbars"));
                    pages->setCurrentIndex(1);
                    steps(dialog);
                }
        });
    };
    // Selects the row of a command and returns its text, so one call both prepares the Add button
    // and records what the user would read; an unknown key selects nothing and gives an empty
    // text.
    auto pick = [](QListWidget* list, const QString& key) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == key) {
                list->setCurrentRow(i);
                return list->item(i)->text();
            }
        return QString();
    };
    QStringList commandTexts, standardTexts;
    // This only queues the steps; they run when the Customize action is triggered further down,
    // and the lists they fill are valid from then on.
    inCustomize([&](CDialogCustomize* dialog) {
        auto* standard = dialog->findChild<QListWidget*>(QStringLiteral("buttons"));
        for (int i = 0; i < standard->count(); ++i)
            standardTexts << standard->item(i)->text();
        dialog->NameEdit()->setText(QStringLiteral("Survey"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("new")), Qt::LeftButton);
        commandTexts << pick(dialog->CommandList(), QStringLiteral("57609"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("add")), Qt::LeftButton);
        commandTexts << pick(dialog->CommandList(), QStringLiteral("57643"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("add")), Qt::LeftButton);
        commandTexts << pick(dialog->CommandList(), QStringLiteral("33157"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("add")), Qt::LeftButton);
        // A second bar, made and deleted again.
        dialog->NameEdit()->setText(QStringLiteral("Scratch"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("new")), Qt::LeftButton);
        EXPECT_EQ(dialog->BarList()->count(), 2);
        // The bar just made is the selected one, so Delete takes Scratch and leaves Survey.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("delete")), Qt::LeftButton);
        dialog->BarList()->setCurrentRow(0);
        dialog->resize(900, 460);
        EXPECT_TRUE(DeliverQueued());
        SaveScreen(dialog->grab().toImage(), QStringLiteral("mainframe_customize_toolbars"));
        // The steps must end by closing the dialog, or the trigger that opened it would never
        // return.
        dialog->accept();
    });
    shell->frame->Action(126)->trigger();
    EXPECT_EQ(commandTexts, (QStringList{"Print Preview", "Undo", "Display map north up"}));
    for (const QString& text : standardTexts)
        EXPECT_FALSE(text.contains(QLatin1Char('&'))) << qPrintable(text);
    EXPECT_TRUE(standardTexts.contains(QStringLiteral("Undo")));
    // A user bar is found by its id as object name; 59432 is the first id given out, 59433 would
    // be the second.
    auto barOf = [](CMainFrame* frame) { return frame->findChild<QToolBar*>(QStringLiteral("59432")); };
    auto buttons = [](QToolBar* bar) {
        QStringList ids;
        for (QAction* a : bar->actions())
            if (!a->isSeparator())
                ids << a->objectName();
        return ids;
    };
    QToolBar* bar = barOf(shell->frame.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Survey"));
    // The three commands in the order they were added, followed by 126, the Customize command,
    // which the bar gets without being asked.
    EXPECT_EQ(buttons(bar), (QStringList{"57609", "57643", "33157", "126"}));
    // Scratch was made and deleted within the same dialog, so no trace of it may reach the window.
    EXPECT_EQ(shell->frame->findChild<QToolBar*>(QStringLiteral("59433")), nullptr);
    EXPECT_TRUE(bar->isVisible());

    // The program ends and starts again: the bar is back with its buttons, where it was.
    EXPECT_TRUE(shell->frame->close());
    // The app goes as well as the frame, so what the next Shell shows must come from the profile.
    shell.reset();
    shell = std::make_unique<Shell>();
    bar = barOf(shell->frame.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Survey"));
    EXPECT_EQ(buttons(bar), (QStringList{"57609", "57643", "33157", "126"}));
    EXPECT_TRUE(bar->isVisible());
    ASSERT_TRUE(DeliverQueued());
    SaveScreen(Grab(bar), QStringLiteral("mainframe_user_toolbar"));

    // Renamed, one button removed; then deleted, and gone at the next start. Cancel keeps all.
    inCustomize([&](CDialogCustomize* dialog) {
        dialog->BarList()->setCurrentRow(0);
        dialog->NameEdit()->setText(QStringLiteral("Checks"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("rename")), Qt::LeftButton);
        // Row 1 is the second button, 57643; the expected list below lacks just that one.
        dialog->ButtonList()->setCurrentRow(1);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("remove")), Qt::LeftButton);
        dialog->accept();
    });
    shell->frame->Action(126)->trigger();
    // The pointer from before the dialog is still used, so a renamed bar stays the same object and
    // is not built anew.
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Checks"));
    EXPECT_EQ(buttons(bar), (QStringList{"57609", "33157", "126"}));
    inCustomize([&](CDialogCustomize* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("delete")), Qt::LeftButton);
        dialog->reject();
    });
    shell->frame->Action(126)->trigger();
    // The bar was deleted in the dialog and then cancelled: the same object must still be there,
    // not a copy made again.
    ASSERT_EQ(barOf(shell->frame.get()), bar);
    inCustomize([&](CDialogCustomize* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("delete")), Qt::LeftButton);
        dialog->accept();
    });
    shell->frame->Action(126)->trigger();
    EXPECT_EQ(barOf(shell->frame.get()), nullptr);
    EXPECT_TRUE(shell->frame->close());
    shell.reset();
    shell = std::make_unique<Shell>();
    // The deletion has to be stored too; otherwise the bar would return from the earlier state.
    EXPECT_EQ(barOf(shell->frame.get()), nullptr);
}

// Tests the user tool bars on a plain QMainWindow with a single menu command, without the frame or
// the app, so limits and broken input can be tried directly.
TEST(UserToolBars, AtMostTenAndDamagedStateGivesNoBars)
{
    QMainWindow window;
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("&File"));
    QAction* print = menu->addAction(QStringLiteral("&Print...\tCtrl+P"));
    // The number in the action's data is what ties it to the command key 57607 used in the bar
    // state.
    print->setData(57607);
    CUserToolBars bars(&window, nullptr);
    // Gets twelve entries, one below the first id and one above the last, and then a second entry
    // for the first id. These three must be dropped, which leaves ten.
    std::vector<SUserToolBar> state;
    for (int id = CUserToolBars::FirstId - 1; id <= CUserToolBars::LastId + 1; ++id)
        state.push_back({id, QStringLiteral("Bar %1").arg(id), {QStringLiteral("57607"), QStringLiteral("99999")}});
    state.push_back({CUserToolBars::FirstId, QStringLiteral("again"), {}});
    bars.SetState(state);
    ASSERT_EQ(bars.State().size(), 10u);
    // With the size, the two ends show that the ids outside the range went and those inside
    // stayed.
    EXPECT_EQ(bars.State().front().id, CUserToolBars::FirstId);
    EXPECT_EQ(bars.State().back().id, CUserToolBars::LastId);
    // The unknown command stays in the state but makes no button.
    EXPECT_EQ(bars.Bar(CUserToolBars::FirstId)->actions(), QList<QAction*>{print});
    // Saving and parsing must give back the same bars, including the command that has no action.
    EXPECT_EQ(CUserToolBars::ParseState(bars.SaveState()), bars.State());
    // Empty text, text cut off in two ways, an object where a list is expected, and an id that is
    // not a number. The ten bars from above still exist at the first pass, so it also shows that a
    // failed restore removes the old bars.
    for (const char* damaged : {"", "{", "[1,2", "{\"id\":59432}", "[{\"id\":\"x\"}]"}) {
        bars.RestoreState(QString::fromLatin1(damaged));
        EXPECT_TRUE(bars.State().empty()) << damaged;
        EXPECT_EQ(window.findChildren<QToolBar*>().size(), 0) << damaged;
    }
    // The rules for a menu text shown in a list: a single & goes, a double one becomes one &, a
    // tab and the shortcut after it are cut off, and a line break becomes a space.
    EXPECT_EQ(CUserToolBars::PlainText(QStringLiteral("Print Pre&view")), QStringLiteral("Print Preview"));
    EXPECT_EQ(CUserToolBars::PlainText(QStringLiteral("&Print...\tCtrl+P")), QStringLiteral("Print..."));
    EXPECT_EQ(CUserToolBars::PlainText(QStringLiteral("Salt && &Pepper")), QStringLiteral("Salt & Pepper"));
    EXPECT_EQ(CUserToolBars::PlainText(QStringLiteral("Measure\nTools")), QStringLiteral("Measure Tools"));

    // The dialog: ten bars at most, then New is off; Cancel leaves the bars as they were.
    bars.SetState(state);
    {
        CDialogCustomize dialog(bars, &window);
        dialog.show();
        // All ten ids are in use, so there is none left for a new bar.
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("new"))->isEnabled());
        // The window's menus hold one command, and the list takes its commands from there; the
        // unknown 99999 in the bars is not offered.
        EXPECT_EQ(dialog.CommandList()->count(), 1);
        EXPECT_EQ(dialog.CommandList()->item(0)->text(), QStringLiteral("Print..."));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("delete")), Qt::LeftButton);
        // The dialog works on its own copy: there the deletion frees a place at once, while the
        // bars of the window change only with OK.
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("new"))->isEnabled());
        dialog.reject();
    }
    EXPECT_EQ(bars.State().size(), 10u);
    {
        CDialogCustomize dialog(bars, &window);
        dialog.show();
        // Row 9 is the last of the ten bars and so the one with the last id.
        dialog.BarList()->setCurrentRow(9);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("delete")), Qt::LeftButton);
        dialog.NameEdit()->setText(QStringLiteral("New one"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("new")), Qt::LeftButton);
        dialog.accept();
    }
    ASSERT_EQ(bars.State().size(), 10u);
    // The new bar takes over the id that the deletion freed, which is why the last entry has the
    // last id again under a new name.
    EXPECT_EQ(bars.State().back().id, CUserToolBars::LastId);
    EXPECT_EQ(bars.State().back().name, QStringLiteral("New one"));
    // The commands of the deleted bar must not return along with its id.
    EXPECT_TRUE(bars.State().back().commands.isEmpty());
    EXPECT_EQ(window.findChildren<QToolBar*>().size(), 10);
}

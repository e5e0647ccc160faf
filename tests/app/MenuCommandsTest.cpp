// Every command of the main window's menus, of its tool bar's drop-down, of the map's context menu
// and of the project explorer's context menus, chosen as a user chooses it, in the program as the
// executable plugs it together. Each window that opens is noted and closed (Cancel, No). A command
// may answer "not available yet" only while it is listed in kWaiting, and never for a window that
// exists in the source: such a window is built but unreachable.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QToolBar>
#include <QDirIterator>
#include <QDockWidget>
#include <QLabel>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cxxabi.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

#include "AppSetUp.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "foundation/HelperFiles.h"
#include "foundation/TraceLog.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "map/ui/SurveyView.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/MapLayerList.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Waypoints.h"
#include "shell/dialogs/DialogValue.h"
#include "shell/ShellTestHelpers.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/explorer/ViewProject.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

using namespace shelltest;

namespace {

// Commands whose windows other parts of the program still have to supply: where the user finds
// the command, and the window it asks for. Remove a line when its window lands.
struct Waiting {
    const char* where;
    const char* request;
};
const std::vector<Waiting> kWaiting = {};

// Commands left out, and why: each starts another program or ends the window under test.
const std::set<int> kNotRun = {
    ID_APP_EXIT, ID_VESSEL_DESIGNER, ID_COORDINATE_CONVERSION, ID_COORDINATE_CALCULATOR, ID_GEOID_CONVERTER,
    ID_EGM2008_EXTRACTOR, ID_USER_MANUAL, ID_EXPLORER_TERRAIN_VIEWER,
    ID_OPEN_DATA_FOLDER, ID_EXPLORER_SHOW_FOLDER, // the desktop's file browser
    ID_MAP_WEB_MAP,                               // the web browser
    ID_FILE_PRINT_DIRECT,                         // the default printer (run below when there is none)
};
// New Project empties the project before its dialog opens: it runs once, after all others.
const int kRunLast = ID_FILE_NEW;

QString ClassName(const QObject* object)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && name ? name : typeid(*object).name());
    std::free(name);
    return result;
}

// The classes defined in the program's headers.
QSet<QString> DefinedClasses()
{
    QSet<QString> classes;
    const QRegularExpression definition(QStringLiteral("\\bclass\\s+(C\\w+)\\b[^;{()]*\\{"));
    for (const char* folder : {"/src", "/plugins"}) {
        QDirIterator it(QStringLiteral(BV_SOURCE_DIR) + QLatin1String(folder), {QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = definition.globalMatch(text); m.hasNext();)
                classes.insert(m.next().captured(1));
        }
    }
    return classes;
}

QString Plain(const QString& text)
{
    QString t = text.section(QLatin1Char('\t'), 0, 0);
    t.remove(QLatin1Char('&'));
    if (t.endsWith(QLatin1String("...")))
        t.chop(3);
    return t;
}

} // namespace

// Not file-local, as the fixture below that holds one: what one command did, and the closer of
// the windows it opens.
struct Outcome {
    QStringList windows;    // classes of the windows it opened
    QStringList missing;    // the windows it reported as not available yet
    QStringList labels;     // the texts the opened windows showed
};

// Notes and closes every window that opens while a command runs: modal dialogs as they open,
// modeless windows afterwards. Message boxes are answered No or Cancel where they ask.
class CWindowCloser {
public:
    CWindowCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { Sweep(); });
        m_timer.start(10);
    }

    Outcome Run(const std::function<void()>& command)
    {
        m_before.clear();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_before.insert(w);
        m_outcome = Outcome();
        m_contextChoice = -1;
        m_active = true;
        command();
        // A window the command opened through a queued call is up before the last sweep, and
        // what that sweep closed is gone before the next command.
        EXPECT_TRUE(DeliverQueued());
        Sweep();
        EXPECT_TRUE(DeliverQueued());
        m_active = false;
        return m_outcome;
    }

    // The next context menu that pops up gets this item chosen with the keyboard.
    int m_contextChoice = -1;

private:
    void Sweep()
    {
        if (!m_active)
            return;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->data().toInt() == m_contextChoice)
                    chosen = a;
            m_contextChoice = -1;
            if (chosen) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || m_before.contains(w) || qobject_cast<QMenu*>(w))
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                if (box->objectName() == QLatin1String("NotAvailableYet"))
                    m_outcome.missing << box->property("request").toString();
                else
                    m_outcome.windows << QStringLiteral("QMessageBox: ") + box->text();
                bool answered = false;
                for (auto button : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Close})
                    if (QAbstractButton* b = box->button(button); b && !answered) {
                        answered = true;
                        b->click();
                    }
                if (!answered)
                    box->reject();
                continue;
            }
            QString name = ClassName(w);
            for (QLabel* label : w->findChildren<QLabel*>()) {
                m_outcome.labels << label->text();
                // An error report shows what went wrong.
                if (name.startsWith(QLatin1String("CDialogError")) && !label->text().isEmpty())
                    name += QStringLiteral(" [") + label->text() + QLatin1Char(']');
            }
            m_outcome.windows << name;
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
        }
    }

    QTimer m_timer;
    bool m_active = false;
    QSet<QWidget*> m_before;
    Outcome m_outcome;
};

// Not file-local: the test derives from it.
class MenuCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileChooserOverride() = [](SFileRequest&) { return QStringList(); };
        app.shellSlots.clearProject = [this]() { objects.Clear(); };
        ASSERT_NO_FATAL_FAILURE(apptest::PlugInOnUtmGrid(app, objects));
        QString folder;
        ASSERT_NO_FATAL_FAILURE(apptest::OpenNewProject(app, QStringLiteral("menus"), QStringLiteral("Menus.bvp"), &folder));
        ASSERT_NO_FATAL_FAILURE(apptest::ShowMainFrame(app, frame, nullptr, QSize(1200, 800)));
        FillProject();
    }

    void TearDown() override
    {
        frame.reset();
        CWiring::UnplugAll(app, objects);
        app.shellSlots.clearProject = nullptr;
        FileChooserOverride() = nullptr;
    }

    // One object of every kind, so that every object menu of the explorer shows.
    void FillProject()
    {
        CProjectLists& lists = ProjectLists();
        ASSERT_TRUE(lists.comments && lists.waypoints && lists.routes && lists.areas && lists.layers);
        auto* comment = new CComment;
        comment->text = QStringLiteral("Quay");
        comment->latitude = 51.9;
        comment->longitude = 4.1;
        lists.comments->Add(comment);
        lists.waypoints->AddNew();
        lists.routes->AddNew();
        CArea* area = lists.areas->AddNew();
        area->AddVertex(500000, 5700000);
        area->AddVertex(500100, 5700000);
        area->AddVertex(500100, 5700100);
        app.sections->Add(new CSection(500000, 5700000, 500200, 5700000));
        auto* sounding = new CSounding;
        sounding->name = QStringLiteral("Soundings 1");
        app.soundings->Add(sounding);
        // A raw data file with its sample file beside it (the echogram digitiser's).
        const QString raw = GetProjectRawDataFolder();
        auto* file = new CRawDataFile;
        file->path = raw + QStringLiteral("RAW00001.RAW");
        file->name = QStringLiteral("RAW00001");
        QFile sample(raw + QStringLiteral("BIN00001.RAW"));
        ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
        app.rawDataFiles->Add(file);
        // Layers whose files are absent stay in the list as failed layers.
        for (const auto& [name, kind, format] : {std::tuple{"chart.dxf", 1, 2}, std::tuple{"depths.mtx", 3, 13},
                                                  std::tuple{"scan.tif", 4, 3}}) {
            SMapLayerRecord record;
            record.name = QString::fromLatin1(name);
            record.file = GetProjectFolder() + record.name;
            record.kind = kind;
            record.format = format;
            lists.layers->OpenAndAddLayer(record, record.file);
        }
        ASSERT_NE(Explorer(), nullptr);
        Explorer()->FillTree();
    }

    CViewProject* Explorer() const
    {
        QDockWidget* pane = frame->Pane(157);
        return pane ? dynamic_cast<CViewProject*>(pane->widget()) : nullptr;
    }

    // Runs a command and files what it did under where the user found it.
    void Record(const QString& where, const std::function<void()>& command)
    {
        const Outcome o = closer.Run(command);
        for (const QString& request : o.missing)
            missing[where] << request;
        if (!o.windows.isEmpty())
            opened[where] = o.windows;
        labels[where] = o.labels;
        // A command that started recording is stopped again, so that the next one finds the
        // project as it was.
        if (app.options->recording)
            frame->OnToggleRecording();
        ++run;
    }

    void RunMenu(QMenu* menu, const QString& path)
    {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            if (a->menu()) {
                RunMenu(a->menu(), path + Plain(a->text()) + QStringLiteral(" > "));
                continue;
            }
            const int id = a->data().toInt();
            // Recent projects carry no command id: they open another project.
            if (id == 0 || kNotRun.count(id) || id == kRunLast)
                continue;
            frame->UpdateCommandUI();
            if (!a->isEnabled())
                continue;
            Record(path + Plain(a->text()), [a]() { a->trigger(); });
        }
    }

    // The explorer's menu of a node, each item chosen on a freshly selected node (commands rebuild
    // the tree). node() finds the node again after each command.
    void RunExplorerMenu(const QString& where, const std::function<QTreeWidgetItem*()>& node)
    {
        CViewProject* explorer = Explorer();
        std::vector<std::pair<int, QString>> items;
        {
            std::unique_ptr<QMenu> menu(explorer->CreateContextMenu(node()));
            ASSERT_NE(menu, nullptr) << qPrintable(where);
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isEnabled())
                    items.emplace_back(a->data().toInt(), Plain(a->text()));
        }
        for (const auto& [id, text] : items) {
            if (kNotRun.count(id) || id == kRunLast)
                continue;
            QTreeWidgetItem* n = node();
            ASSERT_NE(n, nullptr) << qPrintable(where);
            explorer->Tree()->setCurrentItem(n);
            std::unique_ptr<QMenu> menu(explorer->CreateContextMenu(n));
            QAction* action = nullptr;
            for (QAction* a : menu->actions())
                if (a->data().toInt() == id)
                    action = a;
            ASSERT_NE(action, nullptr) << qPrintable(where + text);
            Record(QStringLiteral("Project Explorer > ") + where + QStringLiteral(" > ") + text,
                   [action]() { action->trigger(); });
        }
    }

    CSurveyApp app;
    CProjectObjects objects{&app};
    std::unique_ptr<CMainFrame> frame;
    CWindowCloser closer;
    std::map<QString, QStringList> missing;
    std::map<QString, QStringList> opened;
    std::map<QString, QStringList> labels;
    int run = 0;
};

TEST_F(MenuCommands, OnlyTheListedCommandsWaitForTheirWindows)
{
    // The main menu and the Measure Tools drop-down of the tool bar.
    for (QAction* m : frame->menuBar()->actions())
        RunMenu(m->menu(), Plain(m->text()) + QStringLiteral(" > "));
    ASSERT_NE(frame->MeasureToolsButton(), nullptr);
    RunMenu(frame->MeasureToolsButton()->menu(), QStringLiteral("Measure Tools > "));

    // The map's context menu, from a right click on an empty spot.
    CSurveyView* view = CSurveyView::GetMapView();
    ASSERT_NE(view, nullptr);
    auto runMapMenu = [&](QPoint at, bool hit) {
        std::vector<std::pair<int, QString>> items;
        {
            ASSERT_EQ(view->HitTest(at, false, false), hit);
            std::unique_ptr<QMenu> menu(view->BuildContextMenu(at, hit));
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    items.emplace_back(a->data().toInt(), Plain(a->text()));
        }
        for (const auto& [id, text] : items) {
            if (kNotRun.count(id))
                continue;
            Record(QStringLiteral("Map view > ") + text, [&, id = id]() {
                closer.m_contextChoice = id;
                QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at);
            });
        }
    };
    runMapMenu(QPoint(20, 20), false);
    // ... and on a section drawn through the middle of the map.
    CChartView* chart = MapContext().chartView;
    ASSERT_NE(chart, nullptr);
    double cx = 0, cy = 0;
    chart->GetCenter(cx, cy);
    const double w = chart->GetMaxX() - chart->GetMinX();
    app.sections->Add(new CSection(cx - w / 8, cy, cx + w / 8, cy));
    view->RedrawData(true);
    runMapMenu(QPoint(qRound(chart->WorldToScreenX(cx, cy)), qRound(chart->WorldToScreenY(cx, cy))), true);

    // The explorer's menus: the root, each group and one object of each group.
    CViewProject* explorer = Explorer();
    RunExplorerMenu(QStringLiteral("Project"), [explorer]() { return explorer->Root(); });
    const char* const groups[] = {"Maps", "Matrices", "Raw Data", "Soundings", "Sidescan Files", "Waypoints",
                                  "Comments", "Boundaries", "Sections", "Routes"};
    const char* const objectNames[] = {"map", "matrix", "raw data file", "sounding", "side scan image", "waypoint",
                                       "comment", "boundary", "section", "route"};
    for (int g = 0; g < CViewProject::kGroupCount; ++g)
        RunExplorerMenu(QString::fromLatin1(groups[g]), [explorer, g]() { return explorer->GroupNode(g); });
    for (int g = 0; g < CViewProject::kGroupCount; ++g)
        RunExplorerMenu(QString::fromLatin1(objectNames[g]), [explorer, g]() {
            QTreeWidgetItem* group = explorer->GroupNode(g);
            return group && group->childCount() > 0 ? group->child(0) : nullptr;
        });
    frame->UpdateCommandUI();
    Record(QStringLiteral("File > New Project"), [this]() { frame->Action(kRunLast)->trigger(); });
    EXPECT_GT(run, 150);

    // A window that exists must be reachable.
    const QSet<QString> defined = DefinedClasses();
    ASSERT_TRUE(defined.contains(QStringLiteral("CDialogCoordSys")));
    for (const auto& [where, requests] : missing)
        for (const QString& request : requests)
            EXPECT_FALSE(defined.contains(request))
                << qPrintable(where) << ": " << qPrintable(request) << " exists, yet the command says it is not available yet";

    // The table of waiting commands is exactly what still waits.
    std::set<std::pair<QString, QString>> expected, seen;
    for (const Waiting& w : kWaiting)
        expected.emplace(QString::fromLatin1(w.where), QString::fromLatin1(w.request));
    for (const auto& [where, requests] : missing)
        for (const QString& request : requests)
            seen.emplace(where, request);
    for (const auto& s : seen)
        EXPECT_TRUE(expected.count(s)) << qPrintable(s.first) << " says " << qPrintable(s.second)
                                       << " is not available yet, and is not in the table of waiting commands";
    for (const auto& e : expected)
        EXPECT_TRUE(seen.count(e)) << qPrintable(e.first) << " no longer waits for " << qPrintable(e.second)
                                   << ": remove it from the table";

    // Each of the four commands that used to say "not available yet" opens its window; the
    // analyser shows the file it was opened on.
    const std::pair<const char*, const char*> opens[] = {
        {"Utilities > Manage Coordinate Systems", "CDialogCoordSys"},
        {"Utilities > Unit Conversion", "CDialogUnitConverter"},
        {"Project Explorer > Project > Show project properties", "CDialogProject"},
        {"Project Explorer > raw data file > Analyze Data", "CDialogAnalyze"},
        {"Project Explorer > Sidescan Files > Import Data Wizard", "CPropSheetSideScan"},
        {"Project Explorer > Sidescan Files > Manage Files", "CDialogSideScanFiles"},
        {"Project Explorer > Sidescan Files > Display Options", "CDialogSidescanOptions"},
        {"Project Explorer > side scan image > Waterfall Display", "CDialogWaterfall"},
    };
    for (const auto& [where, window] : opens)
        EXPECT_EQ(opened[QString::fromLatin1(where)], QStringList{QString::fromLatin1(window)}) << where;
    EXPECT_TRUE(labels[QStringLiteral("Project Explorer > raw data file > Analyze Data")].join(QLatin1Char('|')).contains(
        QStringLiteral("RAW00001")));

    // The windows the commands opened, for a person reading the log.
    for (const auto& [where, windows] : opened)
        std::printf("%s: %s\n", qPrintable(where), qPrintable(windows.join(QStringLiteral(", "))));
}

namespace {

// Runs steps on the first visible top-level window of type T once it shows (a modal dialog
// opened by the command that follows).
template <class T>
void WhenShown(std::function<void(T*)> steps)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, steps]() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<T*>(w); window && window->isVisible()) {
                timer->stop();
                timer->deleteLater();
                steps(window);
                return;
            }
    });
    timer->start(20);
}

// The menu item of a command anywhere in the menu bar, with the path of menus to it.
QAction* MenuItem(QMenu* menu, int id, QString& path)
{
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* found = MenuItem(a->menu(), id, path)) {
                path = Plain(a->text()) + QStringLiteral(" > ") + path;
                return found;
            }
        } else if (!a->isSeparator() && a->data().toInt() == id) {
            path = Plain(a->text());
            return a;
        }
    }
    return nullptr;
}

} // namespace

TEST_F(MenuCommands, MapCommandsAreInTheMenusAndOnTheToolBarAndDoTheirWork)
{
    // Every command of the command tables with a menu text is in a menu, under that text.
    const std::tuple<int, const char*, const char*> items[] = {
        {ID_FILE_PRINT, "&Print...", "File > Print"},
        {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "File > Print Preview"},
        {ID_VIEW_COPY, "&Copy view to clipboard", "Edit > Copy view to clipboard"},
        {ID_VIEW_FIT_ALL, "Fit chart to window", "Map > Fit chart to window"},
        {ID_VIEW_NORTH_UP, "Display map north up", "Map > Display map north up"},
        {ID_VIEW_ROTATE, "Rotate Map Clockwise with the specified amount", "Map > Rotate Map Clockwise with the specified amount"},
        {ID_FILE_PRINT_DIRECT, "Quick Print", "File > Quick Print"},
    };
    frame->UpdateCommandUI();
    for (const auto& [id, text, where] : items) {
        QAction* found = nullptr;
        QString path;
        for (QAction* m : frame->menuBar()->actions())
            if (!found && m->menu()) {
                path.clear();
                if ((found = MenuItem(m->menu(), id, path)))
                    path = Plain(m->text()) + QStringLiteral(" > ") + path;
            }
        ASSERT_NE(found, nullptr) << id;
        EXPECT_EQ(found->text(), QString::fromLatin1(text)) << id;
        EXPECT_EQ(path, QString::fromLatin1(where)) << id;
        EXPECT_TRUE(found->isEnabled()) << id;
    }
    EXPECT_EQ(frame->Action(ID_FILE_PRINT)->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));

    // Every command of the Standard tool bar's list is on the bar.
    QToolBar* bar = frame->ToolBar();
    const int onBar[] = {57609, 33777, 33054, 33053, 57643, 57644, 33827, 33828, 33830, 33829,
                         32885, 32773, 32776, 33157, 33152, 33124, 33538, 33661, 57664};
    auto button = [&](int id) { return qobject_cast<QToolButton*>(bar->widgetForAction(frame->Action(id))); };
    for (int id : onBar) {
        ASSERT_NE(frame->Action(id), nullptr) << id;
        EXPECT_TRUE(bar->actions().contains(frame->Action(id))) << id;
        EXPECT_NE(button(id), nullptr) << id;
    }

    CSurveyView* view = CSurveyView::GetMapView();
    CChartView* chart = MapContext().chartView;
    ASSERT_TRUE(view && chart);

    // North up from its button turns a rotated map back; rotate sets the angle typed in.
    chart->SetRotation(30.0);
    QTest::mouseClick(button(ID_VIEW_NORTH_UP), Qt::LeftButton);
    EXPECT_EQ(chart->GetRotation(), 0.0);
    // The box says what it asks for: the map's angle in degrees, starting from the present one.
    QStringList asked;
    WhenShown<CDialogValue>([&asked](CDialogValue* dialog) {
        asked << dialog->windowTitle() << dialog->Label()->text() << dialog->ValueEdit()->text()
              << dialog->UnitLabel()->text();
        SaveScreen(dialog->grab().toImage(), QStringLiteral("mainframe_rotate_box"));
        dialog->ValueEdit()->setText(QStringLiteral("45"));
        dialog->accept();
    });
    QTest::mouseClick(button(ID_VIEW_ROTATE), Qt::LeftButton);
    EXPECT_EQ(chart->GetRotation(), 45.0);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Rotate Map"), QStringLiteral("Rotation angle:"), QStringLiteral("0"),
                                  QStringLiteral("degrees")}));
    frame->Action(ID_VIEW_NORTH_UP)->trigger();
    EXPECT_EQ(chart->GetRotation(), 0.0);

    // Pan up moves the view northwards.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    chart->GetCenter(x0, y0);
    QTest::mouseClick(button(ID_VIEW_PAN_UP), Qt::LeftButton);
    chart->GetCenter(x1, y1);
    EXPECT_NEAR(x1, x0, 1e-6);
    EXPECT_GT(y1, y0);

    // Fit from the menu: a view far off takes in the boundary and the section of the project.
    chart->ZoomToExtent(100000, 100000, 100010, 100010);
    view->RedrawAll();
    EXPECT_LT(chart->GetMaxX(), 500000);
    frame->Action(ID_VIEW_FIT_ALL)->trigger();
    EXPECT_LE(chart->GetMinX(), 500000);
    EXPECT_GE(chart->GetMaxX(), 500200);
    EXPECT_LE(chart->GetMinY(), 5700000);
    EXPECT_GE(chart->GetMaxY(), 5700100);

    // Copy view: the clipboard holds the chart as drawn, the size of the view.
    QGuiApplication::clipboard()->clear();
    QString copied;
    WhenShown<QMessageBox>([&copied](QMessageBox* box) {
        copied = box->text();
        box->accept();
    });
    frame->Action(ID_VIEW_COPY)->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !copied.isEmpty(); }, 10000));
    EXPECT_EQ(copied, QStringLiteral("The selected data has been successfully copied to the clipboard."));
    const QImage clip = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(clip.isNull());
    EXPECT_EQ(clip.size(), view->DataBitmap().size());
    const QPoint middle(clip.width() / 2, clip.height() / 2);
    EXPECT_EQ(clip.pixel(middle) & 0xFFFFFF, view->DataBitmap().pixel(middle) & 0xFFFFFF);

    // Print preview shows one landscape page of the chart.
    int previewPages = -1;
    bool landscape = false;
    WhenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
        auto* pages = preview->findChild<QPrintPreviewWidget*>();
        if (pages) {
            pages->updatePreview();
            previewPages = pages->pageCount();
            landscape = pages->orientation() == QPageLayout::Landscape;
        }
        preview->resize(900, 700);
        SaveScreen(preview->grab().toImage(), QStringLiteral("mainframe_print_preview"));
        preview->reject();
    });
    frame->Action(ID_FILE_PRINT_PREVIEW)->trigger();
    EXPECT_EQ(previewPages, 1);
    EXPECT_TRUE(landscape);

    // Quick Print prints on the default printer without asking; without one it says so in the log.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        frame->Action(ID_FILE_PRINT_DIRECT)->trigger();
        bvtrace::WaitForTraceWriters(10000);
        QFile trace(GetTracingFolder() + QStringLiteral("Trace_General.txt"));
        ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
        EXPECT_TRUE(trace.readAll().contains("[Survey] The map was not printed: there is no default printer."));
    }

    // Print into a PDF file: the print dialog's file printer, then one page with the chart on it.
    const QString pdf = bvtest::NewTempFolder(QStringLiteral("print")) + QStringLiteral("/chart.pdf");
    bool dialogShown = false;
    WhenShown<QPrintDialog>([&pdf, &dialogShown](QPrintDialog* dialog) {
        dialogShown = true;
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        EXPECT_TRUE(printers && file);
        if (printers && file) {
            printers->setCurrentIndex(printers->count() - 1);
            file->setText(pdf);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    frame->Action(ID_FILE_PRINT)->trigger();
    ASSERT_TRUE(PumpUntil([&] { return dialogShown; }, 10000));
    EXPECT_TRUE(dialogShown);
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly)) << qPrintable(pdf);
    EXPECT_TRUE(printed.read(5).startsWith("%PDF"));
    printed.close();
    // The page as a picture, for a person to look at; its middle is not blank paper.
    QProcess render;
    const QString png = QStringLiteral(BV_SCREENS_DIR) + QStringLiteral("/mainframe_printed_page");
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
                                               QStringLiteral("-singlefile"), pdf, png});
    if (render.waitForFinished(20000) && render.exitCode() == 0) {
        const QImage page(png + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        EXPECT_GT(page.width(), page.height());
        int inked = 0;
        for (int y = page.height() / 4; y < page.height() * 3 / 4; ++y)
            for (int x = page.width() / 4; x < page.width() * 3 / 4; ++x)
                inked += page.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(inked, 0);
    }
}

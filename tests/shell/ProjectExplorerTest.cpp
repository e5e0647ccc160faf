// The project explorer: the tree built from the project's lists, its check boxes, labels, font
// and expansion, its menus, and the commands that remove, restore, duplicate and archive.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "ShellTestHelpers.h"
#include "support/LogCapture.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperFiles.h"
#include "canvas/ViewPort.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/MapLayerList.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "shell/mainframe/AppCommands.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"
#include "shell/explorer/ViewProject.h"

using namespace shelltest;

namespace {

// The log kept for the test; the rest is still the application's: its project, and what the
// program posts to its main window.
class CLogBesideTheWindow : public bvtest::CLogCapture {
public:
    // The application is held by reference and must outlive the log. In these tests it is a member
    // of the fixture while the log is a local of a single case, so the order is given.
    explicit CLogBesideTheWindow(CSurveyApp& app) : m_app(app) {}
    // These overrides pass the call on unchanged, so a recording started in a test still reaches
    // the real main window and still finds the open project. What is not overridden keeps the
    // behaviour of CLogCapture, whose Texts() the tests read.
    void NotifyMainFrame(unsigned code, std::intptr_t value) override { m_app.NotifyMainFrame(code, value); }
    void NotifyMainFrameText(unsigned code, const QString& text) override { m_app.NotifyMainFrameText(code, text); }
    QString ActiveDocumentPath() const override { return m_app.ActiveDocumentPath(); }
    QString ActiveProjectFolder() const override { return m_app.ActiveProjectFolder(); }

private:
    CSurveyApp& m_app;
};

// Reads each plain file lying directly in the folder, keyed by its bare name; subfolders are not
// entered. A folder that is empty or absent gives an empty map, so a test that expects no files
// compares against an empty list of names.
std::map<QString, QByteArray> FolderBytes(const QString& folder)
{
    std::map<QString, QByteArray> bytes;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        // A file that cannot be opened gets no entry, so it shows up as a missing name in the
        // comparison rather than as empty content.
        if (f.open(QIODevice::ReadOnly))
            bytes[name] = f.readAll();
    }
    return bytes;
}

// The names come out in the map's sorted order, not in the order of the disk or of the project.
// Expected lists must therefore be written sorted, for example BIN00001 before RAW00001.
QStringList Names(const std::map<QString, QByteArray>& bytes)
{
    QStringList names;
    for (const auto& entry : bytes)
        names << entry.first;
    return names;
}

// A failed ASSERT returns only from this helper and not from the test, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop there. The file is flushed and closed when f goes out of scope,
// so the bytes are on disk once the call returns.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// An open project with a few objects of every kind, its lists handed to the explorer as the
// program does, and the main window (for the document's modified flag).
class ExplorerFixture : public ::testing::Test {
protected:
    // The order matters: the collections and the open project come first, then the main window,
    // then the lists with their objects, and the explorer last, so that its tree is built from
    // lists that are already filled.
    void SetUp() override
    {
        app.InitCollections();
        folder = bvtest::NewTempFolder(QStringLiteral("explorer"));
        ASSERT_TRUE(CreateProjectFolders(folder));
        ASSERT_TRUE(app.OpenProject(folder + QStringLiteral("/Harbour.prj")));
        frame = std::make_unique<CMainFrame>(&app);

        CProjectLists& l = ProjectLists();
        // ProjectLists() is shared by the whole program. It is reset to an empty set before the
        // pointers are filled in, so nothing set by an earlier test remains; the pointers then
        // refer to members of this fixture.
        l = CProjectLists();
        l.comments = &comments;
        l.waypoints = &waypoints;
        l.routes = &routes;
        l.areas = &areas;
        l.layers = &layers;
        l.history = &history;
        l.viewPort = &viewPort;
        // The index counts in layers.layers, not among the leaves of a group. With the layers set
        // below, the second leaf of Maps is layer 2, because the matrix at index 1 is listed in
        // another group.
        l.removeLayer = [this](int i) { layers.layers.erase(layers.layers.begin() + i); };
        // The file name is taken before the record is erased. After the erase the next record has
        // moved to index i, and the wrong file would be deleted.
        l.deleteLayerFiles = [this](int i) {
            QFile::remove(layers.layers[static_cast<size_t>(i)].file);
            layers.layers.erase(layers.layers.begin() + i);
        };
        l.setLayerVisible = [this](int i, bool v) { layers.layers[static_cast<size_t>(i)].visible = v; };

        // Three objects of each kind, told apart by i: the notes are numbered 1 to 3, the
        // waypoints get symbols 4, 5 and 6, the sections are called S1 to S3. Waypoints,
        // boundaries and routes are not named here, so their labels show the names that AddNew
        // gives.
        for (int i = 1; i <= 3; ++i) {
            auto* c = new CComment;
            c->text = QStringLiteral("Note %1").arg(i);
            c->latitude = 51.9 + i * 0.001;
            c->longitude = 4.1;
            comments.Add(c);
            CWaypoint* w = waypoints.AddNew();
            w->symbol = 3 + i;
            CArea* a = areas.AddNew();
            // Each boundary is a right triangle with two legs of equal length: 10, 20 and 30 for
            // the three of them.
            a->AddVertex(0, 0);
            a->AddVertex(10 * i, 0);
            a->AddVertex(10 * i, 10 * i);
            app.sections->Add(new CSection(0, i * 100.0, 500, i * 100.0));
            app.sections->GetAt(i - 1)->name = QStringLiteral("S%1").arg(i);
            routes.AddNew();
        }
        // Only one boundary and one route get a description, so the label checks see names with
        // and without a suffix in the same group.
        areas.GetAt(0)->description = QStringLiteral("dredged");
        routes.GetAt(1)->description = QStringLiteral("inbound");
        // The second section is the active one. The image check and the Set Active and Deactivate
        // menu checks rely on index 1 being active and index 0 not.
        app.sections->SetActive(app.sections->GetAt(1));
        auto* set = new CSounding;
        set->name = QStringLiteral("Soundings 1");
        set->comment = QStringLiteral("spring tide");
        app.soundings->Add(set);
        SMapLayerRecord map;
        map.name = QStringLiteral("chart.dxf");
        map.kind = 1;
        map.format = 2;
        SMapLayerRecord raster;
        raster.name = QStringLiteral("photo.tif");
        raster.kind = 2;
        raster.format = 3;
        // Marks this map as one that failed to load; the image test expects the failed variant for
        // its leaf.
        raster.loadFailed = true;
        SMapLayerRecord matrix;
        matrix.name = QStringLiteral("depths.mtx");
        matrix.kind = 3;
        matrix.format = 13;
        // The matrix stands between the two maps on purpose of the index checks: photo.tif is leaf
        // 1 of Maps but layer 2, so code that mixes up the two countings would change the matrix
        // instead.
        layers.layers = {map, matrix, raster};

        view = std::make_unique<CViewProject>(&app, nullptr);
        // The slot lets the program ask for a rebuild of this tree, for instance after an undo. It
        // reaches the view through the fixture, so it must be cleared before the view is
        // destroyed.
        app.shellSlots.refreshProjectExplorer = [this]() { view->FillTree(); };
        view->resize(320, 640);
        view->show();
        // Key presses, focus and screen grabs need a window that is really shown, so the test does
        // not start before that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // Takes things down against the order of SetUp. The refresh slot goes first because it uses
    // the view, then the view, then the shared lists whose pointers and lambdas refer to this
    // fixture. The application outlives the window, so its pointer to it is cleared after the
    // window is gone.
    void TearDown() override
    {
        app.shellSlots.refreshProjectExplorer = nullptr;
        view.reset();
        ProjectLists() = CProjectLists();
        FileChooserOverride() = nullptr;
        app.shellSlots.dialogs.clear();
        frame.reset();
        app.SetMainFrame(nullptr);
    }

    // The texts of a group's leaves from top to bottom. A group without a node gives an empty
    // list, the same as a group without children.
    QStringList Labels(int group) const
    {
        QStringList labels;
        QTreeWidgetItem* node = view->GroupNode(group);
        for (int i = 0; node && i < node->childCount(); ++i)
            labels << node->child(i)->text(0);
        return labels;
    }

    // Looks the leaf up anew on each call. Commands can rebuild the tree, so the tests ask again
    // after each step instead of keeping the pointer. The group must exist; an index past the last
    // child gives null.
    QTreeWidgetItem* Leaf(int group, int index) const { return view->GroupNode(group)->child(index); }

    // The explorer's keys and commands act on the tree's current item, so each of them is preceded
    // by a selection.
    void Select(QTreeWidgetItem* node) { view->Tree()->setCurrentItem(node); }

    void PressKey(Qt::Key key)
    {
        view->Tree()->setFocus();
        QTest::keyClick(view->Tree(), key);
    }

    // The menu that CreateContextMenu returns belongs to the caller and is freed here. Separators
    // become "-", so a comparison also covers the grouping, and a node without a menu gives an
    // empty list.
    QStringList MenuTexts(QTreeWidgetItem* node)
    {
        std::unique_ptr<QMenu> menu(view->CreateContextMenu(node));
        QStringList texts;
        if (menu)
            for (QAction* a : menu->actions())
                texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

    // The Edit menu's command as a user reaches it (its state refreshed first, as when idle).
    void Command(int id)
    {
        // A disabled QAction ignores trigger(), so without this refresh an undo that has just
        // become possible could be skipped silently.
        frame->UpdateCommandUI();
        frame->Action(id)->trigger();
    }

    // A depth record through the main window, as a sounder's arrives while recording.
    void RecordDepth(double depth)
    {
        // The record is handed to the main window and not kept or freed here. It is a depth and no
        // position, which is why the stop message of a recording counts positions as 0.
        auto* record = new CRawDataDepth();
        record->depthHi = depth;
        record->flags = 2;
        frame->OnRawData(record);
    }

    // The raw data files of the project, by name.
    QStringList RawNames() const
    {
        // Keeps the project's own order, unlike Names(), which sorts. Comparing both with the
        // tree's labels shows that list, tree and disk agree.
        QStringList names;
        for (const CRawDataFile* f : app.rawDataFiles->Files())
            names << f->name;
        return names;
    }

    // A raw data file recorded before, on disk and in the project (nothing left to save).
    void AddRecordedFile(const QString& name, const QByteArray& bytes)
    {
        // The folder is joined to the name without a separator, so GetProjectRawDataFolder() has
        // to end in one.
        const QString path = GetProjectRawDataFolder() + name;
        ASSERT_NO_FATAL_FAILURE(WriteBytes(path, bytes));
        auto* file = new CRawDataFile;
        file->path = path;
        file->name = name;
        // Leaves the file with nothing to save. The tests later call SaveModified() and expect the
        // plain text written here to be still on disk byte for byte; a file marked as modified
        // would be written again.
        file->SetModified(false);
        app.rawDataFiles->Add(file);
    }

    // Finds an action by the command number kept in its data. An action without data reads as 0,
    // as a separator does, so 0 is no useful id to ask for. The action still belongs to the menu
    // and is gone with it.
    QAction* MenuAction(QMenu* menu, int id)
    {
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    }

    // Declared first and so destroyed last: the window and the explorer, which were both given its
    // address, are gone before it.
    CSurveyApp app;
    std::unique_ptr<CMainFrame> frame;
    QString folder;
    CComments comments;
    CWaypoints waypoints;
    CRoutes routes;
    CAreas areas;
    CMapLayerRecords layers;
    CUndoRedo history;
    CViewPort viewPort;
    std::unique_ptr<CViewProject> view;
};

} // namespace

// Checks the whole tree against the objects of SetUp: the groups in their fixed order, the labels
// built as the name with the comment in brackets, the images, and the switch that leaves the
// comments out. The layers are split by kind: 1 and 2 go to Maps, 3 goes to Matrices.
TEST_F(ExplorerFixture, TreeShowsTheGroupsAndObjectsWithTheirImagesAndComments)
{
    QTreeWidgetItem* root = view->Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("Project"));
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_FALSE(root->flags() & Qt::ItemIsUserCheckable);
    QStringList groups;
    for (int i = 0; i < root->childCount(); ++i)
        groups << root->child(i)->text(0);
    EXPECT_EQ(groups, QStringList({"Maps", "Matrices", "Raw Data", "Soundings", "Sidescan Files", "Waypoints", "Comments",
                                   "Boundaries", "Sections", "Routes"}));

    EXPECT_EQ(Labels(CViewProject::kMaps), QStringList({"chart.dxf", "photo.tif"}));
    EXPECT_EQ(Labels(CViewProject::kMatrices), QStringList({"depths.mtx"}));
    EXPECT_EQ(Labels(CViewProject::kSoundings), QStringList({"Soundings 1 (spring tide)"}));
    EXPECT_EQ(Labels(CViewProject::kWaypoints), QStringList({"WPT001", "WPT002", "WPT003"}));
    EXPECT_EQ(Labels(CViewProject::kComments), QStringList({"Note 1", "Note 2", "Note 3"}));
    EXPECT_EQ(Labels(CViewProject::kBoundaries), QStringList({"BOUNDARY0001 (dredged)", "BOUNDARY0002", "BOUNDARY0003"}));
    EXPECT_EQ(Labels(CViewProject::kSections), QStringList({"S1", "S2", "S3"}));
    EXPECT_EQ(Labels(CViewProject::kRoutes), QStringList({"ROUTE0001", "ROUTE0002 (inbound)", "ROUTE0003"}));

    // Images: the active and failed variants, and the waypoints' own symbols.
    const struct {
        int group, index, image;
    } images[] = {{CViewProject::kMaps, 0, CViewProject::kMap},
                  {CViewProject::kMaps, 1, CViewProject::kMapFailed},
                  {CViewProject::kMatrices, 0, CViewProject::kGrid},
                  {CViewProject::kSoundings, 0, CViewProject::kTrack},
                  {CViewProject::kComments, 0, CViewProject::kComment},
                  {CViewProject::kBoundaries, 0, CViewProject::kBoundaryActive},
                  {CViewProject::kBoundaries, 1, CViewProject::kBoundary},
                  {CViewProject::kSections, 0, CViewProject::kSection},
                  {CViewProject::kSections, 1, CViewProject::kSectionActive},
                  {CViewProject::kRoutes, 0, CViewProject::kRoute},
                  {CViewProject::kWaypoints, 0, -1}};
    // The first boundary is expected with the active image although the fixture activates only a
    // section. A waypoint gives -1, since its icon is its own symbol and none of the strip; the
    // check after the loop makes sure that it has an icon at all.
    for (const auto& c : images)
        EXPECT_EQ(CViewProject::ImageOf(Leaf(c.group, c.index)), c.image) << c.group << "/" << c.index;
    EXPECT_FALSE(Leaf(CViewProject::kWaypoints, 0)->icon(0).isNull());

    // The strip's marks: a green tick low right on the active variants, a red cross on the failed.
    const auto& strip = CViewProject::Strip();
    // Fatal, because the next lines index into the strip. The colours are checked by limits and
    // not by exact values, and the plain section must be fully transparent where its active
    // variant has the tick, so the mark comes from the variant alone.
    ASSERT_EQ(strip.size(), 35u);
    const QColor tick = strip[CViewProject::kSectionActive].pixelColor(12, 11);
    EXPECT_TRUE(tick.green() > 120 && tick.red() < 80) << tick.name().toStdString();
    EXPECT_EQ(strip[CViewProject::kSection].pixelColor(13, 12).alpha(), 0);
    const QColor cross = strip[CViewProject::kMapFailed].pixelColor(12, 12);
    EXPECT_TRUE(cross.red() > 180 && cross.green() < 60) << cross.name().toStdString();

    // Comments off: every suffix goes at once; the button shows the state.
    QAction* toggle = view->findChild<QAction*>(QStringLiteral("33863"));
    // The toolbar's actions are found by their command number, which serves as the object name.
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    toggle->trigger();
    EXPECT_EQ(Labels(CViewProject::kSoundings), QStringList({"Soundings 1"}));
    EXPECT_EQ(Labels(CViewProject::kBoundaries), QStringList({"BOUNDARY0001", "BOUNDARY0002", "BOUNDARY0003"}));
    EXPECT_EQ(Labels(CViewProject::kRoutes), QStringList({"ROUTE0001", "ROUTE0002", "ROUTE0003"}));
    EXPECT_FALSE(toggle->isChecked());
    CGlobalSettings globals;
    // A second configuration, loaded from disk, is asked instead of app.config: it can only hold 0
    // if the switch was really written to the file and not just changed in memory.
    CConfiguration stored;
    ASSERT_EQ(stored.Load(), 0);
    stored.GetGlobals(globals);
    EXPECT_EQ(globals.projectViewComments, 0) << "saved to the configuration file";
    // Switches the comments on again, so the screenshot shows the suffixes and the stored setting
    // does not stay off.
    toggle->trigger();

    ASSERT_TRUE(DeliverQueued());
    SaveScreen(Grab(view.get()), QStringLiteral("project_explorer"));
}

TEST_F(ExplorerFixture, CheckBoxesSwitchCollectionsOrSingleObjects)
{
    // A group box hides the collection and leaves the objects' own flags alone.
    view->GroupNode(CViewProject::kComments)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(comments.visible);
    for (CComment* c : comments.Elements())
        EXPECT_TRUE(c->visible);
    // Maps and matrices live in the same layer list but have a flag each: switching off Matrices
    // sets showGrids to 0 and must leave showMaps at 1.
    view->GroupNode(CViewProject::kMatrices)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(layers.showGrids, 0);
    EXPECT_EQ(layers.showMaps, 1);
    EXPECT_TRUE(app.GetDocument()->IsModified());

    // A leaf box: the object's flag; a sounding set is also marked for saving.
    CSounding* set = app.soundings->GetAt(0);
    // Cleared first, because otherwise the mark checked below could stem from creating the set and
    // would prove nothing about the box.
    set->SetModified(false);
    Leaf(CViewProject::kSoundings, 0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(set->visible);
    EXPECT_TRUE(set->modified);
    Leaf(CViewProject::kMaps, 1)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(layers.layers[2].visible) << "the second map leaf is the third layer";

    // The tree is not rebuilt by a box: the nodes are the same objects.
    QTreeWidgetItem* before = Leaf(CViewProject::kComments, 0);
    Leaf(CViewProject::kComments, 0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Leaf(CViewProject::kComments, 0), before);
    EXPECT_FALSE(comments.GetAt(0)->visible);
}

// With no project open the explorer must refuse changes even though objects are listed. The test
// takes the project's path away but leaves the lists filled, so there are still leaves to click
// on, delete and rename.
TEST_F(ExplorerFixture, WithoutProjectBoxesKeysAndMenusDoNothing)
{
    app.SetProjectPath(QString());
    view->FillTree();
    Leaf(CViewProject::kComments, 0)->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(comments.GetAt(0)->visible);
    EXPECT_EQ(Leaf(CViewProject::kComments, 0)->checkState(0), Qt::Checked) << "the box springs back";

    // Answers Yes to whatever is asked. A question that slipped through would therefore delete the
    // comment, and its text would be kept, so three comments and no texts together show that
    // nothing was asked or done.
    CBoxAnswerer yes(QMessageBox::Yes);
    Select(Leaf(CViewProject::kComments, 0));
    PressKey(Qt::Key_Delete);
    PressKey(Qt::Key_F2);
    ASSERT_TRUE(yes.Sweep());
    EXPECT_TRUE(yes.texts.isEmpty());
    EXPECT_EQ(comments.GetCount(), 3);

    EXPECT_EQ(MenuTexts(view->Root()), QStringList({"&New project...", "&Open project..."}));
    EXPECT_TRUE(MenuTexts(view->GroupNode(CViewProject::kComments)).isEmpty());
}

// The size is stored in tenths of a point. The stored 50 would be 5 points and is shown as the
// smallest allowed size, 6.0.
TEST_F(ExplorerFixture, FontSizeIsClampedAndStored)
{
    CGlobalSettings globals;
    app.config->GetGlobals(globals);
    globals.projectViewSize = 50;
    app.config->SetGlobals(globals);
    view->FillTree();
    EXPECT_DOUBLE_EQ(view->FontPointSize(), 6.0);
    EXPECT_EQ(view->Tree()->font().family(), QStringLiteral("Segoe UI"));

    view->findChild<QAction*>(QStringLiteral("33864"))->trigger();
    app.config->GetGlobals(globals);
    // One step is 10 and is counted from the stored 50: 50 + 10 = 60. Counted from the 6.0 points
    // on screen it would have been 70.
    EXPECT_EQ(globals.projectViewSize, 60);

    // Ctrl and the wheel away from the user: bigger.
    QWheelEvent wheel(QPointF(10, 10), view->Tree()->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    // The event goes to the viewport, where a scroll area receives the wheel. A delta of 120 is
    // one notch, so the size takes one more step from 60 to 70, which is 7.0 points.
    QApplication::sendEvent(view->Tree()->viewport(), &wheel);
    app.config->GetGlobals(globals);
    EXPECT_EQ(globals.projectViewSize, 70);
    EXPECT_DOUBLE_EQ(view->FontPointSize(), 7.0);
}

// A rebuild must keep collapsed groups collapsed, with children (Comments) or without (Raw Data),
// and leave the others open. The root is the exception: it was collapsed as well and is expected
// open again.
TEST_F(ExplorerFixture, ExpansionSurvivesRebuilds)
{
    view->GroupNode(CViewProject::kRawData)->setExpanded(false);
    view->GroupNode(CViewProject::kComments)->setExpanded(false);
    view->Root()->setExpanded(false);
    view->FillTree();
    EXPECT_FALSE(view->GroupNode(CViewProject::kRawData)->isExpanded());
    EXPECT_FALSE(view->GroupNode(CViewProject::kComments)->isExpanded());
    EXPECT_TRUE(view->GroupNode(CViewProject::kWaypoints)->isExpanded());
    EXPECT_TRUE(view->Root()->isExpanded());
}

// Checks which menu items appear for which node, and what Show Trace tells when the text file
// cannot be written or cannot be shown. The texts are compared as whole lists where order and
// separators matter, otherwise by a single item.
TEST_F(ExplorerFixture, MenusFollowTheirConditions)
{
    // A DXF map offers the conversion; a raster does not.
    EXPECT_TRUE(MenuTexts(Leaf(CViewProject::kMaps, 0)).contains(QStringLiteral("Convert to matrix...")));
    EXPECT_FALSE(MenuTexts(Leaf(CViewProject::kMaps, 1)).contains(QStringLiteral("Convert to matrix...")));
    std::unique_ptr<QMenu> objectMenu(view->CreateContextMenu(Leaf(CViewProject::kMaps, 0)));
    EXPECT_EQ(objectMenu->defaultAction(), MenuAction(objectMenu.get(), 33088));

    // Raw data: the digitiser only with the BIN file it reads (a working copy's in RawData), the
    // waterfall only with a side-scan file beside the recording, the trace only with a trace record.
    const QString rawFolder = GetProjectRawDataFolder();
    QDir().mkpath(rawFolder);
    // The path goes up from RawData to its sibling Modified. cleanPath resolves the ".." and drops
    // a trailing slash, so the slash is put back for the names joined to it below.
    const QString modifiedFolder = QDir::cleanPath(rawFolder + QStringLiteral("/../Modified")) + QLatin1Char('/');
    QDir().mkpath(modifiedFolder);
    // Opening for writing creates an empty file, and the handle closes on return. Here only the
    // presence of the files counts, not what is in them.
    const auto touch = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    };
    // Four recordings cover the conditions. RAW00001 has nothing beside it, RAW00002 has a BIN
    // file, a side-scan file and a trace record, RAW00003 is a working copy with its BIN in
    // RawData, and RAW00004 has a BIN only under Modified.
    auto* plain = new CRawDataFile;
    plain->path = rawFolder + QStringLiteral("RAW00001");
    plain->name = QStringLiteral("RAW00001");
    ASSERT_TRUE(touch(plain->path));
    auto* twin = new CRawDataFile;
    twin->path = rawFolder + QStringLiteral("RAW00002");
    twin->name = QStringLiteral("RAW00002");
    ASSERT_TRUE(touch(twin->path));
    ASSERT_TRUE(touch(rawFolder + QStringLiteral("BIN00002")));
    ASSERT_TRUE(touch(rawFolder + QStringLiteral("RAW00002.bvs")));
    auto* trace = new CRawDataTrace;
    trace->SetText("$GPGGA,1");
    twin->AddRecord(trace);
    // A working copy: its samples stay in RawData; a BIN file of its name under Modified is none
    // the digitiser reads.
    auto* copy = new CRawDataFile;
    copy->path = modifiedFolder + QStringLiteral("RAW00003");
    copy->name = QStringLiteral("RAW00003");
    ASSERT_TRUE(touch(copy->path));
    ASSERT_TRUE(touch(rawFolder + QStringLiteral("BIN00003")));
    auto* stray = new CRawDataFile;
    stray->path = modifiedFolder + QStringLiteral("RAW00004");
    stray->name = QStringLiteral("RAW00004");
    ASSERT_TRUE(touch(stray->path));
    ASSERT_TRUE(touch(modifiedFolder + QStringLiteral("BIN00004")));
    // The order of adding is the order of the leaves, so leaves 0 to 3 below are RAW00001 to
    // RAW00004.
    app.rawDataFiles->Add(plain);
    app.rawDataFiles->Add(twin);
    app.rawDataFiles->Add(copy);
    app.rawDataFiles->Add(stray);
    view->FillTree();
    const QStringList head{"&Zoom Data", "-", "&Analyze Data...", "-"};
    const QStringList tail{"&Remove Data...", "-", "&Edit Comment..."};
    const QStringList digitize{"&Digitize Echogram...", "-"};
    const QStringList waterfall{"&Waterfall Display...", "-"};
    EXPECT_EQ(MenuTexts(Leaf(CViewProject::kRawData, 0)), head + tail);
    const QStringList traceItem{"-", "&Show Trace..."};
    // Only this recording has all the optional parts, so its menu is the longest: the digitiser
    // and the waterfall stand between the analysis and the removal, the trace at the end.
    EXPECT_EQ(MenuTexts(Leaf(CViewProject::kRawData, 1)), head + digitize + waterfall + tail + traceItem);
    EXPECT_EQ(MenuTexts(Leaf(CViewProject::kRawData, 2)), head + digitize + tail);
    EXPECT_EQ(MenuTexts(Leaf(CViewProject::kRawData, 3)), head + tail);

    // A trace that cannot be written is told in the log and a box, with the recording, the file and
    // the reason.
    const QString traceText = GetTempFolder() + QStringLiteral("trace.txt");
    QFile::remove(traceText);
    // A folder at the place of the text file makes opening it for writing fail with "Is a
    // directory", without depending on access rights.
    ASSERT_TRUE(QDir().mkpath(traceText));
    {
        const QString told = QStringLiteral("The trace of [%1] cannot be shown: [%2] cannot be written: Is a directory. The "
                                            "recording is unchanged.")
                                 .arg(twin->path, traceText);
        bvtest::CLogCapture log;
        CBoxAnswerer ok(QMessageBox::Ok);
        Select(Leaf(CViewProject::kRawData, 1));
        view->OnCommand(33539);
        // The box appears while events are processed, not necessarily before OnCommand returns, so
        // the test runs the event loop until a text has been collected, for at most ten seconds.
        ASSERT_TRUE(PumpUntil([&] { return !ok.texts.isEmpty(); }, 10000));
        EXPECT_EQ(ok.texts, QStringList{told});
        EXPECT_EQ(log.Texts(LOG_ERROR), QStringList{QStringLiteral("[Project] ") + told});
    }
    // The folder has to go, or the next block could not write the trace and would meet the first
    // failure again instead of the missing program.
    QDir(traceText).removeRecursively();

    // A trace written that no program can show is told too, with the file and why.
    {
        const QByteArray path = qgetenv("PATH");
        // With PATH pointing at an empty folder xdg-open cannot be found, whatever is installed on
        // the machine.
        qputenv("PATH", bvtest::NewTempFolder(QStringLiteral("no-programs")).toLocal8Bit());
        const QString told = QStringLiteral("The file [%1] cannot be shown: no program to show text files is installed "
                                            "(xdg-open was not found). The file is kept as it is.").arg(traceText);
        bvtest::CLogCapture log;
        CBoxAnswerer ok(QMessageBox::Ok);
        Select(Leaf(CViewProject::kRawData, 1));
        view->OnCommand(33539);
        ASSERT_TRUE(PumpUntil([&] { return !ok.texts.isEmpty(); }, 10000));
        qputenv("PATH", path);
        EXPECT_EQ(ok.texts, QStringList{told});
        EXPECT_EQ(log.Texts(LOG_ERROR), QStringList{QStringLiteral("[Project] ") + told});
        QFile written(traceText);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains("$GPGGA,1"));
    }

    // Active objects offer Deactivate, others Set Active.
    EXPECT_TRUE(MenuTexts(Leaf(CViewProject::kSections, 1)).contains(QStringLiteral("De&activate")));
    EXPECT_TRUE(MenuTexts(Leaf(CViewProject::kSections, 0)).contains(QStringLiteral("Set &Active")));

    // Remove All only for a group with children; the root's full menu while a project is open.
    std::unique_ptr<QMenu> empty(view->CreateContextMenu(view->GroupNode(CViewProject::kSideScan)));
    // The fixture adds no side-scan files, so this group is the empty one.
    EXPECT_FALSE(MenuAction(empty.get(), 33086)->isEnabled());
    std::unique_ptr<QMenu> full(view->CreateContextMenu(view->GroupNode(CViewProject::kComments)));
    EXPECT_TRUE(MenuAction(full.get(), 33086)->isEnabled());
    EXPECT_EQ(MenuTexts(view->Root()).count(QStringLiteral("-")), 6);
    EXPECT_FALSE(MenuTexts(view->Root()).contains(QStringLiteral("&Import project...")));
}

// Runs each kind that can be undone through the same steps, then shows that sounding sets, routes
// and raw data leave no undo step. Counts are taken from the list and from the tree, so a change
// that does not reach the explorer is noticed.
TEST_F(ExplorerFixture, RemovalsAndTheirUndo)
{
    CBoxAnswerer yes(QMessageBox::Yes);
    struct Case {
        int group;
        std::function<int()> count;
    };
    const Case undoable[] = {{CViewProject::kComments, [this] { return comments.GetCount(); }},
                             {CViewProject::kWaypoints, [this] { return waypoints.GetCount(); }},
                             {CViewProject::kBoundaries, [this] { return areas.GetCount(); }},
                             {CViewProject::kSections, [this] { return app.sections->GetCount(); }}};
    for (const Case& c : undoable) {
        SCOPED_TRACE(c.group);
        // Three at the start. Deleting one gives 2, command 57643 takes that back to 3, and 57644
        // does it again, giving 2. Remove All then gives 0, and a single undo brings back 2, so
        // the removal of a whole group is one step.
        const int n = c.count();
        Select(Leaf(c.group, 1));
        PressKey(Qt::Key_Delete);
        EXPECT_EQ(c.count(), n - 1);
        EXPECT_EQ(view->GroupNode(c.group)->childCount(), n - 1) << "rebuilt";
        Command(57643);
        EXPECT_EQ(c.count(), n);
        EXPECT_EQ(view->GroupNode(c.group)->childCount(), n) << "the explorer follows the undo";
        Command(57644);
        EXPECT_EQ(c.count(), n - 1);

        Select(view->GroupNode(c.group));
        view->OnCommand(33086);
        EXPECT_EQ(c.count(), 0);
        Command(57643);
        EXPECT_EQ(c.count(), n - 1);
    }

    // A sounding set, a route and a raw data file stay removed.
    auto* raw = new CRawDataFile;
    // This file is never created on disk. The removal is expected to succeed all the same and to
    // take the entry out of the project.
    raw->path = GetProjectRawDataFolder() + QStringLiteral("RAW00001.RAW");
    raw->name = QStringLiteral("RAW00001");
    app.rawDataFiles->Add(raw);
    view->FillTree();
    // Taken after the loop, which leaves steps of its own. The number must be the same after the
    // three deletions below.
    const int steps = history.GetUndoCount();
    for (int group : {CViewProject::kSoundings, CViewProject::kRoutes, CViewProject::kRawData}) {
        Select(Leaf(group, 0));
        PressKey(Qt::Key_Delete);
    }
    EXPECT_EQ(app.soundings->GetCount(), 0);
    EXPECT_EQ(routes.GetCount(), 2);
    EXPECT_EQ(app.rawDataFiles->GetCount(), 0u);
    EXPECT_EQ(history.GetUndoCount(), steps);
    EXPECT_TRUE(yes.texts.contains(QStringLiteral("Are you sure you want to delete the selected route from the project?")));
    EXPECT_TRUE(app.GetDocument()->IsModified());
}

// A raw data file or sounding whose file cannot be deleted (a folder stands where the file is
// expected) stays in the project and in the tree; the box and the log name the file and why.
TEST_F(ExplorerFixture, DeletionsThatFailOnDiskAreToldAndKept)
{
    const QString stuckRaw = GetProjectRawDataFolder() + QStringLiteral("RAW00001");
    const QString goodRaw = GetProjectRawDataFolder() + QStringLiteral("RAW00002");
    // The folder is given content, so it is not an empty folder that could simply be removed in
    // place of the file.
    ASSERT_TRUE(QDir().mkpath(stuckRaw + QStringLiteral("/inside")));
    {
        QFile good(goodRaw);
        ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    }
    // The blocked file is added first, so it is leaf 0. The single Delete below meets it alone,
    // while Remove All later meets both files.
    for (const QString& path : {stuckRaw, goodRaw}) {
        auto* raw = new CRawDataFile;
        raw->path = path;
        raw->name = QFileInfo(path).fileName();
        app.rawDataFiles->Add(raw);
    }
    CSounding* set = app.soundings->GetAt(0);
    set->path = folder + QStringLiteral("/Soundings/SNDG00001");
    ASSERT_TRUE(QDir().mkpath(set->path + QStringLiteral("/inside")));
    view->FillTree();
    const QString rawWhy = QStringLiteral("The raw data file [%1] could not be deleted: Is a directory. It stays in the "
                                          "project as it was, with its BIN file and edited copy.").arg(stuckRaw);
    const QString soundingWhy = QStringLiteral("The sounding file [%1] could not be deleted: Is a directory. The sounding "
                                               "\"Soundings 1\" stays in the project as it was.").arg(set->path);
    bvtest::CLogCapture log;
    CBoxAnswerer yes(QMessageBox::Yes);
    // Three attempts, each ended by Sweep() so its boxes are collected before the next begins. The
    // blocked raw file is tried twice, alone and with Remove All, so its message is expected
    // twice; in the second attempt RAW00002 must still be deleted, although the file before it
    // fails.
    Select(Leaf(CViewProject::kRawData, 0));
    PressKey(Qt::Key_Delete);
    ASSERT_TRUE(yes.Sweep());
    Select(view->GroupNode(CViewProject::kRawData));
    view->OnCommand(33086);
    ASSERT_TRUE(yes.Sweep());
    Select(Leaf(CViewProject::kSoundings, 0));
    PressKey(Qt::Key_Delete);
    ASSERT_TRUE(yes.Sweep());
    EXPECT_EQ(yes.texts, QStringList({QStringLiteral("Are you sure you want to delete the selected raw data file(s) ?\nIt is not "
                                                     "possible to recover the data once it has been deleted."),
                                      rawWhy,
                                      QStringLiteral("Are you sure you want to delete all raw data files ?\nIt is not possible "
                                                     "to recover the data once it has been deleted."),
                                      rawWhy,
                                      QStringLiteral("Are you sure you want to delete the selected sounding(s) from the sounding "
                                                     "list?"),
                                      soundingWhy}));
    // The prefix tells which part reported the failure: raw data is logged under [Survey], the
    // sounding under [Project].
    EXPECT_EQ(log.Texts(LOG_ERROR, QStringLiteral("General")),
              QStringList({QStringLiteral("[Survey] ") + rawWhy, QStringLiteral("[Survey] ") + rawWhy,
                           QStringLiteral("[Project] ") + soundingWhy}));
    // What could not be deleted is still listed, and still on disk; what could, is gone.
    ASSERT_EQ(app.rawDataFiles->GetCount(), 1u);
    EXPECT_EQ(app.rawDataFiles->Files()[0]->path, stuckRaw);
    EXPECT_EQ(Labels(CViewProject::kRawData), QStringList{QStringLiteral("RAW00001")});
    EXPECT_FALSE(QFileInfo::exists(goodRaw));
    EXPECT_TRUE(QFileInfo(stuckRaw).isDir());
    ASSERT_EQ(app.soundings->GetCount(), 1);
    // The same object and not an equal one: the set must not have been taken out and built anew.
    EXPECT_EQ(app.soundings->GetAt(0), set);
    EXPECT_EQ(Labels(CViewProject::kSoundings).size(), 1);
    EXPECT_TRUE(QFileInfo(set->path).isDir());
}

TEST_F(ExplorerFixture, NoAnswersNoRemoval)
{
    CBoxAnswerer no(QMessageBox::No);
    Select(Leaf(CViewProject::kComments, 0));
    PressKey(Qt::Key_Delete);
    Select(view->GroupNode(CViewProject::kWaypoints));
    view->OnCommand(33086);
    EXPECT_EQ(comments.GetCount(), 3);
    EXPECT_EQ(waypoints.GetCount(), 3);
    EXPECT_EQ(no.texts, QStringList({"Are you sure you want to delete the selected comment from the comment list?",
                                     "Are you sure you want do delete all waypoints from this list?"}));
    // A removal that was declined must not leave an undo step either, or Undo would offer to bring
    // back something that never went.
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(ExplorerFixture, RefusalsWhileRecordingOrPlanning)
{
    auto* raw = new CRawDataFile;
    raw->path = GetProjectRawDataFolder() + QStringLiteral("RAW00001.RAW");
    app.rawDataFiles->Add(raw);
    view->FillTree();
    // Only the flag is set and no recording is started. That is enough for the refusal, and it
    // shows that the flag decides and not an open file.
    app.options->recording = 1;
    {
        CBoxAnswerer ok(QMessageBox::Ok);
        Select(Leaf(CViewProject::kRawData, 0));
        PressKey(Qt::Key_Delete);
        Select(view->GroupNode(CViewProject::kRawData));
        view->OnCommand(33086);
        // One refusal comes from the Delete key and one from Remove All, so the test waits for two
        // boxes before it compares them.
        ASSERT_TRUE(PumpUntil([&] { return ok.texts.size() >= 2; }, 10000));
        const QString refusal =
            QStringLiteral("Failed to remove raw data files. Please stop recording before deleting any raw data files.");
        EXPECT_EQ(ok.texts, QStringList({refusal, refusal}));
    }
    app.options->recording = 0;
    EXPECT_EQ(app.rawDataFiles->GetCount(), 1u);

    // An open route planner keeps every route: one and all alike.
    QWidget planner;
    // The planner is recognised by its window title, so a plain widget with that title stands in
    // for it. It has to be shown and to live until the three commands are through.
    planner.setWindowTitle(QString::fromLatin1(CAppCommands::kRoutePlannerTitle));
    planner.show();
    CBoxAnswerer ok(QMessageBox::Ok);
    Select(Leaf(CViewProject::kRoutes, 0));
    PressKey(Qt::Key_Delete);
    Select(view->GroupNode(CViewProject::kRoutes));
    view->OnCommand(33086);
    // The third command adds a route, and it is refused too, with a message of its own. Together
    // with the two removals this makes the three boxes waited for, and the number of routes must
    // still be 3.
    view->OnCommand(33087);
    ASSERT_TRUE(PumpUntil([&] { return ok.texts.size() >= 3; }, 10000));
    EXPECT_EQ(routes.GetCount(), 3);
    ASSERT_EQ(ok.texts.size(), 3);
    EXPECT_EQ(ok.texts[1], QStringLiteral("A route planner window is opened. In order to remove a route, please clode this window first."));
    EXPECT_EQ(ok.texts[2], QStringLiteral("A route planner window is already opened, close this window before opening another route."));
}

TEST_F(ExplorerFixture, DuplicatesAndCommentsAndActivation)
{
    for (int group : {CViewProject::kBoundaries, CViewProject::kSections, CViewProject::kRoutes}) {
        SCOPED_TRACE(group);
        // The part before the first space, so that a suffix is cut off: "BOUNDARY0001 (dredged)"
        // gives BOUNDARY0001. This works because none of the names has a space in it.
        const QString name = Leaf(group, 0)->text(0).section(QLatin1Char(' '), 0, 0);
        Select(Leaf(group, 0));
        view->OnCommand(33567);
        Select(Leaf(group, 0));
        // The original is copied a second time, not the copy. The second copy must therefore be
        // numbered (2), and not become a copy of a copy.
        view->OnCommand(33567);
        const QStringList labels = Labels(group);
        // A copy keeps the description, so a boundary's label carries its suffix.
        EXPECT_EQ(labels.filter(name + QStringLiteral(" - Copy (1)")).size(), 1) << labels.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(labels.filter(name + QStringLiteral(" - Copy (2)")).size(), 1);
        // One undo takes back one of the two copies, so the group has one leaf fewer than after
        // the second duplication.
        Command(57643);
        EXPECT_EQ(Labels(group).size(), labels.size() - 1);
    }

    // The boundary's comment: a new suffix, and the project file's content changed.
    app.GetDocument()->SetModifiedFlag(false);
    // The input box is modal and blocks OnCommand until it is closed. The timer therefore has to
    // be started before the command; it fires in the box's own event loop, checks the title and
    // the old text, and closes the box with the new one.
    QTimer::singleShot(50, [] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Modify Boundary Comment"));
        EXPECT_EQ(dialog->labelText(), QStringLiteral("Comment"));
        EXPECT_EQ(dialog->textValue(), QStringLiteral("dredged"));
        dialog->setTextValue(QStringLiteral("to dredge"));
        dialog->accept();
    });
    Select(Leaf(CViewProject::kBoundaries, 0));
    view->OnCommand(33866);
    EXPECT_EQ(Leaf(CViewProject::kBoundaries, 0)->text(0), QStringLiteral("BOUNDARY0001 (to dredge)"));
    EXPECT_TRUE(app.GetDocument()->IsModified());

    // Set Active on the sounding set, then Deactivate.
    Select(Leaf(CViewProject::kSoundings, 0));
    view->OnCommand(33089);
    EXPECT_TRUE(app.soundings->GetAt(0)->active);
    EXPECT_EQ(CViewProject::ImageOf(Leaf(CViewProject::kSoundings, 0)), CViewProject::kTrackActive);
    // Selected again, because the leaf may have been rebuilt when the set became active.
    Select(Leaf(CViewProject::kSoundings, 0));
    view->OnCommand(33852);
    EXPECT_FALSE(app.soundings->GetAt(0)->active);
}

TEST_F(ExplorerFixture, AddGoesThroughTheDialogsAndCanBeUndone)
{
    // The stub takes this variable by reference, so changing it later changes what the dialog
    // returns: 2 cancels and 1 accepts, as the counts below show.
    int answer = 2;
    app.shellSlots.dialogs[QStringLiteral("CDialogBoundary")] = [&answer](QWidget*, const CDialogSubject&) { return answer; };
    Select(view->GroupNode(CViewProject::kBoundaries));
    view->OnCommand(33087);
    EXPECT_EQ(areas.GetCount(), 3) << "cancelled";
    answer = 1;
    Select(view->GroupNode(CViewProject::kBoundaries));
    view->OnCommand(33087);
    ASSERT_EQ(areas.GetCount(), 4);
    // The cancelled attempt has not used up a number: after three boundaries the next is still
    // 0004.
    EXPECT_EQ(areas.GetAt(3)->name, QStringLiteral("BOUNDARY0004"));
    Command(57643);
    EXPECT_EQ(areas.GetCount(), 3);
}

TEST_F(ExplorerFixture, ArchiveHoldsTheProjectAndReplacesOnlyWhenComplete)
{
    BV_REQUIRE_PEER("bsdtar");
    // The size is unusual enough to be recognised in the archive's listing, which gives the size
    // of the content and not that of its packed form.
    const QByteArray data(12345, 'x');
    QFile f(folder + QStringLiteral("/RawData/RAW00001.RAW"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    QFile p(folder + QStringLiteral("/Harbour.prj"));
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write("<project/>\n");
    p.close();

    // The chosen name has no extension. The program adds ".zip" itself, and the test looks for the
    // archive under that name.
    const QString target = bvtest::NewTempFolder(QStringLiteral("archives")) + QStringLiteral("/Harbour");
    FileChooserOverride() = [&target](SFileRequest& r) {
        EXPECT_TRUE(r.save);
        EXPECT_EQ(r.defaultExtension, QStringLiteral("zip"));
        return QStringList{target};
    };
    CBoxAnswerer no(QMessageBox::No);
    Select(view->Root());
    view->OnCommand(33568);
    ASSERT_TRUE(PumpUntil([&] { return !no.texts.isEmpty(); }, 10000));
    EXPECT_EQ(no.texts, QStringList({"The contents of this project have been archived successfully.\nDo you want to open the "
                                     "generated archive ?"}));
    int code = -1;
    const QString listing = QString::fromUtf8(bvtest::RunProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tvf"), target + QStringLiteral(".zip")}, {}, &code));
    ASSERT_EQ(code, 0) << listing.toStdString();
    bool raw = false, project = false;
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A line of the listing has nine fields: rights, links, owner, group, size, three for the
        // date, and the name. The size is therefore field 4 and the name the last one.
        // simplified() folds the padding, which would otherwise give empty fields.
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        ASSERT_GE(fields.size(), 9) << line.toStdString();
        const QString name = fields.last();
        EXPECT_FALSE(name.startsWith(QLatin1Char('/'))) << "project-relative names";
        if (name == QStringLiteral("RawData/RAW00001.RAW")) {
            raw = true;
            EXPECT_EQ(fields[4].toLongLong(), data.size());
        }
        if (name == QStringLiteral("Harbour.prj")) {
            project = true;
            // The project file's text is "<project/>" with its line end: 10 + 1 = 11 bytes.
            EXPECT_EQ(fields[4].toLongLong(), 11);
        }
    }
    EXPECT_TRUE(raw && project) << listing.toStdString();

    // A project folder that cannot be read whole: the old archive stays and no success is asked.
    QFile old(target + QStringLiteral(".zip"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The real archive is overwritten with a short known text. If the failed run touched the file
    // in any way, the comparison at the end would show it.
    old.write("the old archive");
    old.close();
    // A dangling link is a file that cannot be read.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/gone.txt"), folder + QStringLiteral("/Exports/link.txt")));
    // Emptied so that the wait below ends with the box of the second run and not at once with the
    // one of the first.
    no.texts.clear();
    Select(view->Root());
    view->OnCommand(33568);
    ASSERT_TRUE(PumpUntil([&] { return !no.texts.isEmpty(); }, 10000));
    EXPECT_EQ(no.texts, QStringList{QStringLiteral("The project cannot be archived to [%1.zip]: [%2/Exports/link.txt] cannot be "
                                                   "read: No such file or directory. The archive there before is left as it was.")
                                        .arg(target, folder)})
        << "a box that tells the failure, and no success question";
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the old archive"));
    // Nothing else may lie beside the archive: an attempt that was given up must not leave a
    // half-written file in the folder.
    EXPECT_TRUE(QDir(QFileInfo(target).path()).entryList(QDir::Files) == QStringList({"Harbour.zip"}));
}

// "Edit Comment..." on the recording being made. While its box is open the recording stops, as
// --record N stops it: without records its file leaves the project, and OK changes nothing and
// says so; with records the file is written at the stop, and OK gives it the comment, which the
// next save writes into it. The file recorded before stays as it was on disk.
TEST_F(ExplorerFixture, EditCommentOfARecordingThatStopsUnderTheBox)
{
    const QString raw = GetProjectRawDataFolder();
    const QString backups = folder + QStringLiteral("/Backups");
    ASSERT_NO_FATAL_FAILURE(AddRecordedFile(QStringLiteral("RAW00001"), "recorded before\r\n"));
    view->FillTree();
    const QString recording = raw + QStringLiteral("RAW00002");
    const QString told = QStringLiteral("The comment of the raw data file [%1] was not changed: the raw data file left the "
                                        "project while its comment was being edited.")
                             .arg(recording);
    const QString started = QStringLiteral("[Survey] Started logging raw data to file: [%1].").arg(recording);
    struct Case {
        int records;
        QStringList boxes;
        QStringList labels;
        QStringList onDisk;
        QStringList backedUp;
        QStringList warnings;
    };
    // The cases share one project and their order matters. The first records nothing, so its file
    // leaves the project and the name RAW00002 is free again for the second, which leaves its file
    // behind.
    const Case cases[] = {
        {0,
         {QStringLiteral("Modify Raw Data Comment|Comment|"), told},
         {QStringLiteral("RAW00001")},
         {QStringLiteral("RAW00001")},
         {},
         {started,
          QStringLiteral("[Survey] Raw data file [%1] has no records: not saved, removed from the project.").arg(recording),
          QStringLiteral("[Project] ") + told}},
        {2,
         {QStringLiteral("Modify Raw Data Comment|Comment|")},
         {QStringLiteral("RAW00001"), QStringLiteral("RAW00002 (north pier)")},
         {QStringLiteral("RAW00001"), QStringLiteral("RAW00002")},
         {QStringLiteral("RAW00002")},
         {started, QStringLiteral("[Survey] Stopped logging raw data to file: [%1]. Written: 2 records, 0 positions.").arg(recording)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        CLogBesideTheWindow log(app);
        // The command starts or stops and returns the new state: 1 when a recording has begun, 0
        // when it has ended.
        ASSERT_EQ(frame->OnToggleRecording(), 1);
        for (int i = 0; i < c.records; ++i)
            RecordDepth(10.0 + i);
        // The tree follows the start of the recording through the event loop, so the test waits
        // for the second leaf before it selects it.
        ASSERT_TRUE(PumpUntil([&] { return view->GroupNode(CViewProject::kRawData)->childCount() == 2; }, 10000));
        Select(Leaf(CViewProject::kRawData, 1));
        ASSERT_EQ(Leaf(CViewProject::kRawData, 1)->text(0), QStringLiteral("RAW00002"));
        {
            // Two steps run while the box is open: first the new comment is typed, then the
            // recording is stopped. Only after that is the box accepted, so the command comes back
            // to a file that has been written or has left the project.
            CUnderTheBoxes boxes({{[](QWidget* box) { static_cast<QInputDialog*>(box)->setTextValue(QStringLiteral("north pier")); },
                                   [this](QWidget*) { ASSERT_EQ(frame->OnToggleRecording(), 0); }}});
            view->OnCommand(ID_EXPLORER_EDIT_COMMENT);
            EXPECT_EQ(boxes.texts, c.boxes);
        }
        EXPECT_FALSE(app.options->recording);
        EXPECT_EQ(Labels(CViewProject::kRawData), c.labels);
        EXPECT_EQ(log.Texts(LOG_WARNING, QStringLiteral("General")), c.warnings);
        const auto disk = FolderBytes(raw);
        EXPECT_EQ(Names(disk), c.onDisk);
        // The earlier recording is not in the recorder's own format. Any attempt to write it again
        // would change these bytes.
        EXPECT_EQ(disk.at(QStringLiteral("RAW00001")), QByteArray("recorded before\r\n"));
        const auto copies = FolderBytes(backups);
        EXPECT_EQ(Names(copies), c.backedUp);
        if (c.records == 0)
            continue;
        // The recording as its stop wrote it, then with the comment once the project is saved.
        EXPECT_EQ(copies.at(QStringLiteral("RAW00002")), disk.at(QStringLiteral("RAW00002")));
        ASSERT_EQ(RawNames(), (QStringList{QStringLiteral("RAW00001"), QStringLiteral("RAW00002")}));
        const CRawDataFile* file = app.rawDataFiles->Files()[1];
        EXPECT_EQ(file->comment, QStringLiteral("north pier"));
        // The comment is so far only in memory, and this mark is what makes the next save write
        // it.
        EXPECT_EQ(file->modified, 1);
        EXPECT_EQ(app.rawDataFiles->SaveModified(), 0);
        // Read back through a fresh object, so the comment and the two depth records can only come
        // from the file and not from memory.
        CRawDataFile back;
        back.path = recording;
        ASSERT_EQ(back.Load(), 0);
        EXPECT_EQ(back.comment, QStringLiteral("north pier"));
        EXPECT_EQ(RecordsOfType(&back, RAWDATA_DEPTH), 2);
        EXPECT_EQ(FolderBytes(raw).at(QStringLiteral("RAW00001")), QByteArray("recorded before\r\n"));
    }
}

// Remove All Data of the raw data, and Remove Data of one file. While the question is open a
// timed recording starts; it runs on, or stops without records (its file leaves the project), or
// stops with its records (written). Yes then deletes the files the question was about and no
// other: a recording still running refuses it as one running before the question does, and a
// recording written meanwhile stays, told. Every file on disk is checked, byte for byte.
TEST_F(ExplorerFixture, RawDataRemovalsWhenARecordingComesUnderTheQuestion)
{
    const QString raw = GetProjectRawDataFolder();
    const QString backups = folder + QStringLiteral("/Backups");
    const QString recording = raw + QStringLiteral("RAW00003");
    const QString all = QStringLiteral("Are you sure you want to delete all raw data files ?\nIt is not possible to recover the "
                                       "data once it has been deleted.");
    const QString one = QStringLiteral("Are you sure you want to delete the selected raw data file(s) ?\nIt is not possible to "
                                       "recover the data once it has been deleted.");
    const QString refused =
        QStringLiteral("Failed to remove raw data files. Please stop recording before deleting any raw data files.");
    const QString kept = QStringLiteral("The raw data file [%1] was not deleted: it came into the project while the question "
                                        "was open.")
                             .arg(recording);
    const QString started = QStringLiteral("[Survey] Started logging raw data to file: [%1].").arg(recording);
    const QString written = QStringLiteral("[Survey] Stopped logging raw data to file: [%1]. Written: 1 records, 0 positions.")
                                .arg(recording);
    // Sorted by name, because this is compared with what Names() gives. The third file, RAW00003,
    // sorts after these and is simply appended.
    const QStringList before = {QStringLiteral("BIN00001"), QStringLiteral("RAW00001"), QStringLiteral("RAW00002")};
    const QStringList three = {QStringLiteral("RAW00001"), QStringLiteral("RAW00002"), QStringLiteral("RAW00003")};
    struct Case {
        const char* what;
        int command;
        int records;
        bool stops;
        QStringList boxes;
        QStringList inProject;
        QStringList onDisk;
        QStringList backedUp;
        QStringList warnings;
    };
    // Where the recording runs on, the removal is refused and nothing is lost; the test then stops
    // it, so its file and the written message are expected too. Where it stops empty everything
    // goes, the BIN file included. Where it stops with a record only RAW00003 remains, because the
    // question was not about it.
    const Case cases[] = {
        {"Remove All; the recording runs on", ID_EXPLORER_REMOVE_ALL, 1, false, {all, refused}, three,
         before + QStringList{QStringLiteral("RAW00003")}, {QStringLiteral("RAW00003")}, {started, written}},
        {"Remove one; the recording runs on", ID_EXPLORER_REMOVE, 1, false, {one, refused}, three,
         before + QStringList{QStringLiteral("RAW00003")}, {QStringLiteral("RAW00003")}, {started, written}},
        {"Remove All; the recording stops empty", ID_EXPLORER_REMOVE_ALL, 0, true, {all}, {}, {}, {},
         {started, QStringLiteral("[Survey] Raw data file [%1] has no records: not saved, removed from the project.").arg(recording)}},
        {"Remove All; the recording stops with its records", ID_EXPLORER_REMOVE_ALL, 1, true, {all, kept},
         {QStringLiteral("RAW00003")}, {QStringLiteral("RAW00003")}, {QStringLiteral("RAW00003")},
         {started, written, QStringLiteral("[Survey] ") + kept}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two files recorded before, the first with its echo samples.
        app.rawDataFiles->RemoveAll(false);
        for (const QString& f : QDir(raw).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(raw + f));
        for (const QString& f : QDir(backups).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(backups + QLatin1Char('/') + f));
        ASSERT_NO_FATAL_FAILURE(AddRecordedFile(QStringLiteral("RAW00001"), "first\r\n"));
        ASSERT_NO_FATAL_FAILURE(AddRecordedFile(QStringLiteral("RAW00002"), "second\r\n"));
        ASSERT_NO_FATAL_FAILURE(WriteBytes(raw + QStringLiteral("BIN00001"), "samples"));
        view->FillTree();
        // The commands take their target from the selection: one leaf for Remove, the whole group
        // for Remove All.
        Select(c.command == ID_EXPLORER_REMOVE ? Leaf(CViewProject::kRawData, 0) : view->GroupNode(CViewProject::kRawData));

        CLogBesideTheWindow log(app);
        CRawDataFile* made = nullptr;
        {
            // Both steps run while the question is open. The first starts the recording and feeds
            // it the records of the case, the second stops it if the case says so. Only then is
            // the question answered, with a project that has changed since it was asked.
            CUnderTheBoxes boxes({{[&](QWidget*) {
                                       ASSERT_EQ(frame->OnToggleRecording(), 1);
                                       // Kept to recognise the file later. It is only compared as
                                       // an address and not read through, since a recording that
                                       // stops empty leaves the project.
                                       made = frame->GetActiveRawDataFile();
                                       for (int i = 0; i < c.records; ++i)
                                           RecordDepth(10.0 + i);
                                   },
                                   [&](QWidget*) {
                                       if (c.stops) {
                                           ASSERT_EQ(frame->OnToggleRecording(), 0);
                                       }
                                   }}});
            view->OnCommand(c.command);
            EXPECT_EQ(boxes.texts, c.boxes);
        }
        EXPECT_EQ(RawNames(), c.inProject);
        EXPECT_EQ(Labels(CViewProject::kRawData), c.inProject);
        if (!c.stops) {
            // The recording runs on into its own file, and is written at its stop.
            const auto& files = app.rawDataFiles->Files();
            // The object itself must still be in the list. A new entry with the same name would
            // pass the check of the names although the recorder had lost its file.
            ASSERT_NE(std::find(files.begin(), files.end(), made), files.end()) << "the recording's file left the project";
            EXPECT_TRUE(app.options->recording);
            // Stopped here and not earlier, so the refusal is checked with the recording still
            // running, while the log and the folders below already hold the finished file.
            ASSERT_EQ(frame->OnToggleRecording(), 0);
        }
        EXPECT_FALSE(app.options->recording);
        EXPECT_EQ(log.Texts(LOG_WARNING, QStringLiteral("General")), c.warnings);
        const auto disk = FolderBytes(raw);
        EXPECT_EQ(Names(disk), c.onDisk);
        const std::map<QString, QByteArray> recordedBefore = {
            {QStringLiteral("BIN00001"), "samples"}, {QStringLiteral("RAW00001"), "first\r\n"}, {QStringLiteral("RAW00002"), "second\r\n"}};
        // Which files must exist was settled by the names above; this loop only makes sure that
        // those recorded earlier and still there have kept their bytes. RAW00003 is left to the
        // checks that follow.
        for (const auto& [name, bytes] : disk) {
            if (recordedBefore.count(name)) {
                EXPECT_EQ(bytes, recordedBefore.at(name)) << qPrintable(name);
            }
        }
        const auto copies = FolderBytes(backups);
        EXPECT_EQ(Names(copies), c.backedUp);
        if (disk.count(QStringLiteral("RAW00003"))) {
            // The recording as its stop wrote it: its one depth record, and the same in Backups.
            EXPECT_EQ(copies.at(QStringLiteral("RAW00003")), disk.at(QStringLiteral("RAW00003")));
            // Loaded into a new object, so the one depth record is counted from the file on disk.
            CRawDataFile back;
            back.path = recording;
            ASSERT_EQ(back.Load(), 0);
            EXPECT_EQ(RecordsOfType(&back, RAWDATA_DEPTH), 1);
        }
    }
}

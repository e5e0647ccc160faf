// The project explorer's context menus and the commands they carry.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>

#include "BathovistaVersion.h"
#include "acquisition/BinRecord.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "acquisition/RawData.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataTraceText.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/ui/FailureBox.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "canvas/ViewPort.h"
#include "platform/Process.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/MapLayerList.h"
#include "project/ProjectArchive.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Lifetime.h"
#include "project/ListEdit.h"
#include "project/Waypoints.h"
#include "shell/mainframe/AppCommands.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/explorer/ViewProject.h"

namespace {

// Start value for bounding boxes: minima begin at +kHuge and maxima at -kHuge, so the first
// coordinate merged in replaces both. A box nothing was merged into stays inverted (min > max),
// which is how an empty one can be told from a real one.
constexpr double kHuge = std::numeric_limits<double>::max();

// The macro has to expand to a plain string literal, because QStringLiteral builds the string at
// compile time.
const QString kTitle = QStringLiteral(BV_WINDOW_TITLE);

// No is the default button, so pressing Enter on a destructive question does not confirm it, and
// any answer but Yes counts as no. The box runs its own event loop: timers and jobs go on while it
// is open, so a caller has to look again at whatever it read before asking.
bool AskYesNo(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, kTitle, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

// Modal like the question box: it returns once the user has closed it, and events are handled
// meanwhile.
void Tell(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, kTitle, text, QMessageBox::Ok);
}

void Warn(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, kTitle, text, QMessageBox::Ok);
}

// What a command left undone, in the general log; the box follows once the tree is rebuilt.
QString Logged(const char* category, const QString& text)
{
    // The category goes into the log line only. Logged("[Project] ", "The map ...") logs
    // "[Project] The map ..." and hands back "The map ..." for the message box.
    WriteLogText(GetTimeSeconds(), LOG_WARNING, QStringLiteral("General"), QString::fromLatin1(category) + text);
    return text;
}

// A dialog's answer other than Cancel; a dialog that is not available answers nothing.
bool NotCancelled(int result)
{
    // 0 stands for a dialog that did not run and 2 for Cancel; every other code passes. So 1 gives
    // true, while 0 and 2 give false, and a missing dialog leaves the data as untouched as a
    // cancelled one.
    return result != 0 && result != 2;
}

// Shows the wait cursor for the lifetime of a scope. Qt keeps override cursors on a stack, so each
// construction needs exactly one destruction; tying the two together keeps early returns balanced.
class CWaitCursor {
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Does nothing without a map view. The box is passed on as it is, so callers first rule out
// objects that have no extent, whose box would still be inverted.
void FitExtent(double minX, double minY, double maxX, double maxY)
{
    if (CViewPort* view = ProjectLists().viewPort)
        view->ZoomToExtent(minX, minY, maxX, maxY);
}

// Centres the view on a geographic position keeping the scale.
void CenterOnGeo(CSurveyApp* app, double latitude, double longitude)
{
    // The position has to be projected to map coordinates before the view can use it, so without a
    // view or a configuration the map stays where it is.
    CViewPort* view = ProjectLists().viewPort;
    if (!view || !app->cfg)
        return;
    double north = 0, east = 0;
    // The projection hands back north first and east second, while the view's extent takes x
    // (east) before y (north). Mind the order when changing either call.
    app->cfg->WGS84ToMap(latitude, longitude, north, east);
    // Centred at the same scale: fitting the view's own box would widen it to the screen's shape.
    const double w = view->GetMaxX() - view->GetMinX(), h = view->GetMaxY() - view->GetMinY();
    // Half the present width and height go to each side. A view of 1000..1400 by 2000..2200 has w
    // = 400 and h = 200; centred on east 3000, north 5000 it becomes 2800..3200 by 4900..5100.
    view->SetExtent(east - w / 2, north - h / 2, east + w / 2, north + h / 2);
}

} // namespace

// The command bodies, with access to the pane.
struct CViewProject::Commands {
    // One instance is built per command in OnCommand, as an aggregate, so the order of these
    // fields is the order of the initialisers there. The methods share the selected node through
    // them and follow one pattern: check the node's place, ask or run a dialog, change the list,
    // then Modified, Rebuild and Redraw as needed.
    CViewProject* view;
    CSurveyApp* app;
    CProjectLists& lists;
    // Valid only until the tree is rebuilt, since FillTree replaces the nodes. Read what is needed
    // from it before calling Rebuild.
    QTreeWidgetItem* node;
    // -1 for the root and when nothing is selected. It indexes the tables of kGroupCount entries
    // below, so a method that can be reached from the root tests it before looking anything up.
    int group;
    bool leaf;
    // The list object behind a leaf, without its type: the group decides which class it is cast
    // to, so group and object must come from the same node. It can be null, and the leaves of the
    // three map layer groups are identified by their layer index instead.
    void* object;
    // Index into the layer list as it was when the tree was filled. Any change to that list can
    // make it point at another layer, so code that waits for the user has to find the layer again
    // or check the range.
    int layer;
    // The menu words of the command being run.
    QString what;

    // Runs a dialog by its class name with the pane as parent. The menu words go along, and the
    // subject is the object or the layer index the dialog works on; group dialogs pass none. Judge
    // the result with NotCancelled unless only a plain OK will do.
    int Dialog(const char* className, const CDialogSubject& subject = CDialogSubject())
    {
        return app->RunDialog(QString::fromLatin1(className), view, what, subject);
    }
    void Modified() { app->SetModified(true); }
    // After this the node pointer of the command is stale. It has to come before any message box
    // that follows a deletion, because the old leaves still point at the deleted objects.
    void Rebuild() { view->FillTree(); }
    void Redraw() { view->RedrawMap(); }

    // The file of the listed layer at index (none: no layer there).
    std::optional<QString> LayerFile(int index) const
    {
        // Checks the range because the index comes from the tree, which may be older than the
        // list. The file name is returned by value, so it stays good after the layer itself has
        // been replaced.
        if (!lists.layers || index < 0 || index >= lists.layers->GetLayerCount())
            return std::nullopt;
        return lists.layers->GetLayer(index).file;
    }
    // Where the layer of that file is listed now (-1: gone). The list holds one layer per file.
    int LayerOfFile(const std::optional<QString>& file) const
    {
        // No file (the index was already out of range) is answered like a layer that has gone, so
        // callers need to test only for -1.
        if (!lists.layers || !file)
            return -1;
        // The first match is enough, since a file occurs once in the list. If layers a, b, c
        // become b, c, a while a question is open, the file of a, once at index 0, is now found at
        // 2.
        for (int i = 0; i < lists.layers->GetLayerCount(); ++i)
            if (lists.layers->GetLayer(i).file == *file)
                return i;
        return -1;
    }

    // Raw data files are never deleted while a recording runs: it writes one of them. Asked
    // again after a question, since a timed recording may start while it is open.
    bool RecordingRefused()
    {
        // Tells the user itself and returns true when the command must stop, so callers just
        // return. Without options there is no recording to protect and the answer is false.
        if (!app->options || !app->options->recording)
            return false;
        Tell(view, QStringLiteral("Failed to remove raw data files. Please stop recording before deleting any raw data files."));
        return true;
    }

    bool RouteRefused(const char* text)
    {
        // Works like RecordingRefused: true means the user has been told and the command ends. The
        // text comes from the caller because opening and removing a route are refused in different
        // words.
        if (!CAppCommands::IsRoutePlannerOpen())
            return false;
        Tell(view, QString::fromLatin1(text));
        return true;
    }

    void Zoom();
    void SetActive(bool activate);
    void Add();
    void Edit();
    void Remove();
    void RemoveAll();
    void Duplicate();
    void EditComment();
    void Manage();
    void DisplayOptions();
    void Properties();
    void ShowFolder();
    void Archive();
    void ShowTrace();
};

// Fits the map view to the selected leaf, each group finding the extent in its own way. Comments
// and waypoints are single points without an extent, so they are centred at the present scale
// instead. An object with nothing to show leaves the view alone, though the map is still redrawn.
void CViewProject::Commands::Zoom()
{
    if (!leaf)
        return;
    switch (group) {
    case kMaps:
    case kMatrices:
    case kSideScan:
        // The index may be out of date, a layer that failed to load is not zoomed to, and the
        // callback may not be set; each of these makes the command do nothing to the view.
        if (lists.layers && layer >= 0 && layer < lists.layers->GetLayerCount() && !lists.layers->GetLayer(layer).loadFailed &&
            lists.zoomToLayer)
            lists.zoomToLayer(layer);
        break;
    case kSoundings: {
        auto* s = static_cast<CSounding*>(object);
        // A sounding without records has no bounds, and the inverted start box would otherwise
        // reach the view.
        if (s && s->GetRecordCount() > 0) {
            double minX = kHuge, minY = kHuge, maxX = -kHuge, maxY = -kHuge;
            s->GetBounds(minX, minY, maxX, maxY);
            FitExtent(minX, minY, maxX, maxY);
        }
        break;
    }
    case kComments:
        if (auto* c = static_cast<CComment*>(object))
            CenterOnGeo(app, c->latitude, c->longitude);
        break;
    case kWaypoints:
        if (auto* w = static_cast<CWaypoint*>(object))
            CenterOnGeo(app, w->latitude, w->longitude);
        break;
    case kBoundaries: {
        double minX = kHuge, minY = kHuge, maxX = -kHuge, maxY = -kHuge;
        // GetBounds reports whether it produced a box, so the start values are passed on only
        // after they have been replaced.
        if (auto* a = static_cast<CArea*>(object); a && a->GetBounds(minX, minY, maxX, maxY, true))
            FitExtent(minX, minY, maxX, maxY);
        break;
    }
    case kSections:
        if (auto* s = static_cast<CSection*>(object)) {
            double minX = kHuge, minY = kHuge, maxX = -kHuge, maxY = -kHuge;
            s->ExtendBounds(minX, minY, maxX, maxY);
            // A section that adds nothing leaves minX at +kHuge and maxX at -kHuge, so this test
            // is false and the view stays put.
            if (minX <= maxX)
                FitExtent(minX, minY, maxX, maxY);
        }
        break;
    case kRawData: {
        auto* f = static_cast<CRawDataFile*>(object);
        // The file widens the bounds it is given.
        double minX = kHuge, minY = kHuge, maxX = -kHuge, maxY = -kHuge;
        // All three tests have to hold: there is a file, it has records, and it could give a grid
        // extent. A file may hold records and still have no extent.
        if (f && f->GetRecordCount() > 0 && f->GetGridExtent(minX, minY, maxX, maxY))
            FitExtent(minX, minY, maxX, maxY);
        break;
    }
    case kRoutes: {
        auto* r = static_cast<CRoute*>(object);
        // The bounds of a route are worked out with the configuration, so without one, or without
        // points, there is nothing to fit.
        if (r && r->GetCount() > 0 && app->cfg) {
            double minX = kHuge, minY = kHuge, maxX = -kHuge, maxY = -kHuge;
            r->GetBounds(app->cfg.get(), minX, minY, maxX, maxY);
            FitExtent(minX, minY, maxX, maxY);
        }
        break;
    }
    default:
        break;
    }
    Redraw();
}

// Makes the leaf's object the active one of its list, or clears the active one by passing null.
// The list keeps the choice; the tree is then rebuilt so that the icons and the Set Active or
// Deactivate menu item follow it.
void CViewProject::Commands::SetActive(bool activate)
{
    if (!leaf)
        return;
    // A leaf without an object does not match the lists any more; filling the tree again is all
    // that can be done for it.
    if (!object) {
        Rebuild();
        return;
    }
    switch (group) {
    case kSoundings:
        app->soundings->SetActive(activate ? static_cast<CSounding*>(object) : nullptr);
        break;
    case kBoundaries:
        lists.areas->SetActive(activate ? static_cast<CArea*>(object) : nullptr);
        Redraw();
        break;
    case kSections:
        app->sections->SetActive(activate ? static_cast<CSection*>(object) : nullptr);
        Redraw();
        break;
    default:
        // Leaves before Modified, so a group that has no active object does not mark the project
        // as changed.
        return;
    }
    Modified();
    Rebuild();
}

// Adds an object to the selected group. Comments and waypoints are made here and enter their list
// only after the dialog was accepted, so a cancelled one is deleted here. Boundaries and routes
// are created inside their list first, and a boundary is taken out again if the dialog does not
// end with OK.
void CViewProject::Commands::Add()
{
    if (leaf)
        return;
    switch (group) {
    case kComments: {
        // The new comment starts at the live position of the active mobile. Without live data
        // there is no position to give it, and nothing is created.
        CGlobalData* live = app->mobiles ? app->mobiles->GetActiveData() : nullptr;
        if (!live)
            return;
        auto* comment = new CComment;
        comment->latitude = live->latitude;
        comment->longitude = live->longitude;
        if (NotCancelled(Dialog("CDialogComment", comment))) {
            // Goes through the edit helper so the addition lands in the undo history. The project
            // is marked as changed only if the list reports success, but the tree is refreshed
            // either way.
            if (CListEdit<CComments>::Add(lists.history, lists.comments, comment))
                Modified();
            Rebuild();
        } else {
            // The list has not seen the object yet, so it still belongs to this method.
            delete comment;
        }
        break;
    }
    case kWaypoints: {
        // Same course as for a comment: live position, dialog, then the list or deletion.
        CGlobalData* live = app->mobiles ? app->mobiles->GetActiveData() : nullptr;
        if (!live)
            return;
        auto* waypoint = new CWaypoint;
        waypoint->latitude = live->latitude;
        waypoint->longitude = live->longitude;
        if (NotCancelled(Dialog("CDialogWaypoint", waypoint))) {
            if (CListEdit<CWaypoints>::Add(lists.history, lists.waypoints, waypoint))
                Modified();
            Rebuild();
        } else {
            delete waypoint;
        }
        break;
    }
    case kBoundaries: {
        // Has to be created before AddNew, so that the undo step starts from the list without the
        // new boundary. The step is committed only once the dialog was accepted.
        CListEdit<CAreas> edit(lists.history, lists.areas);
        CArea* area = lists.areas->AddNew();
        if (!area)
            return;
        // Stricter than NotCancelled: only 1 keeps the boundary. Since it is already in the list,
        // any other answer has to remove it again.
        if (Dialog("CDialogBoundary", area) == 1) {
            edit.Commit();
            Modified();
            Rebuild();
        } else {
            lists.areas->Remove(area);
        }
        break;
    }
    case kRoutes: {
        // Tested before AddNew; afterwards a refusal would leave an empty route behind in the
        // list.
        if (RouteRefused("A route planner window is already opened, close this window before opening another route."))
            return;
        CRoute* route = lists.routes->AddNew();
        if (!route)
            return;
        // The route is in the list from here on whatever the planner returns, so the project
        // counts as changed before the dialog opens and its answer is not looked at.
        Modified();
        Dialog("CDialogRoutePlanner", route);
        Rebuild();
        break;
    }
    default:
        return;
    }
    Redraw();
}

// Opens the dialog for the selected object, which changes it in place. What follows OK depends on
// where the object is kept: a sounding saves itself, comments, waypoints and boundaries become an
// undo step, a section only marks the project. The tree and the map are refreshed even after
// Cancel.
void CViewProject::Commands::Edit()
{
    if (!leaf || !object)
        return;
    // An object's dialog edits it in place; what OK leaves is one undo step of its list.
    auto editAsOneStep = [this](auto* list, const char* dialog, auto* item) {
        // The list type is taken from the pointer: a CComments* gives CListEdit<CComments>. The
        // edit must exist before the dialog runs, because the dialog writes straight into the
        // object and the earlier state could not be captured later.
        CListEdit<std::remove_pointer_t<decltype(list)>> edit(lists.history, list);
        if (NotCancelled(Dialog(dialog, item))) {
            edit.Commit();
            Modified();
        }
    };
    switch (group) {
    case kSoundings:
        // A sounding is written by its own Save, so the project is not marked as changed here.
        if (NotCancelled(Dialog("CDialogSounding", static_cast<CSounding*>(object))))
            static_cast<CSounding*>(object)->Save();
        break;
    case kComments:
        editAsOneStep(lists.comments, "CDialogComment", static_cast<CComment*>(object));
        break;
    case kWaypoints:
        editAsOneStep(lists.waypoints, "CDialogWaypoint", static_cast<CWaypoint*>(object));
        break;
    case kBoundaries:
        editAsOneStep(lists.areas, "CDialogBoundary", static_cast<CArea*>(object));
        break;
    case kSections:
        // Sections are edited without an undo step; only the project's changed mark is set.
        if (NotCancelled(Dialog("CDialogEditSection", static_cast<CSection*>(object))))
            Modified();
        break;
    case kRoutes:
        // Returns before the refresh below, as nothing was opened.
        if (RouteRefused("A route planner window is already opened, close this window before opening another route."))
            return;
        Dialog("CDialogRoutePlanner", static_cast<CRoute*>(object));
        break;
    default:
        return;
    }
    Rebuild();
    Redraw();
}

// Removes one leaf after a question. The refusals come first so that the user is not asked in
// vain; then what the question is about is held in a way that survives the wait, and looked up
// again once the answer is in. Changes to the tree come before the failure box.
void CViewProject::Commands::Remove()
{
    if (!leaf)
        return;
    if (group == kRawData && RecordingRefused())
        return;
    if (group == kRoutes && RouteRefused("A route planner window is opened. In order to remove a route, please clode this window first."))
        return;
    // Leaves of these groups stand for a layer index and need no object; for all the others a null
    // object ends the command.
    const bool layerLeaf = group == kMaps || group == kMatrices || group == kSideScan;
    if (!layerLeaf && !object)
        return;
    // Indexed by Group, so the texts must stay in the order of the enum: kSoundings is 3 and picks
    // the fourth. A new group needs its text here, or the entry is null.
    static const char* const questions[kGroupCount] = {
        "Are you sure you want to remove the selected map from the project ?",
        "Are you sure you want to remove the selected matrix from the project ?",
        "Are you sure you want to delete the selected raw data file(s) ?\nIt is not possible to recover the data once it has been deleted.",
        "Are you sure you want to delete the selected sounding(s) from the sounding list?",
        "Are you sure you want to delete the selected side scan image from the project and disk ? This operation can not be undone.",
        "Are you sure you want to delete the selected waypoint(s) from the waypoints list?",
        "Are you sure you want to delete the selected comment from the comment list?",
        "Are you sure you want to remove the selected boundary from the project ?",
        "Are you sure you want to remove the selected section(s) from the project ?",
        "Are you sure you want to delete the selected route from the project?"};
    // The layer is held by its file across the question: a map of the same file that a job adds
    // meanwhile replaces the layer and moves it to the end of the list, and the index then names
    // another map.
    const std::optional<QString> layerFile = layerLeaf ? LayerFile(layer) : std::nullopt;
    // A raw data file is held by its lifetime: what runs while the question is open (a timed
    // recording that starts, or stops and leaves the project) may destroy files.
    const CLifetimeWatch<CRawDataFile> rawFile(group == kRawData ? static_cast<CRawDataFile*>(object) : nullptr);
    // The group is valid as an index because the node is a leaf. From this call on, the saved
    // index and pointers to layers and raw data files may be out of date.
    if (!AskYesNo(view, QString::fromLatin1(questions[group])))
        return;
    // The first test only covered the moment before the question; a recording that began while the
    // box was open is caught here, before anything is deleted.
    if (group == kRawData && RecordingRefused())
        return;
    // What could not be deleted from disk, told once the tree no longer shows what went.
    QString failure;
    // Held in an optional so that the wait cursor can be ended before the warning box at the end,
    // rather than at the end of the method.
    std::optional<CWaitCursor> wait;
    wait.emplace();
    switch (group) {
    case kMaps:
    case kMatrices:
        // A layer that left the list during the question gives -1 and nothing is removed. The
        // callback belongs to the application and may be empty.
        if (const int now = LayerOfFile(layerFile); lists.removeLayer && now >= 0)
            lists.removeLayer(now);
        break;
    case kSideScan:
        // Unlike maps and matrices, which only leave the project, a side scan image is also
        // deleted from disk, as the question says.
        if (const int now = LayerOfFile(layerFile); lists.deleteLayerFiles && now >= 0)
            lists.deleteLayerFiles(now);
        break;
    case kSoundings:
        app->soundings->Delete(static_cast<CSounding*>(object), &failure);
        break;
    case kComments: {
        // Comments, waypoints, boundaries and sections go through the edit helper with the
        // history, so their removal can be undone; soundings and raw data files, which are deleted
        // from disk, cannot be brought back that way.
        CListEdit<CComments>::Remove(lists.history, lists.comments, static_cast<CComment*>(object));
        break;
    }
    case kWaypoints: {
        CListEdit<CWaypoints>::Remove(lists.history, lists.waypoints, static_cast<CWaypoint*>(object));
        break;
    }
    case kBoundaries: {
        CListEdit<CAreas>::Remove(lists.history, lists.areas, static_cast<CArea*>(object));
        break;
    }
    case kSections: {
        CListEdit<CSections>::Remove(lists.history, app->sections.get(), static_cast<CSection*>(object));
        break;
    }
    case kRawData:
        // A file that left the project meanwhile has nothing left to delete.
        if (CRawDataFile* file = rawFile.Get())
            app->rawDataFiles->DeleteFile(file, &failure);
        break;
    case kRoutes:
        lists.routes->Remove(static_cast<CRoute*>(object));
        break;
    default:
        break;
    }
    Modified();
    // Must come before the warning below: its event loop repaints the tree and accepts clicks, and
    // until the rebuild a leaf still points at the object just deleted.
    Rebuild();
    Redraw();
    wait.reset();
    if (!failure.isEmpty())
        Warn(view, failure);
}

// Empties a whole group after a question. What may change while the question is open (layers, raw
// data files) is noted before asking; only that is removed, and newcomers are listed for the user
// instead. The undoable lists are cleared through the edit helper.
void CViewProject::Commands::RemoveAll()
{
    // Only a group that has leaves qualifies. The menu greys the item out in an empty group, but
    // the command can also arrive by its id alone, so the test is repeated here.
    if (leaf || group < 0 || !node || node->childCount() == 0)
        return;
    // What could not be deleted from disk, or was left because the question was not about it,
    // told once the tree no longer shows what went.
    QStringList failures;
    // The maps of a group are held by their files across the question: a job (a side-scan
    // mosaic) may add a map while it is open, or add one of these again and so replace its
    // layer. Those asked about go; a map that came meanwhile stays.
    auto layerFiles = [this](int kindA, int kindB) {
        // Collects the files of two kinds at once, as maps come in kinds 1 and 2. A group with a
        // single kind passes it twice, for example 3, 3 for matrices. Without a layer list the
        // result is empty.
        QStringList files;
        for (int i = 0; lists.layers && i < lists.layers->GetLayerCount(); ++i)
            if (const SMapLayerRecord layer = lists.layers->GetLayer(i); layer.kind == kindA || layer.kind == kindB)
                files << layer.file;
        return files;
    };
    // Removes the layers that were asked about and then reports the rest of the same kinds. If the
    // question covered a.tif and b.tif and c.tif arrived meanwhile, a and b go while c stays and
    // is named in the warning.
    auto removeLayers = [this, &failures, &layerFiles](int kindA, int kindB, bool deleteFiles, const QStringList& asked,
                                                       const char* what) {
        if (!lists.layers)
            return;
        // Both callbacks take a layer index; one deletes the files as well, the other only takes
        // the layer out of the project. The chosen one may be empty, and then nothing is removed.
        const auto& remove = deleteFiles ? lists.deleteLayerFiles : lists.removeLayer;
        if (remove)
            RemoveLayersOfKind(*lists.layers, kindA, kindB, [this, &remove, &asked](int index) {
                // The file is read from the list at the moment of the call, because indices shift
                // as layers go. A layer that was replaced by one of the same file still matches
                // and is removed.
                if (asked.contains(lists.layers->GetLayer(index).file))
                    remove(index);
            });
        // Runs after the removal on a fresh list of files, so what is found here and was not asked
        // about came in during the question. Layers that were asked about but are still there are
        // not reported.
        for (const QString& file : layerFiles(kindA, kindB))
            if (!asked.contains(file))
                failures << Logged("[Project] ", QStringLiteral("The %1 [%2] was not %3: it came into the project while the "
                                                                "question was open.")
                                                     .arg(QString::fromLatin1(what), file,
                                                          QLatin1String(deleteFiles ? "deleted" : "removed")));
    };
    switch (group) {
    case kMaps: {
        // Has to be read before the question opens; afterwards it would also contain maps the user
        // was never asked about.
        const QStringList asked = layerFiles(1, 2);
        if (!AskYesNo(view, QStringLiteral("Are you sure you want to remove all maps from the project ?")))
            return;
        removeLayers(1, 2, false, asked, "map");
        break;
    }
    case kMatrices: {
        const QStringList asked = layerFiles(3, 3);
        if (!AskYesNo(view, QStringLiteral("Are you sure you want to delete all matrices from the project ?")))
            return;
        removeLayers(3, 3, false, asked, "matrix");
        break;
    }
    case kSideScan: {
        const QStringList asked = layerFiles(4, 4);
        if (!AskYesNo(view, QStringLiteral("Are you sure you want to delete all side scan images from the project and disk ? "
                                           "This operation can not be undone.")))
            return;
        removeLayers(4, 4, true, asked, "side scan image");
        break;
    }
    case kSoundings:
        // The count comes first, so an empty list ends the command without a question. The lists
        // below are tested in the same order.
        if (app->soundings->GetCount() == 0 ||
            !AskYesNo(view, QStringLiteral("Are you sure you want to delete all soundings from the sounding list?")))
            return;
        // Collects a text for each sounding that could not be deleted, for the single box at the
        // end.
        app->soundings->RemoveAll(true, &failures);
        break;
    case kComments: {
        if (lists.comments->GetCount() == 0 ||
            !AskYesNo(view, QStringLiteral("Are you sure you want to delete all comments from the list?")))
            return;
        CListEdit<CComments>::RemoveAll(lists.history, lists.comments);
        break;
    }
    case kWaypoints: {
        if (lists.waypoints->GetCount() == 0 ||
            !AskYesNo(view, QStringLiteral("Are you sure you want do delete all waypoints from this list?")))
            return;
        CListEdit<CWaypoints>::RemoveAll(lists.history, lists.waypoints);
        break;
    }
    case kBoundaries: {
        if (lists.areas->GetCount() == 0 ||
            !AskYesNo(view, QStringLiteral("Are you sure you want to remove all boundaries from the project?")))
            return;
        CListEdit<CAreas>::RemoveAll(lists.history, lists.areas);
        break;
    }
    case kSections: {
        if (app->sections->GetCount() == 0 ||
            !AskYesNo(view, QStringLiteral("Are you sure you want to remove all sections from this project?")))
            return;
        CListEdit<CSections>::RemoveAll(lists.history, app->sections.get());
        break;
    }
    case kRawData: {
        // A running recording or an empty list ends the command before the question.
        if (RecordingRefused() || app->rawDataFiles->GetCount() == 0)
            return;
        // The files the question is about, held by their lifetime: while it is open a timed
        // recording may start (refused below), or start and stop, and then either leave the
        // project without records or stay in it with them.
        std::vector<CLifetimeWatch<CRawDataFile>> asked;
        for (CRawDataFile* file : app->rawDataFiles->Files())
            asked.emplace_back(file);
        // While this is open the files may be destroyed and others may join the list, which is why
        // it is the watches that are used afterwards and not the pointers behind them.
        if (!AskYesNo(view, QStringLiteral("Are you sure you want to delete all raw data files ?\nIt is not possible to recover "
                                           "the data once it has been deleted.")))
            return;
        if (RecordingRefused())
            return;
        // A watch whose file has been destroyed gives null and is passed over: there is nothing
        // left to delete. A file that fails to delete adds its reason and the loop goes on with
        // the next.
        for (const auto& held : asked)
            if (CRawDataFile* file = held.Get())
                if (QString why; !app->rawDataFiles->DeleteFile(file, &why))
                    failures << why;
        // Whatever is in the list now and was not in the question is newly arrived. Comparing
        // through the watches matters: a destroyed file yields null, so a new file that happens to
        // get the same address is not mistaken for it. Files that failed to delete are in the
        // question's set and are not reported twice.
        for (const CRawDataFile* file : app->rawDataFiles->Files())
            if (std::none_of(asked.begin(), asked.end(), [file](const auto& held) { return held.Get() == file; }))
                failures << Logged("[Survey] ", QStringLiteral("The raw data file [%1] was not deleted: it came into the "
                                                               "project while the question was open.")
                                                    .arg(file->path));
        break;
    }
    case kRoutes: {
        // An open route planner edits one of these routes: they stay while it is open.
        if (RouteRefused("A route planner window is opened. In order to remove a route, please clode this window first."))
            return;
        if (lists.routes->GetCount() == 0 ||
            !AskYesNo(view, QStringLiteral("Are you sure you want to delete all routes from the project ?")))
            return;
        CListEdit<CRoutes>::RemoveAll(lists.history, lists.routes);
        break;
    }
    default:
        return;
    }
    Modified();
    Rebuild();
    Redraw();
    // All reasons go into one box, one per line, and only after the tree has been rebuilt without
    // the deleted objects.
    if (!failures.isEmpty())
        Warn(view, failures.join(QLatin1Char('\n')));
}

// Copies the selected boundary, section or route within its list as an undoable step. A null
// result means no copy was made, and then the project is not marked and the tree stays as it is.
void CViewProject::Commands::Duplicate()
{
    if (!leaf || !object)
        return;
    bool made = false;
    switch (group) {
    case kBoundaries: {
        made = CListEdit<CAreas>::Duplicate(lists.history, lists.areas, static_cast<CArea*>(object)) != nullptr;
        break;
    }
    case kSections: {
        made = CListEdit<CSections>::Duplicate(lists.history, app->sections.get(), static_cast<CSection*>(object)) != nullptr;
        break;
    }
    case kRoutes: {
        made = CListEdit<CRoutes>::Duplicate(lists.history, lists.routes, static_cast<CRoute*>(object)) != nullptr;
        break;
    }
    default:
        return;
    }
    if (made) {
        Modified();
        Rebuild();
    }
    Redraw();
}

// Edits the comment or description of a leaf in a small text box. The switch only records where
// the text lives and how to name the object; one common path then runs the box and writes back,
// but only if the object is still alive.
void CViewProject::Commands::EditComment()
{
    if (!leaf || !object)
        return;
    // The object is held by its lifetime across the box and its text reached again only while it
    // lives: the recording being made may stop without records while the box is open, and leave
    // the project.
    QString caption;
    // Points into the object itself, so it may be followed only while the watch below has not
    // expired.
    QString* text = nullptr;
    std::weak_ptr<const void> alive;
    QString kind, name;
    // Captures by reference and fills the variables above for whichever class the case has. The
    // kind and name are copied now, since the message about a vanished object is written when the
    // object can no longer be read.
    auto hold = [&](const auto* owner, QString& field, const char* captionText, const char* kindText, const QString& ownName) {
        caption = QString::fromLatin1(captionText);
        text = &field;
        // A weak reference does not keep the object alive; it only lets the code see afterwards
        // that the object has gone.
        alive = owner->lifetime.Watch();
        kind = QString::fromLatin1(kindText);
        name = ownName;
    };
    switch (group) {
    case kSoundings: {
        auto* sounding = static_cast<CSounding*>(object);
        hold(sounding, sounding->comment, "Modify Sounding Comment", "sounding", sounding->name);
        break;
    }
    case kRawData: {
        auto* file = static_cast<CRawDataFile*>(object);
        hold(file, file->comment, "Modify Raw Data Comment", "raw data file", file->path);
        break;
    }
    case kBoundaries: {
        auto* area = static_cast<CArea*>(object);
        hold(area, area->description, "Modify Boundary Comment", "boundary", area->name);
        break;
    }
    case kRoutes: {
        auto* route = static_cast<CRoute*>(object);
        hold(route, route->description, "Modify Route Comment", "route", route->name);
        break;
    }
    default:
        return;
    }
    QInputDialog dialog(view);
    dialog.setObjectName(QStringLiteral("CDialogValue"));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(QStringLiteral("Comment"));
    // Read before exec, when the object is certain to exist.
    dialog.setTextValue(*text);
    QString told;
    if (dialog.exec() == QDialog::Accepted) {
        // Has to come before the text pointer is used: after the object's destruction it would
        // point into freed memory. The typed text is dropped then and the user is told why.
        if (alive.expired()) {
            told = Logged("[Project] ", QStringLiteral("The comment of the %1 [%2] was not changed: the %1 left the project "
                                                       "while its comment was being edited.")
                                            .arg(kind, name));
        } else {
            *text = dialog.textValue();
            // Soundings and raw data files carry their comment themselves and have their own
            // changed mark, so the project's mark is left alone for them.
            if (group == kSoundings)
                static_cast<CSounding*>(object)->SetModified(true);
            else if (group == kRawData)
                static_cast<CRawDataFile*>(object)->SetModified(true);
            else
                // The description is part of the project file.
                Modified();
        }
    }
    // Done after Cancel as well, because the object may have left the project while the box was
    // open and its leaf must not stay.
    Rebuild();
    if (!told.isEmpty())
        Warn(view, told);
}

void CViewProject::Commands::Manage()
{
    // Indexed by Group; null marks a group without a management dialog. It has to agree with
    // CreateContextMenu: a group that is given a Manage item there needs its class name here, or
    // the item does nothing.
    static const char* const dialogs[kGroupCount] = {nullptr, nullptr, "CDialogFiles", "CDialogSoundings", "CDialogSideScanFiles",
                                                     "CDialogWaypoints", "CDialogComments", "CDialogBounds", "CDialogSections",
                                                     nullptr};
    if (leaf || group < 0 || !dialogs[group])
        return;
    Dialog(dialogs[group]);
    // The dialog's answer is not looked at: it may have changed the list before it was closed, so
    // the tree is refilled each time.
    Rebuild();
    Redraw();
}

void CViewProject::Commands::DisplayOptions()
{
    // Indexed by Group like the table in Manage; maps, waypoints and comments have no display
    // options and are null.
    static const char* const dialogs[kGroupCount] = {nullptr, "CDialogMatrixOptions", "CDialogRawDataOptions",
                                                     "CDialogSoundingOptions", "CDialogSidescanOptions", nullptr, nullptr,
                                                     "CDialogBoundaryOptions", "CDialogSectionOptions", "CDialogRouteOptions"};
    if (leaf || group < 0 || !dialogs[group])
        return;
    // Options change how things are drawn and not the list contents, so nothing needs refreshing
    // after Cancel.
    if (NotCancelled(Dialog(dialogs[group]))) {
        Rebuild();
        Redraw();
    }
}

// Shows the project dialog for the root and the layer dialog for a map, matrix or side scan leaf;
// other nodes get nothing. For a layer the dialog receives the address of this command's index,
// which lives until the command returns.
void CViewProject::Commands::Properties()
{
    if (node == view->Root()) {
        Dialog("CDialogProject");
        return;
    }
    if (!leaf || (group != kMaps && group != kMatrices && group != kSideScan) || layer < 0)
        return;
    if (NotCancelled(Dialog("CDialogLayer", &layer))) {
        Rebuild();
        Redraw();
        Modified();
    }
}

// Opens the folder behind the root or behind a group that has one on disk. For other nodes the
// name stays empty and nothing is opened.
void CViewProject::Commands::ShowFolder()
{
    QString folder;
    if (node == view->Root())
        folder = GetProjectFolder();
    else if (!leaf && group == kSoundings)
        folder = GetProjectFolder() + QStringLiteral("Soundings");
    else if (!leaf && group == kRawData)
        folder = GetProjectRawDataFolder();
    else if (!leaf && group == kMatrices)
        folder = GetProjectMatricesFolder();
    else if (!leaf && group == kSideScan)
        folder = GetProjectSideScanFolder();
    if (!folder.isEmpty())
        bvplatform::OpenWithDesktop(folder);
}

// Writes the project folder to a ZIP file the user chooses and then offers to open it. Leaving the
// file dialog without a choice ends the command.
void CViewProject::Commands::Archive()
{
    SFileRequest request;
    request.save = true;
    request.title = QStringLiteral("Archive project");
    request.defaultExtension = QStringLiteral("zip");
    request.fileName = app->options ? app->options->projectName : QString();
    // Pairs of text and pattern separated by bars, closed by a double bar.
    request.filter = QStringLiteral("ZIP Files (*.zip)|*.zip||");
    const QStringList chosen = ChooseFiles(view, request);
    if (chosen.isEmpty())
        return;
    QString target = chosen.first();
    // Only the last suffix counts, in any letter case: "survey.ZIP" stays as it is, while
    // "survey.v2" becomes "survey.v2.zip".
    if (QFileInfo(target).suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) != 0)
        target += QStringLiteral(".zip");
    int result;
    QString failure;
    {
        // The block ends the wait cursor before the message boxes below appear.
        CWaitCursor wait;
        result = CProjectArchive::Write(GetProjectFolder(), target, &failure);
    }
    // Zero is success; for any other result the failure text says what went wrong.
    if (result != 0) {
        Warn(view, failure);
        return;
    }
    if (
        AskYesNo(view, QStringLiteral("The contents of this project have been archived successfully.\nDo you want to open the "
                                      "generated archive ?")))
        bvplatform::OpenWithDesktop(target);
}

// Writes the recording's trace as text to a file in the temporary folder and shows that file. If
// it cannot be written, the reason goes to the log and to a box, and no file is shown.
void CViewProject::Commands::ShowTrace()
{
    auto* file = static_cast<CRawDataFile*>(object);
    if (!file || !app->cfg)
        return;
    CWaitCursor wait;
    // A fixed name, so every trace uses the same file. The folder has to end with a separator.
    const QString path = GetTempFolder() + QStringLiteral("trace.txt");
    QString error;
    if (!CRawDataTraceText::Write(*file, *app->cfg, path, &error)) {
        const QString text = QStringLiteral("The trace of [%1] cannot be shown: [%2] cannot be written: %3. The recording is "
                                            "unchanged.")
                                 .arg(file->path, path, error);
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Project] ") + text);
        Warn(view, text);
        return;
    }
    ShowTextFile(view, path, QStringLiteral("Project"));
}

// Empty words make the other overload look the text up in the node's menu.
void CViewProject::OnCommand(int id)
{
    OnCommand(id, QString());
}

// Builds the node's menu just to read the text of one item, so wording is kept in one place,
// CreateContextMenu. Disabled items are found as well.
QString CViewProject::CommandWords(QTreeWidgetItem* node, int id)
{
    // The caller owns the menu; the smart pointer frees it on both return paths.
    std::unique_ptr<QMenu> menu(CreateContextMenu(node));
    // A node without a menu gives an empty list, and the fallback text below is used.
    for (QAction* a : menu ? menu->actions() : QList<QAction*>()) {
        if (a->isSeparator() || a->data().toInt() != id)
            continue;
        // "&Remove Data..." becomes "Remove Data". The menu's own actions shorten their text in
        // the same way, so a command gets the same words whether it was clicked or called by its
        // id.
        QString text = a->text().remove(QLatin1Char('&'));
        if (text.endsWith(QLatin1String("...")))
            text.chop(3);
        return text;
    }
    return QStringLiteral("Command %1").arg(id);
}

// Every command passes through here in stages: those that concern the pane as a whole, then those
// that need the selected node, and last whatever belongs to the application. A command acts on the
// tree's current item, so the node whose menu is shown has to be the current one when an item is
// chosen.
void CViewProject::OnCommand(int id, const QString& words)
{
    if (!m_app)
        return;
    switch (id) {
    // These commands need no node, only the configuration, and so are dealt with before the
    // selection is read.
    case ID_EXPLORER_TOGGLE_COMMENTS:
        if (m_app->config)
            ToggleComments();
        return;
    case ID_EXPLORER_FONT_SMALLER:
    case ID_EXPLORER_FONT_LARGER:
        if (m_app->config)
            ChangeFontSize(id == ID_EXPLORER_FONT_SMALLER ? -10 : 10);
        return;
    default:
        break;
    }
    QTreeWidgetItem* node = m_tree->currentItem();
    const int group = GroupOf(node);
    // The root has no parent and a group's parent is the root, so a leaf is a node whose parent is
    // something else.
    const bool leaf = node && node->parent() && node->parent() != m_root;
    // The values are matched to the fields of Commands by position; a field added there needs its
    // value at the same place here.
    Commands c {this,
                m_app,
                ProjectLists(),
                node,
                group,
                leaf,
                node ? reinterpret_cast<void*>(node->data(0, Qt::UserRole).value<quintptr>()) : nullptr,
                node ? node->data(0, Qt::UserRole + 1).toInt() : -1,
                words.isEmpty() ? CommandWords(node, id) : words};
    // The command bodies use these lists without testing them, so this check stands in for all of
    // them. The layer list and the configuration are not included; the bodies that need them test
    // for themselves.
    const bool listsThere = c.lists.comments && c.lists.waypoints && c.lists.areas && c.lists.routes && m_app->sections &&
                            m_app->soundings && m_app->rawDataFiles;
    // Commands of the pane itself need a node, and the lists.
    static const int paneCommands[] = {
        ID_EXPLORER_ZOOM, ID_EXPLORER_SET_ACTIVE, ID_EXPLORER_DEACTIVATE, ID_EXPLORER_ADD, ID_EXPLORER_EDIT,
        ID_EXPLORER_REMOVE, ID_EXPLORER_REMOVE_ALL, ID_EXPLORER_DUPLICATE, ID_EXPLORER_EDIT_COMMENT, ID_EXPLORER_MANAGE,
        ID_EXPLORER_DISPLAY_OPTIONS, ID_EXPLORER_PROPERTIES, ID_EXPLORER_SHOW_FOLDER, ID_EXPLORER_IMPORT_ASCII,
        ID_EXPLORER_ARCHIVE, ID_EXPLORER_CLONE, ID_EXPLORER_CHANGE_PROJECTION, ID_EXPLORER_ANALYZE, ID_EXPLORER_DIGITIZE,
        ID_EXPLORER_SHOW_TRACE, ID_EXPLORER_SHOW_ECHOGRAM, ID_EXPLORER_TERRAIN_VIEWER, ID_EXPLORER_TO_MATRIX,
        ID_EXPLORER_DOWNLOAD_MAP, ID_EXPLORER_DOWNLOAD_ENC, ID_EXPLORER_CHOOSE_MAP, ID_EXPLORER_WATERFALL};
    // An id that is not in the table skips these checks and can reach the application even with
    // nothing selected. A new pane command that reads the node belongs in the table.
    if (std::find(std::begin(paneCommands), std::end(paneCommands), id) != std::end(paneCommands)) {
        if (!node || !listsThere)
            return;
        // Only these five also work on the root, whose group is -1. The others stop here, so below
        // this point they can rely on a real group.
        if (id != ID_EXPLORER_PROPERTIES && id != ID_EXPLORER_SHOW_FOLDER && id != ID_EXPLORER_ARCHIVE &&
            id != ID_EXPLORER_CLONE && id != ID_EXPLORER_CHANGE_PROJECTION && group < 0)
            return;
    }
    switch (id) {
    case ID_EXPLORER_ZOOM: c.Zoom(); return;
    case ID_EXPLORER_SET_ACTIVE: c.SetActive(true); return;
    case ID_EXPLORER_DEACTIVATE: c.SetActive(false); return;
    case ID_EXPLORER_ADD: c.Add(); return;
    case ID_EXPLORER_EDIT: c.Edit(); return;
    case ID_EXPLORER_REMOVE: c.Remove(); return;
    case ID_EXPLORER_REMOVE_ALL: c.RemoveAll(); return;
    case ID_EXPLORER_DUPLICATE: c.Duplicate(); return;
    case ID_EXPLORER_EDIT_COMMENT: c.EditComment(); return;
    case ID_EXPLORER_MANAGE: c.Manage(); return;
    case ID_EXPLORER_DISPLAY_OPTIONS: c.DisplayOptions(); return;
    case ID_EXPLORER_PROPERTIES: c.Properties(); return;
    case ID_EXPLORER_SHOW_FOLDER: c.ShowFolder(); return;
    case ID_EXPLORER_IMPORT_ASCII: {
        // The kind of import for each group, 0 for none: soundings 1, waypoints 2, boundaries 3,
        // routes 5. The same four groups have the import item in their menus.
        const int kinds[kGroupCount] = {0, 0, 0, 1, 0, 2, 0, 3, 0, 5};
        if (!leaf && group >= 0 && kinds[group]) {
            // The dialog takes the address of a plain int, so the constant table entry is copied
            // first.
            int kind = kinds[group];
            c.Dialog("CDialogImportAscii", &kind);
            RedrawMap();
        }
        return;
    }
    case ID_EXPLORER_ARCHIVE:
        // The menu offers this on the root only; the test keeps it so when the command comes by
        // its id.
        if (node == m_root)
            c.Archive();
        return;
    case ID_EXPLORER_CLONE:
        if (node == m_root)
            c.Dialog("CDialogCloneProject");
        return;
    case ID_EXPLORER_CHANGE_PROJECTION:
        if (node == m_root)
            c.Dialog("CDialogConvertProject");
        return;
    case ID_EXPLORER_ANALYZE:
        if (leaf && group == kRawData)
            c.Dialog("CDialogAnalyze", static_cast<CRawDataFile*>(c.object));
        return;
    case ID_EXPLORER_WATERFALL:
        // The one dialog takes two kinds of subject: the raw data file itself, or for a side scan
        // image the index of its layer.
        if (leaf && group == kRawData)
            c.Dialog("CDialogWaterfall", static_cast<CRawDataFile*>(c.object));
        else if (leaf && group == kSideScan && c.layer >= 0) {
            int index = c.layer;
            c.Dialog("CDialogWaterfall", &index);
        }
        return;
    case ID_EXPLORER_DIGITIZE:
        if (leaf && group == kRawData)
            c.Dialog("CDialogDigitizer", static_cast<CRawDataFile*>(c.object));
        return;
    case ID_EXPLORER_SHOW_TRACE:
        if (leaf && group == kRawData)
            c.ShowTrace();
        return;
    case ID_EXPLORER_SHOW_ECHOGRAM:
        if (leaf && group == kSoundings)
            c.Dialog("CDialogProfile", static_cast<CSounding*>(c.object));
        return;
    case ID_EXPLORER_TERRAIN_VIEWER:
        // The layer's file is handed to the external program, so the index is checked against the
        // present list, which may have changed since the tree was filled.
        if (leaf && group == kMatrices && m_app->cfg && c.lists.layers && c.layer >= 0 &&
            c.layer < c.lists.layers->GetLayerCount())
            m_app->cfg->RunExternalTool(QStringLiteral("TerrainScope.exe"), c.lists.layers->GetLayer(c.layer).file);
        return;
    case ID_EXPLORER_TO_MATRIX:
        if (leaf && group == kMaps)
            c.Dialog("CDialogVectorToMatrix", &c.layer);
        return;
    case ID_EXPLORER_DOWNLOAD_MAP:
    case ID_EXPLORER_DOWNLOAD_ENC:
        // Both downloads differ only in the dialog. New maps can have arrived only if it was not
        // cancelled, so only then are the tree and the map refreshed.
        if (!leaf && group == kMaps &&
            NotCancelled(c.Dialog(id == ID_EXPLORER_DOWNLOAD_MAP ? "CDialogDownload" : "CDialogDownloadEnc"))) {
            FillTree();
            RedrawMap();
        }
        return;
    case ID_EXPLORER_CHOOSE_MAP: CAppCommands::Run(m_app, ID_MAP_MANAGEMENT, this); return;
    default:
        break;
    }
    // Everything else is the application's or the document's.
    if (CMainFrame* frame = m_app->GetMainFrame())
        if (QAction* a = frame->Action(id)) {
            a->trigger();
            return;
        }
    CAppCommands::Run(m_app, id, this);
}

// Builds the menu for one of three sorts of node: a leaf, the root or a group. Each item carries
// its id as data, which CommandWords and the loops below search for, and calls OnCommand when
// chosen. The pane is the parent, but the caller deletes the menu after use.
QMenu* CViewProject::CreateContextMenu(QTreeWidgetItem* node)
{
    if (!node || !m_app)
        return nullptr;
    // One menu line; id 0 with no text stands for a separator, so no command may have the id 0.
    struct Item {
        int id;
        const char* text;
    };
    auto* menu = new QMenu(this);
    auto add = [this, menu](int id, const char* text) {
        if (id == 0) {
            menu->addSeparator();
            return;
        }
        QAction* a = menu->addAction(QString::fromLatin1(text));
        a->setData(id);
        a->setObjectName(QString::number(id));
        // Shortened here once and captured by value, so the command gets its words even if the
        // menu is deleted while it runs.
        QString words = a->text().remove(QLatin1Char('&'));
        if (words.endsWith(QLatin1String("...")))
            words.chop(3);
        connect(a, &QAction::triggered, this, [this, id, words]() { OnCommand(id, words); });
    };
    auto addAll = [&add](std::initializer_list<Item> items) {
        for (const Item& i : items)
            add(i.id, i.text);
    };
    // Used by the root and the groups only. Without an open project the root offers just New and
    // Open, and a group's menu comes back without items.
    const bool open = m_app->IsProjectOpen();
    const int group = GroupOf(node);
    const bool leaf = node->parent() && node->parent() != m_root;
    if (leaf) {
        // The menu already has the pane as its parent and would stay there until the pane goes, so
        // it is deleted before returning null.
        if (!m_app->cfg) {
            delete menu;
            return nullptr;
        }
        void* object = reinterpret_cast<void*>(node->data(0, Qt::UserRole).value<quintptr>());
        const int layer = node->data(0, Qt::UserRole + 1).toInt();
        CProjectLists& lists = ProjectLists();
        switch (group) {
        case kMaps: {
            addAll({{ID_EXPLORER_ZOOM, "&Zoom Map"},
                    {0, nullptr},
                    {ID_EXPLORER_PROPERTIES, "Map Properties..."},
                    {0, nullptr}});
            // Conversion is offered only for layers of format 2. The index is checked first
            // because the layer list may be shorter than when the tree was filled.
            if (lists.layers && layer >= 0 && layer < lists.layers->GetLayerCount() && lists.layers->GetLayer(layer).format == 2)
                addAll({{ID_EXPLORER_TO_MATRIX, "Convert to matrix..."}, {0, nullptr}});
            add(ID_EXPLORER_REMOVE, "&Unload Map...");
            break;
        }
        case kMatrices:
            addAll({{ID_EXPLORER_ZOOM, "&Zoom Matrix"},
                    {0, nullptr},
                    {ID_EXPLORER_PROPERTIES, "Matrix Properties..."},
                    {0, nullptr},
                    {ID_EXPLORER_TERRAIN_VIEWER, "Open in Terrain &Viewer..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE, "&Unload Matrix..."}});
            break;
        case kRawData: {
            auto* file = static_cast<CRawDataFile*>(object);
            addAll({{ID_EXPLORER_ZOOM, "&Zoom Data"},
                    {0, nullptr},
                    {ID_EXPLORER_ANALYZE, "&Analyze Data..."},
                    {0, nullptr}});
            if (file) {
                // The sample file, where the digitiser reads it (a working copy's in RawData).
                const QString sample = BinPathOfRawFile(file->path);
                // Offered only if the sample file is there. A path equal to the recording's own
                // means there is no separate sample file, and the recording itself must not count
                // as one.
                if (sample != file->path && QFileInfo(sample).isFile())
                    addAll({{ID_EXPLORER_DIGITIZE, "&Digitize Echogram..."}, {0, nullptr}});
                // A side-scan recording (".bvs") beside the file, where the waterfall reads it.
                const QString sideScan = SiblingWithExtension(file->path, QStringLiteral("bvs"));
                // The same pair of tests as for the sample file: a different name, and a file that
                // exists.
                if (sideScan != file->path && QFileInfo(sideScan).isFile())
                    addAll({{ID_EXPLORER_WATERFALL, "&Waterfall Display..."}, {0, nullptr}});
            }
            addAll({{ID_EXPLORER_REMOVE, "&Remove Data..."},
                    {0, nullptr},
                    {ID_EXPLORER_EDIT_COMMENT, "&Edit Comment..."}});
            // Only recordings with records of type 9 have a trace to show. The separator is added
            // along with the item, so the menu does not end in one.
            if (file && file->HasRecordType(9))
                addAll({{0, nullptr}, {ID_EXPLORER_SHOW_TRACE, "&Show Trace..."}});
            break;
        }
        case kSideScan:
            addAll({{ID_EXPLORER_ZOOM, "&Zoom Data"},
                    {0, nullptr},
                    {ID_EXPLORER_PROPERTIES, "Image Properties..."},
                    {0, nullptr},
                    {ID_EXPLORER_WATERFALL, "&Waterfall Display..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE, "&Remove Data..."}});
            break;
        case kSoundings: {
            auto* s = static_cast<CSounding*>(object);
            addAll({{ID_EXPLORER_ZOOM, "&Zoom Sounding"}, {0, nullptr}});
            // Only one of the two items is shown, depending on the object's present state. The
            // same choice is made for boundaries and sections.
            if (s && s->active)
                add(ID_EXPLORER_DEACTIVATE, "De&activate");
            else
                add(ID_EXPLORER_SET_ACTIVE, "Set &Active");
            addAll({{0, nullptr},
                    {ID_EXPLORER_EDIT, "&Edit Sounding..."},
                    {ID_EXPLORER_SHOW_ECHOGRAM, "&Show Echogram..."},
                    {ID_EXPLORER_REMOVE, "&Remove Sounding..."},
                    {0, nullptr},
                    {ID_EXPLORER_EDIT_COMMENT, "&Edit Comment..."}});
            break;
        }
        case kRoutes:
            addAll({{ID_EXPLORER_ZOOM, "&Zoom Route"},
                    {0, nullptr},
                    {ID_EXPLORER_EDIT, "&Edit Route..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE, "&Remove Route..."},
                    {0, nullptr},
                    {ID_EXPLORER_EDIT_COMMENT, "&Edit Comment..."},
                    {0, nullptr},
                    {ID_EXPLORER_DUPLICATE, "Duplicate Route"}});
            break;
        case kWaypoints:
            addAll({{ID_EXPLORER_ZOOM, "&Zoom Waypoint"},
                    {0, nullptr},
                    {ID_EXPLORER_EDIT, "&Edit Waypoint..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE, "&Remove Waypoint..."}});
            break;
        case kComments:
            addAll({{ID_EXPLORER_ZOOM, "&Zoom Comment"},
                    {0, nullptr},
                    {ID_EXPLORER_EDIT, "&Edit Comment..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE, "&Remove Comment..."}});
            break;
        case kBoundaries: {
            auto* a = static_cast<CArea*>(object);
            addAll({{ID_EXPLORER_ZOOM, "&Zoom Boundary"}, {0, nullptr}});
            if (a && a->active)
                add(ID_EXPLORER_DEACTIVATE, "De&activate");
            else
                add(ID_EXPLORER_SET_ACTIVE, "Set &Active");
            addAll({{0, nullptr},
                    {ID_EXPLORER_EDIT, "&Edit Boundary..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE, "&Remove Boundary..."},
                    {0, nullptr},
                    {ID_EXPLORER_EDIT_COMMENT, "&Edit Comment..."},
                    {0, nullptr},
                    {ID_EXPLORER_DUPLICATE, "Duplicate Boundary"}});
            break;
        }
        case kSections: {
            auto* s = static_cast<CSection*>(object);
            addAll({{ID_EXPLORER_ZOOM, "&Zoom Section"}, {0, nullptr}});
            if (s && s->active)
                add(ID_EXPLORER_DEACTIVATE, "De&activate");
            else
                add(ID_EXPLORER_SET_ACTIVE, "Set &Active");
            addAll({{0, nullptr},
                    {ID_EXPLORER_EDIT, "&Edit Section..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE, "&Remove Section..."},
                    {0, nullptr},
                    {ID_EXPLORER_DUPLICATE, "Duplicate Section"}});
            break;
        }
        default:
            break;
        }
        // Zoom is the default item.
        for (QAction* a : menu->actions())
            if (a->data().toInt() == ID_EXPLORER_ZOOM) {
                QFont bold = a->font();
                bold.setBold(true);
                a->setFont(bold);
                menu->setDefaultAction(a);
            }
    } else if (node == m_root) {
        // "&Import project..." is left out: nothing stands behind it.
        addAll({{ID_FILE_NEW, "&New project..."}, {ID_FILE_OPEN, "&Open project..."}});
        // Everything below needs a project to work on, so it is added only while one is open.
        if (open)
            addAll({{0, nullptr},
                    {ID_FILE_SAVE, "&Save project..."},
                    {0, nullptr},
                    {ID_EXPLORER_ARCHIVE, "&Archive project..."},
                    {0, nullptr},
                    {ID_EXPLORER_CLONE, "&Clone project..."},
                    {0, nullptr},
                    {ID_EXPLORER_SHOW_FOLDER, "&Show containing folder..."},
                    {0, nullptr},
                    {ID_EXPLORER_CHANGE_PROJECTION, "&Change projection..."},
                    {0, nullptr},
                    {ID_EXPLORER_PROPERTIES, "&Show project properties..."}});
    } else if (open) {
        // Menus differ by what a group supports. The Manage, Display Options and Import ASCII
        // items have to match the tables by group in the command bodies. Ids without the EXPLORER
        // prefix are not handled in the pane and go on to the application at the end of OnCommand.
        switch (group) {
        case kBoundaries:
            addAll({{ID_EXPLORER_IMPORT_ASCII, "&Import ASCII Data..."},
                    {0, nullptr},
                    {ID_TOOL_DRAW_BOUNDARY, "&Draw Boundary"},
                    {0, nullptr},
                    {ID_EXPLORER_ADD, "&Add Boundary..."},
                    {ID_EXPLORER_REMOVE_ALL, "&Remove All Boundaries..."},
                    {0, nullptr},
                    {ID_EXPLORER_MANAGE, "&Manage Boundaries..."},
                    {0, nullptr},
                    {ID_EXPLORER_DISPLAY_OPTIONS, "&Display Options..."}});
            break;
        case kRawData:
            addAll({{ID_IMPORT_WIZARD, "&Import Data Wizard..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE_ALL, "&Remove All Data..."},
                    {0, nullptr},
                    {ID_EXPLORER_MANAGE, "&Manage Files..."},
                    {0, nullptr},
                    {ID_EXPLORER_SHOW_FOLDER, "&Show containing folder..."},
                    {0, nullptr},
                    {ID_EXPLORER_DISPLAY_OPTIONS, "&Display Options..."}});
            break;
        case kSoundings:
            addAll({{ID_EXPLORER_IMPORT_ASCII, "&Import ASCII Data..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE_ALL, "&Remove All Soundings..."},
                    {0, nullptr},
                    {ID_EXPLORER_MANAGE, "&Manage Soundings..."},
                    {0, nullptr},
                    {ID_EXPLORER_SHOW_FOLDER, "&Show containing folder..."},
                    {0, nullptr},
                    {ID_EXPLORER_DISPLAY_OPTIONS, "&Display Options..."}});
            break;
        case kSideScan:
            addAll({{ID_IMPORT_SIDESCAN_WIZARD, "&Import Data Wizard..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE_ALL, "&Remove All Data..."},
                    {0, nullptr},
                    {ID_EXPLORER_MANAGE, "&Manage Files..."},
                    {0, nullptr},
                    {ID_EXPLORER_SHOW_FOLDER, "&Show containing folder..."},
                    {0, nullptr},
                    {ID_EXPLORER_DISPLAY_OPTIONS, "&Display Options..."}});
            break;
        case kComments:
            addAll({{ID_EXPLORER_ADD, "&Add Comment..."},
                    {ID_EXPLORER_REMOVE_ALL, "&Remove All Comments..."},
                    {0, nullptr},
                    {ID_EXPLORER_MANAGE, "&Manage Comments..."}});
            break;
        case kWaypoints:
            addAll({{ID_EXPLORER_IMPORT_ASCII, "&Import ASCII Data..."},
                    {0, nullptr},
                    {ID_EXPLORER_ADD, "&Add Waypoint..."},
                    {ID_EXPLORER_REMOVE_ALL, "&Remove All Waypoints..."},
                    {0, nullptr},
                    {ID_EXPLORER_MANAGE, "&Manage Waypoints..."}});
            break;
        case kMaps:
            addAll({{ID_IMPORT_MAP, "&Import Map..."},
                    {0, nullptr},
                    {ID_EXPLORER_DOWNLOAD_MAP, "&Download Map..."},
                    {ID_EXPLORER_DOWNLOAD_ENC, "&Download ENC..."},
                    {0, nullptr},
                    {ID_EXPLORER_CHOOSE_MAP, "&Choose Map..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE_ALL, "&Remove All Maps..."}});
            break;
        case kMatrices:
            addAll({{ID_IMPORT_MATRIX_FILE, "&Import Bathovista Matrix File..."},
                    {ID_IMPORT_MATRIX, "&Import ASCII (XYZ) File..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE_ALL, "&Remove All Matrices..."},
                    {0, nullptr},
                    {ID_EXPLORER_SHOW_FOLDER, "&Show containing folder..."},
                    {0, nullptr},
                    {ID_EXPLORER_DISPLAY_OPTIONS, "&Display Options..."}});
            break;
        case kSections:
            addAll({{ID_GENERATE_SECTIONS, "&Generate Sections..."},
                    {ID_GENERATE_SECTIONS_DXF, "&Generate Sections from DXF..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE_ALL, "&Remove All Sections..."},
                    {0, nullptr},
                    {ID_EXPLORER_MANAGE, "&Manage Sections..."},
                    {0, nullptr},
                    {ID_EXPLORER_DISPLAY_OPTIONS, "&Display Options..."}});
            break;
        case kRoutes:
            addAll({{ID_EXPLORER_IMPORT_ASCII, "&Import ASCII Data..."},
                    {0, nullptr},
                    {ID_EXPLORER_ADD, "&Create Route..."},
                    {0, nullptr},
                    {ID_EXPLORER_REMOVE_ALL, "&Remove All Routes..."},
                    {0, nullptr},
                    {ID_EXPLORER_DISPLAY_OPTIONS, "&Display Options..."}});
            break;
        default:
            break;
        }
        // Greys out the removal in a group without leaves. Groups without that item are passed
        // over, and separators have no id, so they do not match.
        for (QAction* a : menu->actions())
            if (a->data().toInt() == ID_EXPLORER_REMOVE_ALL)
                a->setEnabled(node->childCount() > 0);
    }
    return menu;
}

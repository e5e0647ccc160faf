/*
 * Carries out the menu and toolbar commands of the program from one table that ties a command id
 * to its menu text, its enabling rule and the cursor tool it selects. AddMenus builds the menus
 * from that table, IsEnabled turns the rule and the project's state into an answer, and Run asks
 * IsEnabled again before it dispatches to a helper or a dialog. Helpers that add to the project
 * finish by redrawing the map, refreshing the explorer and marking the project modified. Ids
 * without a table row go to handlers registered with the application, or else to a dialog named by
 * the id's number.
 */
#include "shell/mainframe/AppCommands.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>
#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "BathovistaVersion.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/ui/FailureBox.h"
#include "geodesy/Cfg.h"
#include "canvas/ShapeVertex.h"
#include "canvas/ViewPort.h"
#include "platform/PlatformPaths.h"
#include "platform/Profile.h"
#include "project/Comments.h"
#include "project/ListEdit.h"
#include "project/MapCatalogue.h"
#include "project/MapLayerList.h"
#include "project/Sections.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "shell/dialogs/DialogProjectWaypoint.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

using bvplatform::CProfile;

// IsRoutePlannerOpen recognises the planner by comparing window titles with this exact text. The
// planner window must carry the same title, or CreateRoute would not notice that one is already
// open.
const char* const CAppCommands::kRoutePlannerTitle = "Tervaloquine Bathovista - Route Planner";

namespace {

const QString kTitle = QStringLiteral(BV_WINDOW_TITLE);

// What IsEnabled demands: kAlways nothing, kP an open project, kPV also a valid view with a world
// size other than zero, kPS also at least one section.
enum Rule { kAlways, kP, kPV, kPS };

// A row whose tool is 0 or more is finished once Run has stored that tool, so it needs no case in
// Run's switch; a row with -1 does need one.
struct Command {
    int id;
    const char* text;   // menu text; null: no menu item of its own
    Rule rule;
    int tool;           // cursor tool set, -1 none
};

// The part after a tab is the shortcut, which AddMenus splits off. Undo and redo carry kAlways,
// yet IsEnabled settles them from the history before it looks at the rule. A new row gets its
// action only when its id is also put in one of the lists in AddMenus.
const Command kCommands[] = {
    {ID_TOOL_INFO, "Info", kP, TOOL_INFO},
    {ID_TOOL_ZOOM_IN, "Zoom &In", kP, TOOL_ZOOM_IN},
    {ID_TOOL_ZOOM_OUT, "Zoom &Out", kP, TOOL_ZOOM_OUT},
    {ID_TOOL_ZOOM_WINDOW, "Zoom &Window", kP, TOOL_ZOOM_WINDOW},
    {ID_TOOL_MOVE_MAP, "Move Map", kP, TOOL_MOVE_MAP},
    {ID_TOOL_DISTANCE, "Distance", kPV, TOOL_DISTANCE},
    {ID_TOOL_DRAW_BOUNDARY, "&Draw Boundary", kP, TOOL_DRAW_BOUNDARY},
    {ID_TOOL_DRAG_MAP, "&Drag Map", kP, TOOL_DRAG_MAP},
    {ID_TOOL_AREA, "Area", kPV, TOOL_AREA},
    {ID_TOOL_CROSS_SECTION, "Cross Section", kPV, TOOL_CROSS_SECTION},
    {ID_DOWNLOAD_MAP, "Download Map...", kP, -1},
    {ID_DOWNLOAD_ENC, "Download ENC...", kP, -1},
    {ID_IMPORT_MAP, "Import Map...", kP, -1},
    {ID_IMPORT_MATRIX_FILE, "Import Bathovista Matrix File...", kP, -1},
    {ID_IMPORT_MATRIX, "Import Matrix...", kP, -1},
    {ID_IMPORT_ASCII, "Import ASCII Data...", kP, -1},
    {ID_IMPORT_WIZARD, "Import Data Wizard...", kAlways, -1},
    {ID_IMPORT_SIDESCAN_WIZARD, "Import Side Scan Wizard...", kAlways, -1},
    {ID_EXPORT_CONFIGURATION, "Export Configuration...", kAlways, -1},
    {ID_IMPORT_CONFIGURATION, "Import Configuration...", kAlways, -1},
    {ID_APP_ABOUT, "&About Bathovista Survey...", kAlways, -1},
    {ID_MANAGE_COORDINATE_SYSTEMS, "Manage Coordinate Systems...", kAlways, -1},
    {ID_MAP_MANAGEMENT, "Map Management...", kAlways, -1},
    {ID_DEPTH_COLORS, "Depth Colors...", kP, -1},
    {ID_PROJECT_WAYPOINT, "Project Waypoint...", kAlways, -1},
    {ID_TIDE_PREDICTION, "Tide Prediction...", kAlways, -1},
    {ID_GENERATE_SECTIONS, "Generate Sections...", kAlways, -1},
    {ID_GENERATE_SECTIONS_DXF, "Generate Sections from DXF...", kAlways, -1},
    {ID_UNIT_CONVERSION, "Unit Conversion...", kAlways, -1},
    {ID_GEOID_CALCULATOR, "Geoid Calculator...", kAlways, -1},
    {ID_COORDINATE_CONVERSION, "Coordinate Conversion...", kAlways, -1},
    {ID_COORDINATE_CALCULATOR, "Coordinate Calculator...", kAlways, -1},
    {ID_GEOID_CONVERTER, "Geoid Converter...", kAlways, -1},
    {ID_EGM2008_EXTRACTOR, "EGM2008 Extractor...", kAlways, -1},
    {ID_USER_MANUAL, "User Manual...", kAlways, -1},
    {ID_OPEN_DATA_FOLDER, "Open Program Data Folder...", kAlways, -1},
    {ID_SECTION_PREVIOUS, "Previous Section\tF11", kPS, -1},
    {ID_SECTION_NEXT, "Next Section\tF12", kPS, -1},
    {ID_SECTION_AUTO_SELECT, "Automatic Section Selection", kP, -1},
    {ID_PLACE_WAYPOINT, "Place Waypoint\tF7", kP, -1},
    {ID_PLACE_COMMENT, "Place Comment\tF6", kAlways, -1},
    {ID_CREATE_ROUTE, "Create Route", kAlways, -1},
    {ID_EDIT_UNDO, "&Undo\tCtrl+Z", kAlways, -1},
    {ID_EDIT_REDO, "&Redo\tCtrl+Y", kAlways, -1},
};

// Commands of the main window, the map and the document that are enabled only while a project
// is open.
const int kProjectOnly[] = {ID_VIEW_FIT_ALL,      ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT,    ID_FILE_PRINT_DIRECT,
                            ID_VIEW_COPY,         ID_VIEW_ROTATE,        ID_VIEW_ROTATE_LEFT, ID_VIEW_ROTATE_RIGHT,
                            ID_VIEW_NORTH_UP,     ID_MEASURE_TOOLS,      ID_DRAWING_ORDER, ID_MOVING_MAP,
                            ID_HEADING_UP};

// These ids have an enabling rule but no row in kCommands, so HasRule is true for them while
// Handles is false, and Run passes them on instead of using its switch.
bool ProjectOnly(int id)
{
    return std::find(std::begin(kProjectOnly), std::end(kProjectOnly), id) != std::end(kProjectOnly);
}

// The result points into the static table and stays valid for the life of the program. It is null
// for an id without a row, which callers must check unless they know the id is listed.
const Command* Find(int id)
{
    for (const Command& c : kCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

void Log(int level, const QString& category, const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), level, category, text);
}

// What the main window does with a WM_USER code, at once (1124 redraw, 1054 explorer, 1104
// section activated).
void Notify(CSurveyApp* app, unsigned code)
{
    // With a main window the frame receives every code and the slots below are not used; they
    // serve only when there is no frame.
    if (CMainFrame* frame = app->GetMainFrame()) {
        frame->OnUser(code, 0);
        return;
    }
    // When no explorer slot is set, a refresh code falls through to the map view slot like the
    // other codes.
    if (code == UM_REFRESH_PROJECT && app->shellSlots.refreshProjectExplorer)
        app->shellSlots.refreshProjectExplorer();
    else if (app->shellSlots.mapView)
        app->shellSlots.mapView(code, 0);
}

// Results 0 and 2 both count as cancelled and any other value as going ahead. This is looser than
// the cases in Run that accept exactly 1.
bool NotCancelled(int result)
{
    return result != 0 && result != 2;
}

// The command's menu text without accelerator, key and ellipsis: what the user asked for.
QString CommandWords(int id)
{
    // The shortcut is cut off first, because the ellipsis is only looked for at the end of what
    // remains. "&Undo\tCtrl+Z" becomes "Undo" and "Import Map..." becomes "Import Map". An id
    // without a row yields its number as text.
    const Command* c = Find(id);
    QString text = c && c->text ? QString::fromLatin1(c->text).section(QLatin1Char('\t'), 0, 0) : QString::number(id);
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1String("...")))
        text.chop(3);
    return text;
}

// The dialog of that class for command id.
int Dialog(CSurveyApp* app, int id, const char* className, QWidget* parent,
           const CDialogSubject& subject = CDialogSubject())
{
    // Callers pass a plain pointer, such as a waypoint or a format choice, which converts to the
    // subject the dialog works on. The dialog's result is returned unchanged, so each caller
    // decides which values mean acceptance.
    return app->RunDialog(QString::fromLatin1(className), parent, CommandWords(id), subject);
}

// Checks that the tool's file exists before starting it, so that a missing one is reported with
// its full path. Without a cfg object nothing happens and nothing is reported.
void StartTool(CSurveyApp* app, const char* program)
{
    if (!app->cfg)
        return;
    QString name = QString::fromLatin1(program);
    // Removes exactly four characters, so callers must pass a name with a four-character ending:
    // "Manual.exe" becomes "Manual", the same file OpenUserManual tests for. RunExternalTool below
    // still gets the name with its ending.
    name.chop(4); // ".exe"
    const QString path = GetProgramRoot() + QStringLiteral("Program/") + name;
    if (!QFileInfo::exists(path)) {
        app->ReportError(LOG_ERROR | 8, 0,
                         QStringLiteral("Failed to execute external tool: [%1]. Reinstalling Bathovista could fix this problem.")
                             .arg(path));
        return;
    }
    app->cfg->RunExternalTool(QString::fromLatin1(program));
}

// The manual is a companion program of the Program folder where one is installed; without it
// the user is told so instead of an error about a missing tool.
void OpenUserManual(CSurveyApp* app, QWidget* parent)
{
    if (QFileInfo::exists(GetProgramRoot() + QStringLiteral("Program/Manual"))) {
        StartTool(app, "Manual.exe");
        return;
    }
    QMessageBox::information(parent, kTitle, QStringLiteral("No user manual is installed with this program."));
}

// The data folder in the desktop's file browser; where the desktop cannot show it, the user is
// told where it is.
void OpenDataFolder(QWidget* parent)
{
    const QString folder = bvplatform::CommonDataFolder();
    if (!QFileInfo(folder).isDir()) {
        QMessageBox::warning(parent, kTitle, QStringLiteral("The program data folder %1 does not exist.").arg(folder));
        return;
    }
    // openUrl returns false when the desktop could not take the request, which is the only sign of
    // failure available here.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        QMessageBox::warning(parent, kTitle,
                             QStringLiteral("The program data folder %1 could not be opened: this desktop has no program "
                                            "set up to show folders.")
                                 .arg(folder));
}

void ExportConfiguration(CSurveyApp* app, QWidget* parent)
{
    if (!app->config)
        return;
    SFileRequest request;
    request.save = true;
    request.title = QStringLiteral("Export Configuration");
    request.defaultExtension = QStringLiteral("xml");
    request.filter = QStringLiteral("Bathovista Configuration Files (*.xml)|*.xml||");
    const QStringList chosen = ChooseFiles(parent, request);
    if (chosen.isEmpty())
        return;
    // SaveFile reports success as 0; for any other result LastError supplies the reason shown in
    // the box.
    if (app->config->SaveFile(chosen.first()) == 0)
        QMessageBox::information(parent, kTitle, QStringLiteral("The current configuration has been exported successfuly."));
    else
        TellFailure(parent, QStringLiteral("Survey"),
                    QStringLiteral("The configuration could not be exported to [%1]: %2. A file that was there is left as "
                                   "it was.").arg(chosen.first(), app->config->LastError()));
}

// Works in stages so that a bad file does little harm: choose, confirm, read into a separate
// object, and only then empty and refill the live configuration. Nothing live is changed before
// the trial read has succeeded.
void ImportConfiguration(CSurveyApp* app, QWidget* parent)
{
    if (!app->config)
        return;
    SFileRequest request;
    request.title = QStringLiteral("Import Configuration");
    request.defaultExtension = QStringLiteral("xml");
    request.filter = QStringLiteral("Bathovista Configuration Files (*.xml)|*.xml||");
    const QStringList chosen = ChooseFiles(parent, request);
    if (chosen.isEmpty() || !QFileInfo::exists(chosen.first()))
        return;
    // Cancel is the default button, so pressing Enter without reading does not overwrite the
    // settings.
    if (QMessageBox::question(parent, kTitle,
                              QStringLiteral("Are you sure you want to overwrite current configuration settings with the ones in "
                                             "the selected file ?"),
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    const QString path = chosen.first();
    // Read it once on the side first: a file that cannot be read leaves everything as it was.
    {
        CConfiguration probe;
        if (probe.LoadFile(path) != 0) {
            TellFailure(parent, QStringLiteral("Survey"),
                        QStringLiteral("The configuration could not be imported from [%1]: %2. The current configuration "
                                       "is left as it was.").arg(path, probe.LastError()));
            return;
        }
    }
    // The file's devices and vessels replace the current ones (the reader appends to its lists).
    app->config->SetDevices({});
    app->config->SetMobiles({});
    // This second read can still fail, for example when the file changes after the trial. By then
    // the old lists are gone, which is why this message differs from the one above.
    if (app->config->LoadFile(path) != 0) {
        TellFailure(parent, QStringLiteral("Survey"),
                    QStringLiteral("The configuration could not be imported from [%1]: %2. The settings read before the "
                                   "failure are in use.").arg(path, app->config->LastError()));
        return;
    }
    // The running program takes the imported vessels and devices over, so that shutting down does
    // not write the old ones back over them.
    if (app->mobiles)
        app->mobiles->LoadFromConfig(app->config.get());
    // StartPlugins is skipped while recording is on or when there is no main window; the vessels
    // have been reloaded by then in either case.
    if (app->options && !app->options->recording && app->GetMainFrame())
        app->StartPlugins();
    QMessageBox::information(parent, kTitle, QStringLiteral("The selected configuration file has been imported successfuly."));
}

// Makes the next or previous section the active one and moves the view to it. The project is not
// marked as modified here.
void StepSection(CSurveyApp* app, bool next)
{
    CViewPort* view = ProjectLists().viewPort;
    if (!app->sections || !view)
        return;
    CSection* section = next ? app->sections->ActivateNext() : app->sections->ActivatePrevious();
    // The view moves only if the section list and the section itself are both shown and it has
    // vertices. Otherwise the view stays where it is, though the notifications below are still
    // sent.
    if (section && app->sections->visible && section->visible && section->GetVertexCount() > 0) {
        const CShapeVertex* first = section->GetVertex(0);
        const CShapeVertex* last = section->GetVertex(section->GetVertexCount() - 1);
        // The centre is the midpoint between the first and last vertex; the vertices between them
        // do not count. With ends (100, 200) and (300, 600) it is (200, 400), and a view 1000 wide
        // and 500 high then gets the extent (-300, 150) to (700, 650).
        const double x = (first->x + last->x) / 2, y = (first->y + last->y) / 2;
        // Centred at the same scale: fitting the view's own box would widen it to the screen's shape.
        const double w = view->GetMaxX() - view->GetMinX(), h = view->GetMaxY() - view->GetMinY();
        view->SetExtent(x - w / 2, y - h / 2, x + w / 2, y + h / 2);
    }
    // Sent after SetExtent, so that the redraw already uses the new extent.
    Notify(app, UM_REDRAW_MAP);
    Notify(app, UM_REFRESH_PROJECT);
    Notify(app, 1104);
}

// Adds a waypoint at the position of the active mobile and lets the user edit it. Without a
// waypoint list or live data the command does nothing.
void PlaceWaypoint(CSurveyApp* app, QWidget* parent)
{
    CWaypoints* waypoints = ProjectLists().waypoints;
    CGlobalData* live = app->mobiles ? app->mobiles->GetActiveData() : nullptr;
    if (!waypoints || !live)
        return;
    // The edit object is made before AddNew changes the list, and Commit is called only after the
    // dialog was accepted. The early returns leave without a Commit.
    CListEdit<CWaypoints> edit(ProjectLists().history, waypoints);
    CWaypoint* waypoint = waypoints->AddNew();
    if (!waypoint)
        return;
    waypoint->latitude = live->latitude;
    waypoint->longitude = live->longitude;
    if (!NotCancelled(Dialog(app, ID_PLACE_WAYPOINT, "CDialogWaypoint", parent, waypoint))) {
        // The waypoint was already in the list while the dialog was open, so cancelling has to
        // take it out again.
        waypoints->Remove(waypoint);
        return;
    }
    edit.Commit();
    Notify(app, UM_REDRAW_MAP);
    Notify(app, UM_REFRESH_PROJECT);
    app->SetModified(true);
}

// Unlike a waypoint, the comment stays outside the project's list until the dialog is accepted.
// Until then this function owns it, so cancelling only has to delete it and the list is never
// touched.
void PlaceComment(CSurveyApp* app, QWidget* parent)
{
    CComments* comments = ProjectLists().comments;
    CGlobalData* live = app->mobiles ? app->mobiles->GetActiveData() : nullptr;
    if (!comments || !live)
        return;
    auto* comment = new CComment;
    comment->latitude = live->latitude;
    comment->longitude = live->longitude;
    if (!NotCancelled(Dialog(app, ID_PLACE_COMMENT, "CDialogComment", parent, comment))) {
        delete comment;
        return;
    }
    // Add takes the history together with the list, so here the change goes through one call
    // instead of the edit and Commit pair used for waypoints.
    if (!CListEdit<CComments>::Add(ProjectLists().history, comments, comment))
        return;
    Notify(app, UM_REDRAW_MAP);
    Notify(app, UM_REFRESH_PROJECT);
    app->SetModified(true);
}

void CreateRoute(CSurveyApp* app, QWidget* parent)
{
    CRoutes* routes = ProjectLists().routes;
    // A second planner is refused while one is visible, before AddNew puts another route in the
    // list.
    if (!routes || CAppCommands::IsRoutePlannerOpen())
        return;
    CRoute* route = routes->AddNew();
    if (!route)
        return;
    // The result is not looked at: the redraw, the refresh and the modified mark follow however
    // the dialog ends.
    Dialog(app, ID_CREATE_ROUTE, "CDialogRoutePlanner", parent, route);
    Notify(app, UM_REDRAW_MAP);
    Notify(app, UM_REFRESH_PROJECT);
    app->SetModified(true);
}

// Undo and redo share this path. A step that was taken marks the project as modified in both
// directions, while a step that was refused leaves the project and the windows alone.
void UndoRedo(CSurveyApp* app, bool undo)
{
    CUndoRedo* history = ProjectLists().history;
    if (!history)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = undo ? history->Undo() : history->Redo();
    // Override cursors are stacked, so each one set must be restored. Doing it before the early
    // return keeps the wait cursor from staying on when nothing was undone.
    QApplication::restoreOverrideCursor();
    if (!done)
        return;
    app->SetModified(true);
    Notify(app, UM_REDRAW_MAP);
    Notify(app, UM_REFRESH_PROJECT);
}

// Removes the files an import copied into the project for a map that was refused: the project
// keeps no file it does not list. What became of the copy, as a sentence for the box that tells
// the refusal (empty when nothing was copied).
QString RemoveCopies(const QStringList& copied)
{
    // Collects the files that could not be deleted, so that the message can list what is left in
    // the project.
    QStringList kept;
    for (const QString& file : copied) {
        if (QFile::remove(file)) {
            Log(LOG_INFO, QStringLiteral("General"),
                QStringLiteral("[Survey] The copy [%1] of a map that was not imported has been removed.").arg(file));
        } else {
            Log(LOG_ERROR, QStringLiteral("General"),
                QStringLiteral("[Survey] The copy [%1] of a map that was not imported could not be removed.").arg(file));
            kept << file;
        }
    }
    if (copied.isEmpty())
        return QString();
    if (kept.isEmpty())
        return QStringLiteral("The copy [%1] made in the project has been removed.").arg(copied.first());
    // The separator closes one bracket and opens the next: leftovers a.tif and a.tfw read as
    // "[a.tif], [a.tfw]".
    return QStringLiteral("The copy [%1] made in the project could not be removed entirely; these files are left: [%2].")
        .arg(copied.first(), kept.join(QStringLiteral("], [")));
}

// Lets the user pick map files, copies them into the project, settles the format of each and adds
// it as a layer. A file that fails to load does not stop the ones after it, but leaving the format
// dialog without a choice does.
void ImportMap(CSurveyApp* app, QWidget* parent)
{
    if (!app->cfg)
        return;
    const auto& table = CSurveyApp::MapFileFilters();
    // Comes round again only when the format dialog ended with a result other than 0 or 1; the
    // file chooser is then shown anew. Files loaded before that point stay loaded.
    for (;;) {
        SFileRequest request;
        request.multiple = true;
        request.title = QStringLiteral("Import Map");
        request.folder = GetProjectMapsFolder();
        for (const auto& entry : table)
            request.filter += QString::fromLatin1(entry.filter);
        request.filter += QLatin1Char('|');
        // Preselects the filter used last, or 0 when none is stored. The new value is written back
        // only after files were chosen, so cancelling keeps the old preference.
        request.filterIndex = CProfile::GetInt(QStringLiteral("Preferences"), QStringLiteral("ExtensionImportMap"), 0);
        const QStringList files = ChooseFiles(parent, request);
        if (files.isEmpty())
            return;
        CProfile::WriteInt(QStringLiteral("Preferences"), QStringLiteral("ExtensionImportMap"), request.filterIndex);
        // Declared outside the file loop, so one value serves the whole selection and starts as
        // false again on each new pass.
        bool confirmed = false;
        bool again = false;
        for (QString path : files) {
            // Kept because path may name the copy in the project after the next step, while
            // messages should show the file that was picked.
            const QString picked = path;
            QStringList copied;
            app->CopyToProjectFolder(path, confirmed, &copied);
            int kind = 0, format = 0;
            // Filter indexes count from 1. The first filter, or none, means that the format is
            // worked out from the file name; any other filter fixes kind and format for the whole
            // selection.
            if (request.filterIndex <= 1) {
                if (!CAppCommands::DetectMapFormat(path, kind, format)) {
                    // The format dialog decides; it hands its choice back through the subject.
                    SMapFormatChoice choice;
                    choice.path = path;
                    const int result = Dialog(app, ID_IMPORT_MAP, "CDialogSelectFormat", parent, &choice);
                    if (result == 1) {
                        kind = choice.kind;
                        format = choice.format;
                    } else {
                        // Abandon the rest of this import; a format dialog that answered starts it again.
                        RemoveCopies(copied);
                        // A result of 0 ends the import, and any other value here asks for files
                        // again. The break drops the rest of the current selection in both cases.
                        again = result != 0;
                        break;
                    }
                }
            } else {
                // Turns the index that counts from 1 into a table position: filter 3 uses
                // table[2]. The check below guards the table access, as the index may lie beyond
                // the table's end.
                const size_t index = static_cast<size_t>(request.filterIndex - 1);
                if (index >= table.size()) {
                    RemoveCopies(copied);
                    continue;
                }
                kind = table[index].kind;
                format = table[index].format;
            }
            // A refused copy is removed; the box names the file the surveyor picked, not the copy.
            QString problem;
            // The problem text is requested only if a copy was made. LoadMapLayer then stays
            // silent, so that the box below can also say what became of the copy; without a copy
            // it gets null and shows its own box.
            if (CAppCommands::LoadMapLayer(app, path, kind, format, CMapCatalogue::LookupGridId(path), false,
                                           copied.isEmpty() ? nullptr : &problem) != 0
                && !copied.isEmpty()) {
                const QString removed = RemoveCopies(copied);
                app->ReportError(LOG_ERROR | 8, 0, CAppCommands::MapImportFailure(picked, problem) + QLatin1Char(' ') + removed);
            }
        }
        if (!again)
            return;
    }
}

void ImportMatrix(CSurveyApp* app, QWidget* parent)
{
    SFileRequest request;
    request.title = QStringLiteral("Import Matrix");
    request.defaultExtension = QStringLiteral("mtx");
    request.filter = QStringLiteral("Bathovista Matrix Files (*.mtx)|*.mtx||");
    request.folder = GetProjectMatricesFolder();
    const QStringList files = ChooseFiles(parent, request);
    if (files.isEmpty())
        return;
    const QString chosen = files.first();
    // path may be changed to the copy in the project, while chosen keeps the user's own file for
    // the error message.
    QString path = chosen;
    bool confirmed = false;
    QStringList copied;
    app->CopyToProjectFolder(path, confirmed, &copied);
    CProjectLists& lists = ProjectLists();
    // Opening is left to a function registered in the project lists; when there is none, -1 takes
    // the same failure path as a matrix that could not be opened.
    const int result = lists.openMatrix ? lists.openMatrix(path) : -1;
    if (result != 0) {
        // The copy is removed before the report, because the outcome of the removal is part of the
        // message.
        const QString removed = RemoveCopies(copied);
        app->ReportError(9, 0, QStringLiteral("Failed to import matrix, file=[%1], result=[%2]").arg(chosen).arg(result)
                                   + (removed.isEmpty() ? QString() : QLatin1Char(' ') + removed));
        return;
    }
    Notify(app, UM_REDRAW_MAP);
    Notify(app, UM_REFRESH_PROJECT);
    app->SetModified(true);
    Log(LOG_INFO, QStringLiteral("General"), QStringLiteral("[SUrvey] Successfully imported matrix file, file=[%1]").arg(path));
}

void About(QWidget* parent)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("About Bathovista Survey"),
                    QStringLiteral("Tervaloquine Bathovista Survey %1").arg(QStringLiteral(BV_VERSION)),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("100"));
    box.exec();
}

} // namespace

// True only for ids with a table row. Run also accepts ids for which this is false, by way of the
// registered commands or a numbered dialog.
bool CAppCommands::Handles(int id)
{
    return Find(id) != nullptr;
}

// Only visible windows count, so a planner that is hidden but still exists does not block a new
// route.
bool CAppCommands::IsRoutePlannerOpen()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String(kRoutePlannerTitle))
            return true;
    return false;
}

// Tells whether IsEnabled has a say about the id. For other ids IsEnabled returns false although
// Run may still carry them out, so ask this before disabling anything.
bool CAppCommands::HasRule(int id)
{
    return Find(id) || ProjectOnly(id);
}

bool CAppCommands::IsEnabled(CSurveyApp* app, int id, int& checked)
{
    // -1 means that the command has no check mark, 0 unchecked and 1 checked. It is set first, so
    // callers get a defined value on every return path.
    checked = -1;
    if (!app)
        return false;
    const bool p = app->IsProjectOpen();
    if (ProjectOnly(id)) {
        // The moving map mark follows the option even with no project open, whereas the heading up
        // mark also needs a project.
        if (id == ID_MOVING_MAP)
            checked = app->options && app->options->movingChart ? 1 : 0;
        if (id == ID_HEADING_UP)
            checked = p && app->options && app->options->headingUp ? 1 : 0;
        return p;
    }
    const Command* c = Find(id);
    if (!c)
        return false;
    const CViewPort* view = ProjectLists().viewPort;
    // A view whose world width or height is zero counts as no view, which keeps the measuring and
    // cross section tools disabled.
    const bool v = view && view->IsValid() && view->GetWorldWidth() != 0 && view->GetWorldHeight() != 0;
    const bool s = app->sections && app->sections->GetCount() > 0;
    // The mark goes to the row whose tool equals the current cursor tool. With no project open no
    // tool is marked, whatever the option holds.
    if (c->tool >= 0)
        checked = p && app->options && app->options->cursorTool == c->tool ? 1 : 0;
    if (id == ID_SECTION_AUTO_SELECT)
        checked = p && app->options && app->options->autoSelect ? 1 : 0;
    if (id == ID_EDIT_UNDO || id == ID_EDIT_REDO) {
        CUndoRedo* history = ProjectLists().history;
        return p && history && (id == ID_EDIT_UNDO ? history->CanUndo() : history->CanRedo());
    }
    switch (c->rule) {
    case kP: return p;
    case kPV: return p && v;
    case kPS: return p && s;
    default: return true;
    }
}

// Table commands are checked against their rule and then run; other ids skip that check and are
// handed on. Parent becomes the owner window of the dialogs.
void CAppCommands::Run(CSurveyApp* app, int id, QWidget* parent)
{
    if (!app)
        return;
    const Command* c = Find(id);
    if (!c) {
        // Windows of other parts of the program.
        const auto it = app->shellSlots.commands.find(id);
        // An id may be registered with an empty function; it is then treated as unregistered and
        // goes on to the numbered dialog.
        if (it != app->shellSlots.commands.end() && it->second) {
            it->second(parent);
            return;
        }
        CMainFrame* frame = app->GetMainFrame();
        QAction* action = frame ? frame->Action(id) : nullptr;
        // Without a frame or an action, the words fall back to the number, such as "Command 123".
        QString words = action ? action->text().remove(QLatin1Char('&')) : QStringLiteral("Command %1").arg(id);
        if (words.endsWith(QLatin1String("...")))
            words.chop(3);
        app->RunDialog(QString::number(id), parent, words);
        return;
    }
    int checked = -1;
    // Checked again here because a call need not come from a menu item that was greyed out. The
    // check mark value is required by the call and not used.
    if (!IsEnabled(app, id, checked))
        return;
    if (c->tool >= 0) {
        if (app->options)
            app->options->cursorTool = c->tool;
        return;
    }
    switch (id) {
    case ID_DOWNLOAD_MAP:
    case ID_DOWNLOAD_ENC:
        if (NotCancelled(Dialog(app, id, id == ID_DOWNLOAD_MAP ? "CDialogDownload" : "CDialogDownloadEnc", parent))) {
            // The redraw goes straight to the map view slot, even when there is a main window;
            // only the refresh takes the route through Notify.
            if (app->shellSlots.mapView)
                app->shellSlots.mapView(UM_REDRAW_MAP, 0);
            Notify(app, UM_REFRESH_PROJECT);
        }
        break;
    case ID_IMPORT_MAP: ImportMap(app, parent); break;
    // The two matrix ids are easily confused: this one opens a matrix file directly, while the
    // next one shows the import dialog.
    case ID_IMPORT_MATRIX_FILE: ImportMatrix(app, parent); break;
    case ID_IMPORT_MATRIX: Dialog(app, id, "CDialogImportGrid", parent); break;
    case ID_IMPORT_ASCII: {
        // Passed to the dialog by pointer, so it is valid only until Dialog returns; its value is
        // not read afterwards.
        int kind = 1;
        Dialog(app, id, "CDialogImportAscii", parent, &kind);
        break;
    }
    case ID_IMPORT_WIZARD: Dialog(app, id, "CPropSheetImport", parent); break;
    case ID_IMPORT_SIDESCAN_WIZARD: Dialog(app, id, "CPropSheetSideScan", parent); break;
    case ID_EXPORT_CONFIGURATION: ExportConfiguration(app, parent); break;
    case ID_IMPORT_CONFIGURATION: ImportConfiguration(app, parent); break;
    case ID_APP_ABOUT: About(parent); break;
    case ID_MANAGE_COORDINATE_SYSTEMS: Dialog(app, id, "CDialogCoordSys", parent); break;
    case ID_MAP_MANAGEMENT: Dialog(app, id, "CDialogMapCollection", parent); break;
    case ID_DEPTH_COLORS:
        // Only a result of exactly 1 triggers the redraw, and the explorer is not refreshed.
        if (Dialog(app, id, "CDialogColors", parent) == 1)
            Notify(app, UM_REDRAW_MAP);
        break;
    case ID_PROJECT_WAYPOINT: {
        CDialogProjectWaypoint dialog(app, parent);
        if (dialog.exec() == QDialog::Accepted) {
            Notify(app, UM_REDRAW_MAP);
            Notify(app, UM_REFRESH_PROJECT);
            app->SetModified(true);
        }
        break;
    }
    case ID_TIDE_PREDICTION: Dialog(app, id, "CDialogTidePredictions", parent); break;
    case ID_GENERATE_SECTIONS:
    case ID_GENERATE_SECTIONS_DXF:
        if (Dialog(app, id, id == ID_GENERATE_SECTIONS ? "CDialogGenerateSections" : "CDialogSectionsCad", parent) ==
            1) {
            Notify(app, UM_REDRAW_MAP);
            Notify(app, UM_REFRESH_PROJECT);
        }
        break;
    case ID_UNIT_CONVERSION: Dialog(app, id, "CDialogUnitConverter", parent); break;
    case ID_GEOID_CALCULATOR: Dialog(app, id, "CDialogGeoidCalc", parent); break;
    case ID_COORDINATE_CONVERSION:
    case ID_COORDINATE_CALCULATOR: StartTool(app, "PositionDesk.exe"); break;
    case ID_GEOID_CONVERTER: StartTool(app, "HeightGrid.exe"); break;
    case ID_EGM2008_EXTRACTOR: StartTool(app, "GeoidCutter.exe"); break;
    case ID_USER_MANUAL: OpenUserManual(app, parent); break;
    case ID_OPEN_DATA_FOLDER:
        if (app->cfg)
            OpenDataFolder(parent);
        break;
    case ID_SECTION_PREVIOUS:
    case ID_SECTION_NEXT: StepSection(app, id == ID_SECTION_NEXT); break;
    case ID_SECTION_AUTO_SELECT:
        if (app->options)
            app->options->autoSelect = app->options->autoSelect ? 0 : 1;
        break;
    case ID_PLACE_WAYPOINT: PlaceWaypoint(app, parent); break;
    case ID_PLACE_COMMENT: PlaceComment(app, parent); break;
    case ID_CREATE_ROUTE: CreateRoute(app, parent); break;
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO: UndoRedo(app, id == ID_EDIT_UNDO); break;
    default: break;
    }
}

// Creates the menus and has the caller's add function make each action. That function must accept
// a null menu and must return a valid action, since the result is used directly for table
// commands.
void CAppCommands::AddMenus(QMenuBar* bar, const AddFunction& add)
{
    // An id of 0 stands for a separator and is skipped when there is no menu. Every other id
    // passed in must have a row in kCommands, as the result of Find is used without a check.
    auto menuItems = [&add](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0) {
                if (menu)
                    menu->addSeparator();
                continue;
            }
            const Command* c = Find(id);
            QString text = QString::fromLatin1(c->text);
            QKeySequence key;
            // For "Next Section\tF12" the tab is at position 12 and the key becomes F12. The text
            // handed to add still contains the tab and the key.
            const int tab = text.indexOf(QLatin1Char('\t'));
            if (tab >= 0)
                key = QKeySequence(text.mid(tab + 1));
            QAction* a = add(menu, id, text, key);
            // Must cover the same table commands for which IsEnabled reports 0 or 1, or their
            // check marks could not be shown.
            if (c->tool >= 0 || id == ID_SECTION_AUTO_SELECT)
                a->setCheckable(true);
        }
    };
    // Edit sits after File.
    auto* edit = new QMenu(QStringLiteral("&Edit"), bar);
    const QList<QAction*> existing = bar->actions();
    // insertMenu places the new menu before the given one, so the second entry must already exist
    // for Edit to land in second place. With fewer than two menus it goes to the end.
    if (existing.size() > 1)
        bar->insertMenu(existing[1], edit);
    else
        bar->addMenu(edit);
    menuItems(edit, {ID_EDIT_UNDO, ID_EDIT_REDO});
    // The map view's own commands, handled by the view.
    auto viewItems = [&add](QMenu* menu, std::initializer_list<std::pair<int, const char*>> items) {
        menu->addSeparator();
        for (const auto& [id, text] : items)
            add(menu, id, QString::fromLatin1(text), QKeySequence());
    };
    viewItems(edit, {{ID_VIEW_COPY, "&Copy view to clipboard"}});
    QMenu* map = bar->addMenu(QStringLiteral("&Map"));
    menuItems(map,
              {ID_TOOL_INFO, ID_TOOL_ZOOM_IN, ID_TOOL_ZOOM_OUT, ID_TOOL_ZOOM_WINDOW, ID_TOOL_DRAG_MAP,
               ID_TOOL_DRAW_BOUNDARY, 0, ID_DOWNLOAD_MAP, ID_DOWNLOAD_ENC, ID_IMPORT_MAP, ID_IMPORT_MATRIX,
               ID_IMPORT_ASCII, 0, ID_DEPTH_COLORS, ID_MAP_MANAGEMENT});
    viewItems(map, {{ID_VIEW_FIT_ALL, "Fit chart to window"},
                    {ID_VIEW_NORTH_UP, "Display map north up"},
                    {ID_VIEW_ROTATE, "Rotate Map Clockwise with the specified amount"}});
    QMenu* navigation = bar->addMenu(QStringLiteral("&Navigation"));
    menuItems(navigation,
              {ID_PLACE_WAYPOINT, ID_PLACE_COMMENT, ID_CREATE_ROUTE, 0, ID_SECTION_PREVIOUS, ID_SECTION_NEXT,
               ID_SECTION_AUTO_SELECT, 0, ID_PROJECT_WAYPOINT, ID_GENERATE_SECTIONS, ID_GENERATE_SECTIONS_DXF,
               ID_TIDE_PREDICTION});
    QMenu* utilities = bar->addMenu(QStringLiteral("&Utilities"));
    menuItems(utilities,
              {ID_UNIT_CONVERSION, ID_GEOID_CALCULATOR, ID_COORDINATE_CONVERSION, ID_COORDINATE_CALCULATOR,
               ID_GEOID_CONVERTER, ID_EGM2008_EXTRACTOR, 0, ID_MANAGE_COORDINATE_SYSTEMS});
    QMenu* settings = bar->addMenu(QStringLiteral("Se&ttings"));
    menuItems(settings, {ID_EXPORT_CONFIGURATION, ID_IMPORT_CONFIGURATION});
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    menuItems(help, {ID_USER_MANUAL, ID_OPEN_DATA_FOLDER, 0, ID_APP_ABOUT});
    // Commands without a menu item of their own (tool bars, the explorer's menus).
    menuItems(nullptr, {ID_TOOL_MOVE_MAP, ID_IMPORT_MATRIX_FILE, ID_IMPORT_WIZARD, ID_IMPORT_SIDESCAN_WIZARD});
}

// Finds a catalogued map covering the point and adds it as a layer. It returns -1 when there is
// nothing to load, and otherwise the result of LoadMapLayer, which also reports any load failure.
int CAppCommands::LoadMapAt(CSurveyApp* app, double x, double y)
{
    // The point (0, 0) is taken to mean that no position is known.
    if (!app || !app->cfg || (x == 0 && y == 0))
        return -1;
    const int grid = app->cfg->GetMapCoordSys().gridId;
    if (grid < 1)
        return -1;
    SMapCatalogueEntry map;
    if (!CMapCatalogue::FindMapAt(grid, x, y, map))
        return -1;
    return LoadMapLayer(app, map.file, map.kind, map.format, grid, false);
}

QString CAppCommands::MapImportFailure(const QString& path, const QString& problem)
{
    // Both values go in with one call, so a path that happens to contain "%2" is not mistaken for
    // the place of the problem text.
    return QStringLiteral("Failed to import map, file=[%1]. %2").arg(path, problem);
}

// Adds the map to the project and returns 0 on success. A failure goes into the failure string if
// the caller gave one, and otherwise to the user if app is set; the windows and the modified mark
// are left alone.
int CAppCommands::LoadMapLayer(CSurveyApp* app, const QString& path, int kind, int format, int grid, bool replace,
                               QString* failure)
{
    CProjectLists& lists = ProjectLists();
    if (!lists.layers)
        return -1;
    // Unless replace is set, a file already in the layer list counts as success: the function
    // returns 0 without a second layer, a redraw or a modified mark. Paths are compared as plain
    // text.
    if (!replace)
        for (int i = 0; i < lists.layers->GetLayerCount(); ++i)
            if (lists.layers->GetLayer(i).file == path)
                return 0;
    int result = 0;
    QString problem;
    // A loader registered in the project lists takes precedence. Without one, the layer is added
    // directly from a record holding the kind, format and grid.
    if (lists.loadMapLayer) {
        result = lists.loadMapLayer(path, kind, format, grid, problem);
    } else {
        SMapLayerRecord record;
        record.kind = kind;
        record.format = format;
        record.mapGrid = grid;
        lists.layers->OpenAndAddLayer(record, path);
    }
    if (result != 0) {
        // The project stays as it was; the user is told the file and why, in this one box (or by
        // the caller, who has more to say).
        if (failure)
            *failure = problem;
        else if (app)
            app->ReportError(LOG_ERROR | 8, 0, MapImportFailure(path, problem));
        return result;
    }
    if (app) {
        Notify(app, UM_REDRAW_MAP);
        Notify(app, UM_REFRESH_PROJECT);
        app->SetModified(true);
    }
    return result;
}

// Goes by the file name's last suffix alone and does not open the file. When nothing matches it
// returns false and leaves kind and format untouched.
bool CAppCommands::DetectMapFormat(const QString& path, int& kind, int& format)
{
    // Builds a pattern in the form the filters use: "Chart.TIF" becomes "*.tif". The comparison
    // below is case sensitive, so the table's patterns have to be in lower case to match.
    const QString suffix = QStringLiteral("*.") + QFileInfo(path).suffix().toLower();
    const auto& table = CSurveyApp::MapFileFilters();
    // Starts at 1 because the first row is the choice under which ImportMap calls this function to
    // find the format. If several rows list the suffix, the earliest one wins.
    for (size_t i = 1; i < table.size(); ++i) {
        const QStringList parts = QString::fromLatin1(table[i].filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        // The second part of a filter holds its patterns, separated by semicolons. A row with
        // "*.tif;*.tiff" there matches "*.tif" as a whole entry, not as a piece of a longer one.
        if (parts[1].split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(suffix)) {
            kind = table[i].kind;
            format = table[i].format;
            return true;
        }
    }
    return false;
}

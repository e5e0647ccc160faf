#include "shell/mainframe/AppCommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <algorithm>
#include <iterator>
#include <memory>

#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "canvas/ShapeVertex.h"
#include "canvas/ViewPort.h"
#include "platform/PlatformPaths.h"
#include "platform/Process.h"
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
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

using bvplatform::CProfile;

const char* const CAppCommands::kRoutePlannerTitle = "Tervaloquine Bathovista - Route Planner";

namespace {

const QString kTitle = QStringLiteral("Tervaloquine Bathovista Survey");

enum Rule { kAlways, kP, kPV, kPS };

struct Command {
    int id;
    const char* text;   // menu text; null: no menu item of its own
    Rule rule;
    int tool;           // cursor tool set, -1 none
};

const Command kCommands[] = {
    {32885, "Info", kP, 0},
    {32773, "Zoom &In", kP, 1},
    {32776, "Zoom &Out", kP, 2},
    {32779, "Zoom &Window", kP, 3},
    {32780, "Move Map", kP, 4},
    {32811, "Distance", kPV, 5},
    {33124, "&Draw Boundary", kP, 7},
    {33147, "&Drag Map", kP, 8},
    {33195, "Area", kPV, 9},
    {33855, "Cross Section", kPV, 10},
    {33051, "Download Map...", kP, -1},
    {33773, "Download ENC...", kP, -1},
    {33052, "Import Map...", kP, -1},
    {33777, "Import Bathovista Matrix File...", kP, -1},
    {33053, "Import Matrix...", kP, -1},
    {33054, "Import ASCII Data...", kP, -1},
    {33608, "Import Data Wizard...", kAlways, -1},
    {33819, "Import Side Scan Wizard...", kAlways, -1},
    {33659, "Export Configuration...", kAlways, -1},
    {33660, "Import Configuration...", kAlways, -1},
    {57664, "&About Bathovista Survey...", kAlways, -1},
    {33699, "Manage Coordinate Systems...", kAlways, -1},
    {33669, "Map Management...", kAlways, -1},
    {32860, "Depth Colors...", kP, -1},
    {32877, "Project Waypoint...", kAlways, -1},
    {35028, "Tide Prediction...", kAlways, -1},
    {33114, "Generate Sections...", kAlways, -1},
    {33198, "Generate Sections from DXF...", kAlways, -1},
    {33164, "Unit Conversion...", kAlways, -1},
    {35036, "Geoid Calculator...", kAlways, -1},
    {35400, "Coordinate Conversion...", kAlways, -1},
    {33765, "Coordinate Calculator...", kAlways, -1},
    {33746, "Geoid Converter...", kAlways, -1},
    {33747, "EGM2008 Extractor...", kAlways, -1},
    {35027, "User Manual...", kAlways, -1},
    {35051, "Open Program Data Folder...", kAlways, -1},
    {35060, "Previous Section\tF11", kPS, -1},
    {35061, "Next Section\tF12", kPS, -1},
    {33749, "Automatic Section Selection", kP, -1},
    {33661, "Place Waypoint\tF7", kP, -1},
    {33761, "Place Comment\tF6", kAlways, -1},
    {33859, "Create Route", kAlways, -1},
    {57643, "&Undo\tCtrl+Z", kAlways, -1},
    {57644, "&Redo\tCtrl+Y", kAlways, -1},
};

// Commands of the main window, the map and the document that are enabled only while a project
// is open.
const int kProjectOnly[] = {32784, 57609, 33152, 33154, 33155, 33157, 33196, 33137, 32787, 33156};

bool ProjectOnly(int id)
{
    return std::find(std::begin(kProjectOnly), std::end(kProjectOnly), id) != std::end(kProjectOnly);
}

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
    if (CMainFrame* frame = app->GetMainFrame()) {
        frame->OnUser(code, 0);
        return;
    }
    if (code == UM_REFRESH_PROJECT && app->shellSlots.refreshProjectExplorer)
        app->shellSlots.refreshProjectExplorer();
    else if (app->shellSlots.mapView)
        app->shellSlots.mapView(code, 0);
}

bool NotCancelled(int result)
{
    return result != 0 && result != 2;
}

int Dialog(CSurveyApp* app, const char* className, QWidget* parent, void* subject = nullptr)
{
    ProjectLists().dialogSubject = subject;
    const int result = app->RunDialog(QString::fromLatin1(className), parent);
    ProjectLists().dialogSubject = nullptr;
    return result;
}

void StartTool(CSurveyApp* app, const char* program)
{
    if (!app->cfg)
        return;
    QString name = QString::fromLatin1(program);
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
    if (app->config->SaveFile(chosen.first()) == 0)
        QMessageBox::information(parent, kTitle, QStringLiteral("The current configuration has been exported successfuly."));
    else
        Log(LOG_ERROR, QStringLiteral("General"),
            QStringLiteral("[Survey] Failed to export the configuration, file=[%1]").arg(chosen.first()));
}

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
            Log(LOG_ERROR, QStringLiteral("General"),
                QStringLiteral("[Survey] Failed to import the configuration, file=[%1]").arg(path));
            return;
        }
    }
    // The file's devices and vessels replace the current ones (the reader appends to its lists).
    app->config->SetDevices({});
    app->config->SetMobiles({});
    if (app->config->LoadFile(path) != 0) {
        Log(LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Survey] Failed to import the configuration, file=[%1]").arg(path));
        return;
    }
    // The running program takes the imported vessels and devices over, so that shutting down does
    // not write the old ones back over them.
    if (app->mobiles)
        app->mobiles->LoadFromConfig(app->config.get());
    if (app->options && !app->options->recording && app->GetMainFrame())
        app->StartPlugins();
    QMessageBox::information(parent, kTitle, QStringLiteral("The selected configuration file has been imported successfuly."));
}

void StepSection(CSurveyApp* app, bool next)
{
    CViewPort* view = ProjectLists().viewPort;
    if (!app->sections || !view)
        return;
    CSection* section = next ? app->sections->ActivateNext() : app->sections->ActivatePrevious();
    if (section && app->sections->visible && section->visible && section->GetVertexCount() > 0) {
        const CShapeVertex* first = section->GetVertex(0);
        const CShapeVertex* last = section->GetVertex(section->GetVertexCount() - 1);
        const double x = (first->x + last->x) / 2, y = (first->y + last->y) / 2;
        const double w = view->GetMaxX() - view->GetMinX(), h = view->GetMaxY() - view->GetMinY();
        view->ZoomToExtent(x - w / 2, y - h / 2, x + w / 2, y + h / 2);
    }
    Notify(app, UM_REDRAW_MAP);
    Notify(app, UM_REFRESH_PROJECT);
    Notify(app, 1104);
}

void PlaceWaypoint(CSurveyApp* app, QWidget* parent)
{
    CWaypoints* waypoints = ProjectLists().waypoints;
    CGlobalData* live = app->mobiles ? app->mobiles->GetActiveData() : nullptr;
    if (!waypoints || !live)
        return;
    CListEdit<CWaypoints> edit(ProjectLists().history, waypoints);
    CWaypoint* waypoint = waypoints->AddNew();
    if (!waypoint)
        return;
    waypoint->latitude = live->latitude;
    waypoint->longitude = live->longitude;
    if (!NotCancelled(Dialog(app, "CDialogWaypoint", parent, waypoint))) {
        waypoints->Remove(waypoint);
        return;
    }
    edit.Commit();
    Notify(app, UM_REDRAW_MAP);
    Notify(app, UM_REFRESH_PROJECT);
    app->SetModified(true);
}

void PlaceComment(CSurveyApp* app, QWidget* parent)
{
    CComments* comments = ProjectLists().comments;
    CGlobalData* live = app->mobiles ? app->mobiles->GetActiveData() : nullptr;
    if (!comments || !live)
        return;
    auto* comment = new CComment;
    comment->latitude = live->latitude;
    comment->longitude = live->longitude;
    if (!NotCancelled(Dialog(app, "CDialogComment", parent, comment))) {
        delete comment;
        return;
    }
    if (!CListEdit<CComments>::Add(ProjectLists().history, comments, comment))
        return;
    Notify(app, UM_REDRAW_MAP);
    Notify(app, UM_REFRESH_PROJECT);
    app->SetModified(true);
}

void CreateRoute(CSurveyApp* app, QWidget* parent)
{
    CRoutes* routes = ProjectLists().routes;
    if (!routes || CAppCommands::IsRoutePlannerOpen())
        return;
    CRoute* route = routes->AddNew();
    if (!route)
        return;
    Dialog(app, "CDialogRoutePlanner", parent, route);
    Notify(app, UM_REDRAW_MAP);
    Notify(app, UM_REFRESH_PROJECT);
    app->SetModified(true);
}

void UndoRedo(CSurveyApp* app, bool undo)
{
    CUndoRedo* history = ProjectLists().history;
    if (!history)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = undo ? history->Undo() : history->Redo();
    QApplication::restoreOverrideCursor();
    if (!done)
        return;
    app->SetModified(true);
    Notify(app, UM_REDRAW_MAP);
    Notify(app, UM_REFRESH_PROJECT);
}

void ImportMap(CSurveyApp* app, QWidget* parent)
{
    if (!app->cfg)
        return;
    const auto& table = CSurveyApp::MapFileFilters();
    for (;;) {
        SFileRequest request;
        request.multiple = true;
        request.title = QStringLiteral("Import Map");
        request.folder = GetProjectMapsFolder();
        for (const auto& entry : table)
            request.filter += QString::fromLatin1(entry.filter);
        request.filter += QLatin1Char('|');
        request.filterIndex = CProfile::GetInt(QStringLiteral("Preferences"), QStringLiteral("ExtensionImportMap"), 0);
        const QStringList files = ChooseFiles(parent, request);
        if (files.isEmpty())
            return;
        CProfile::WriteInt(QStringLiteral("Preferences"), QStringLiteral("ExtensionImportMap"), request.filterIndex);
        bool confirmed = false;
        bool again = false;
        for (QString path : files) {
            app->CopyToProjectFolder(path, confirmed);
            int kind = 0, format = 0;
            if (request.filterIndex <= 1) {
                if (!CAppCommands::DetectMapFormat(path, kind, format)) {
                    // The format dialog decides; it hands its choice back through the subject.
                    int choice[2] = {0, 0};
                    const int result = Dialog(app, "CDialogSelectFormat", parent, choice);
                    if (result == 1) {
                        kind = choice[0];
                        format = choice[1];
                    } else {
                        // Abandon the rest of this import; a format dialog that answered starts it again.
                        again = result != 0;
                        break;
                    }
                }
            } else {
                const size_t index = static_cast<size_t>(request.filterIndex - 1);
                if (index >= table.size())
                    continue;
                kind = table[index].kind;
                format = table[index].format;
            }
            CAppCommands::LoadMapLayer(app, path, kind, format, CMapCatalogue::LookupGridId(path), false);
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
    QString path = chosen;
    bool confirmed = false;
    app->CopyToProjectFolder(path, confirmed);
    CProjectLists& lists = ProjectLists();
    const int result = lists.openMatrix ? lists.openMatrix(path) : -1;
    if (result != 0) {
        app->ReportError(9, 0, QStringLiteral("Failed to import matrix, file=[%1], result=[%2]").arg(chosen).arg(result));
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
                    QStringLiteral("Tervaloquine Bathovista Survey %1").arg(QStringLiteral("9.4.32.1118")), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("100"));
    box.exec();
}

} // namespace

bool CAppCommands::Handles(int id)
{
    return Find(id) != nullptr;
}

bool CAppCommands::IsRoutePlannerOpen()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String(kRoutePlannerTitle))
            return true;
    return false;
}

bool CAppCommands::HasRule(int id)
{
    return Find(id) || ProjectOnly(id);
}

bool CAppCommands::IsEnabled(CSurveyApp* app, int id, int& checked)
{
    checked = -1;
    if (!app)
        return false;
    const bool p = app->IsProjectOpen();
    if (ProjectOnly(id)) {
        if (id == 32787)
            checked = app->options && app->options->movingChart ? 1 : 0;
        if (id == 33156)
            checked = p && app->options && app->options->headingUp ? 1 : 0;
        return p;
    }
    const Command* c = Find(id);
    if (!c)
        return false;
    const CViewPort* view = ProjectLists().viewPort;
    const bool v = view && view->IsValid() && view->GetWorldWidth() != 0 && view->GetWorldHeight() != 0;
    const bool s = app->sections && app->sections->GetCount() > 0;
    if (c->tool >= 0)
        checked = p && app->options && app->options->cursorTool == c->tool ? 1 : 0;
    if (id == 33749)
        checked = p && app->options && app->options->autoSelect ? 1 : 0;
    if (id == 57643 || id == 57644) {
        CUndoRedo* history = ProjectLists().history;
        return p && history && (id == 57643 ? history->CanUndo() : history->CanRedo());
    }
    switch (c->rule) {
    case kP: return p;
    case kPV: return p && v;
    case kPS: return p && s;
    default: return true;
    }
}

void CAppCommands::Run(CSurveyApp* app, int id, QWidget* parent)
{
    if (!app)
        return;
    const Command* c = Find(id);
    if (!c) {
        // Windows of other parts of the program.
        const auto it = app->shellSlots.commands.find(id);
        if (it != app->shellSlots.commands.end() && it->second)
            it->second(parent);
        else
            app->RunDialog(QString::number(id), parent);
        return;
    }
    int checked = -1;
    if (!IsEnabled(app, id, checked))
        return;
    if (c->tool >= 0) {
        if (app->options)
            app->options->cursorTool = c->tool;
        return;
    }
    switch (id) {
    case 33051:
    case 33773:
        if (NotCancelled(Dialog(app, id == 33051 ? "CDialogDownload" : "CDialogDownloadEnc", parent))) {
            if (app->shellSlots.mapView)
                app->shellSlots.mapView(UM_REDRAW_MAP, 0);
            Notify(app, UM_REFRESH_PROJECT);
        }
        break;
    case 33052: ImportMap(app, parent); break;
    case 33777: ImportMatrix(app, parent); break;
    case 33053: Dialog(app, "CDialogImportGrid", parent); break;
    case 33054: {
        int kind = 1;
        Dialog(app, "CDialogImportAscii", parent, &kind);
        break;
    }
    case 33608: Dialog(app, "CPropSheetImport", parent); break;
    case 33819: Dialog(app, "CPropSheetSideScan", parent); break;
    case 33659: ExportConfiguration(app, parent); break;
    case 33660: ImportConfiguration(app, parent); break;
    case 57664: About(parent); break;
    case 33699: Dialog(app, "CDialogCoordSys", parent); break;
    case 33669: Dialog(app, "CDialogMapCollection", parent); break;
    case 32860:
        if (Dialog(app, "CDialogColors", parent) == 1)
            Notify(app, UM_REDRAW_MAP);
        break;
    case 32877: {
        CDialogProjectWaypoint dialog(app, parent);
        if (dialog.exec() == QDialog::Accepted) {
            Notify(app, UM_REDRAW_MAP);
            Notify(app, UM_REFRESH_PROJECT);
            app->SetModified(true);
        }
        break;
    }
    case 35028: Dialog(app, "CDialogTidePredictions", parent); break;
    case 33114:
    case 33198:
        if (Dialog(app, id == 33114 ? "CDialogGenerateSections" : "CDialogSectionsCad", parent) == 1) {
            Notify(app, UM_REDRAW_MAP);
            Notify(app, UM_REFRESH_PROJECT);
        }
        break;
    case 33164: Dialog(app, "CDialogUnitConverter", parent); break;
    case 35036: Dialog(app, "CDialogGeoidCalc", parent); break;
    case 35400:
    case 33765: StartTool(app, "PositionDesk.exe"); break;
    case 33746: StartTool(app, "HeightGrid.exe"); break;
    case 33747: StartTool(app, "GeoidCutter.exe"); break;
    case 35027: StartTool(app, "Manual.exe"); break;
    case 35051:
        if (app->cfg)
            bvplatform::OpenWithDesktop(bvplatform::CommonDataFolder());
        break;
    case 35060:
    case 35061: StepSection(app, id == 35061); break;
    case 33749:
        if (app->options)
            app->options->autoSelect = app->options->autoSelect ? 0 : 1;
        break;
    case 33661: PlaceWaypoint(app, parent); break;
    case 33761: PlaceComment(app, parent); break;
    case 33859: CreateRoute(app, parent); break;
    case 57643:
    case 57644: UndoRedo(app, id == 57643); break;
    default: break;
    }
}

void CAppCommands::AddMenus(QMenuBar* bar, const AddFunction& add)
{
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
            const int tab = text.indexOf(QLatin1Char('\t'));
            if (tab >= 0)
                key = QKeySequence(text.mid(tab + 1));
            QAction* a = add(menu, id, text, key);
            if (c->tool >= 0 || id == 33749)
                a->setCheckable(true);
        }
    };
    // Edit sits after File.
    auto* edit = new QMenu(QStringLiteral("&Edit"), bar);
    const QList<QAction*> existing = bar->actions();
    if (existing.size() > 1)
        bar->insertMenu(existing[1], edit);
    else
        bar->addMenu(edit);
    menuItems(edit, {57643, 57644});
    QMenu* map = bar->addMenu(QStringLiteral("&Map"));
    menuItems(map, {32885, 32773, 32776, 32779, 33147, 33124, 0, 33051, 33773, 33052, 33053, 33054, 0, 32860, 33669});
    QMenu* navigation = bar->addMenu(QStringLiteral("&Navigation"));
    menuItems(navigation, {33661, 33761, 33859, 0, 35060, 35061, 33749, 0, 32877, 33114, 33198, 35028});
    QMenu* utilities = bar->addMenu(QStringLiteral("&Utilities"));
    menuItems(utilities, {33164, 35036, 35400, 33765, 33746, 33747, 0, 33699});
    QMenu* settings = bar->addMenu(QStringLiteral("Se&ttings"));
    menuItems(settings, {33659, 33660});
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    menuItems(help, {35027, 35051, 0, 57664});
    // Commands without a menu item of their own (tool bars, the explorer's menus).
    menuItems(nullptr, {32780, 33777, 33608, 33819});
}

int CAppCommands::LoadMapAt(CSurveyApp* app, double x, double y)
{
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

int CAppCommands::LoadMapLayer(CSurveyApp* app, const QString& path, int kind, int format, int grid, bool replace)
{
    CProjectLists& lists = ProjectLists();
    if (!lists.layers)
        return -1;
    if (!replace)
        for (int i = 0; i < lists.layers->GetLayerCount(); ++i)
            if (lists.layers->GetLayer(i).file == path)
                return 0;
    int result = 0;
    if (lists.loadMapLayer) {
        result = lists.loadMapLayer(path, kind, format, grid);
    } else {
        SMapLayerRecord record;
        record.kind = kind;
        record.format = format;
        record.mapGrid = grid;
        lists.layers->OpenAndAddLayer(record, path);
    }
    if (app) {
        Notify(app, UM_REDRAW_MAP);
        Notify(app, UM_REFRESH_PROJECT);
        app->SetModified(true);
    }
    return result;
}

bool CAppCommands::DetectMapFormat(const QString& path, int& kind, int& format)
{
    const QString suffix = QStringLiteral("*.") + QFileInfo(path).suffix().toLower();
    const auto& table = CSurveyApp::MapFileFilters();
    for (size_t i = 1; i < table.size(); ++i) {
        const QStringList parts = QString::fromLatin1(table[i].filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        if (parts[1].split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(suffix)) {
            kind = table[i].kind;
            format = table[i].format;
            return true;
        }
    }
    return false;
}

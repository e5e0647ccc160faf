/*
 * Builds the designer's main window and carries out its commands. Menu and tool bar entries are
 * actions kept in a map under their command number, and triggering one calls OnCommand with that
 * number. A command that changes the design marks the document modified and notifies the
 * application object, whose callback leads to OnUser; from there the drawing, the object tree, the
 * check marks and the title are brought up to date. New, open, recent file, drop and close first
 * pass through SaveModified, which can stop them. The look, the user's tool bars and the recent
 * files are kept in an ini file.
 */
#include "HullShaper/MainFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "HullShaper/AboutDlg.h"
#include "HullShaper/DialogGrid.h"
#include "HullShaper/DialogMove.h"
#include "HullShaper/DialogOffsets.h"
#include "HullShaper/DialogRotate.h"
#include "HullShaper/DialogScale.h"
#include "HullShaper/DialogUnits.h"
#include "foundation/ui/DialogCustomize.h"
#include "HullShaper/HullShaperApp.h"
#include "HullShaper/HullShaperView.h"
#include "HullShaper/ObjectView.h"

namespace {

// Opens the per-user ini file anew for each use. A temporary QSettings writes its changes out when
// it is destroyed at the end of the statement, and objects open on the same file in this process
// see each other's values at once.
QSettings FrameStore()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tervaloquine"), QStringLiteral("HullShaper"));
}

// Links a command number to its view code and text. The same table creates the actions, fills the
// view-mode menu, sets the check marks and finds the view for a command, so a new view needs one
// more entry and a larger array size.
struct SViewCommand {
    int id;
    int32_t code;
    const char* text;
};
// In the order of the view-mode menu.
const SViewCommand kViewCommands[6] = {{32804, VIEW_TOP, "Top"},     {32805, VIEW_BOTTOM, "Bottom"}, {32806, VIEW_FRONT, "Front"},
                                       {32807, VIEW_REAR, "Rear"},   {32802, VIEW_RIGHT, "Right"},   {32803, VIEW_LEFT, "Left"}};

} // namespace

CMainFrame::CMainFrame(CHullShaperApp& app, QWidget* parent) : QMainWindow(parent), m_app(app)
{
    // Read before CreateMenus, which checks the entry of this look.
    m_look = FrameStore().value(QStringLiteral("ApplicationLook"), 210).toInt();
    m_view = new CHullShaperView(app, this);
    setCentralWidget(m_view);
    // Has to exist before CreateMenus, because the View menu takes the dock widget's toggle
    // action.
    m_objects = new CObjectView(app, this);
    m_objects->resize(200, 200);
    addDockWidget(Qt::LeftDockWidgetArea, m_objects);
    CreateMenus();
    CreateToolBar();

    // The first pane takes the stretch and shows messages on the left; the other two are permanent
    // widgets, which temporary messages do not cover.
    for (int i = 0; i < 3; ++i) {
        m_panes[i] = new QLabel(i == 0 ? QStringLiteral("Ready") : QStringLiteral("N/A"));
        m_panes[i]->setObjectName(i == 0 ? QStringLiteral("59137") : i == 1 ? QStringLiteral("61193") : QStringLiteral("61194"));
        if (i == 0)
            statusBar()->addWidget(m_panes[i], 1);
        else
            statusBar()->addPermanentWidget(m_panes[i]);
    }
    m_panes[1]->setMinimumWidth(250);
    m_panes[2]->setMinimumWidth(250);
    // A QLabel has no click signal, so eventFilter watches this pane for the mouse press.
    m_panes[2]->installEventFilter(this);
    connect(m_view, &CHullShaperView::cursorTextChanged, m_panes[1], &QLabel::setText);

    setAcceptDrops(true);
    resize(900, 650);
    // Installed once the view, the tree, the actions and the panes exist, since OnUser uses them
    // without checking.
    m_app.notify = [this](unsigned code) { OnUser(code); };
    UpdateTitle();
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // The callback holds this window's address, so it must go before the window does; a later
    // notification would otherwise call into a destroyed object.
    m_app.notify = nullptr;
}

// Returns the action of the command, creating it on the first request; a later call with the same
// number gets the existing action, and its text and prompt are ignored. Sharing one action keeps
// the check mark and enabled state the same in menus and tool bars. The prompt holds the status
// text, a line feed and the tool tip, in which a carriage return stands for a space: "Create a new
// design\nNew\rDesign" gives the status text "Create a new design" and the tool tip "New Design".
// A null menu just registers the command.
QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text, const QString& prompt)
{
    QAction* a = m_actions.count(id) ? m_actions[id] : nullptr;
    if (!a) {
        a = new QAction(text, this);
        a->setData(id);
        a->setObjectName(QString::number(id));
        if (!prompt.isEmpty()) {
            a->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0));
            a->setToolTip(prompt.section(QLatin1Char('\n'), 1).replace(QLatin1Char('\r'), QLatin1Char(' ')));
        }
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_actions[id] = a;
    }
    if (menu)
        menu->addAction(a);
    return a;
}

// Null for a number not yet registered. The callers here use the result unchecked, so the command
// has to be added in CreateMenus first.
QAction* CMainFrame::Action(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

// Registers the commands, those found on the tool bar alone included, and therefore runs before
// CreateToolBar and UpdateCommandStates, which look actions up by number.
void CMainFrame::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    AddCommand(file, 57600, QStringLiteral("&New Design"), QStringLiteral("Create a new design\nNew\rDesign"))->setShortcut(QKeySequence::New);
    AddCommand(file, 57601, QStringLiteral("&Open Design..."), QStringLiteral("Open an existing design\nOpen\rDesign"))
        ->setShortcut(QKeySequence::Open);
    AddCommand(file, 57603, QStringLiteral("&Save Design"), QStringLiteral("Save the active design\nSave\rDesign"))
        ->setShortcut(QKeySequence::Save);
    AddCommand(file, 57604, QStringLiteral("Save Design &As..."));
    file->addSeparator();
    AddCommand(file, 32772, QStringLiteral("Import DXF File..."), QStringLiteral("Import shape(s) from an AutoCAD DXF file\nImport\rDXF"));
    file->addSeparator();
    m_recent = file->addMenu(QStringLiteral("Recent File"));
    // Needs m_recent, which it fills; later it is called again whenever a file is added to the
    // list.
    UpdateRecentFiles();
    file->addSeparator();
    AddCommand(file, 57665, QStringLiteral("E&xit"));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QMenu* bars = view->addMenu(QStringLiteral("&Toolbars and Docking Windows"));
    bars->addAction(m_objects->toggleViewAction());
    bars->addSeparator();
    AddCommand(bars, 126, QStringLiteral("Customize..."));
    QAction* status = AddCommand(view, 59393, QStringLiteral("&Status Bar"));
    status->setCheckable(true);
    status->setChecked(true);
    QMenu* look = view->addMenu(QStringLiteral("&Application Look"));
    // An action group is exclusive by default, so checking one look unchecks the one before,
    // across the main look menu and its submenu.
    auto* looks = new QActionGroup(this);
    const auto addLook = [&](QMenu* menu, int id, const char* text) {
        QAction* a = AddCommand(menu, id, QLatin1String(text));
        a->setCheckable(true);
        a->setChecked(id == m_look);
        looks->addAction(a);
    };
    addLook(look, 205, "Windows &2000");
    addLook(look, 206, "Office &XP");
    addLook(look, 207, "&Windows XP");
    addLook(look, 208, "Office 200&3");
    addLook(look, 209, "Visual Studio 200&5");
    addLook(look, 210, "Visual Studio 200&8");
    QMenu* office = look->addMenu(QStringLiteral("Office 200&7"));
    addLook(office, 215, "&Blue Style");
    addLook(office, 216, "B&lack Style");
    addLook(office, 217, "&Silver Style");
    addLook(office, 218, "&Aqua Style");

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    AddCommand(edit, 57643, QStringLiteral("&Undo"))->setShortcut(QKeySequence::Undo);
    AddCommand(edit, 57644, QStringLiteral("&Redo"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));

    QMenu* modify = menuBar()->addMenu(QStringLiteral("Modify"));
    AddCommand(modify, 32776, QStringLiteral("Mirror Vertically"), QStringLiteral("Mirror design vertical\nMirror\rVert"));
    AddCommand(modify, 32777, QStringLiteral("Mirror Horizontally"), QStringLiteral("Mirror design horizontal\nMirror\rHorz"));
    modify->addSeparator();
    AddCommand(modify, 32779, QStringLiteral("Rotate Right..."), QStringLiteral("Rotate right\nRotate\rRight"));
    AddCommand(modify, 32778, QStringLiteral("Rotate Left..."), QStringLiteral("Rotate left\nRotate\rLeft"));
    modify->addSeparator();
    AddCommand(modify, 32775, QStringLiteral("Scale..."), QStringLiteral("Scale design\nScale\rDesign"));
    modify->addSeparator();
    AddCommand(modify, 32781, QStringLiteral("Move..."), QStringLiteral("Move design in a specified direction\nMove\rDesign"));
    modify->addSeparator();
    AddCommand(modify, 32780, QStringLiteral("Offsets..."), QStringLiteral("Modify offsets for devices\nModify\rOffsets"));

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    AddCommand(options, 32818, QStringLiteral("Grid..."));
    options->addSeparator();
    AddCommand(options, 32819, QStringLiteral("&Units..."), QStringLiteral("Switch design units\nSwitch Units"));

    QMenu* cursor = menuBar()->addMenu(QStringLiteral("Cursor"));
    AddCommand(cursor, 32784, QStringLiteral("Zoom &In"), QStringLiteral("Cursor zooms in\nZoom\rIn"))->setCheckable(true);
    AddCommand(cursor, 32785, QStringLiteral("Zoom &Out"), QStringLiteral("Cursor zooms out\nZoom\rOut"))->setCheckable(true);
    cursor->addSeparator();
    AddCommand(cursor, 32787, QStringLiteral("&Move"), QStringLiteral("Cursor moves vessel\nMove\rDesign"))->setCheckable(true);
    cursor->addSeparator();
    AddCommand(cursor, 32788, QStringLiteral("Draw &Polyline"), QStringLiteral("Draw new shape\nNew\rShape"))->setCheckable(true);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    AddCommand(help, 57664, QStringLiteral("&About Bathovista..."));

    // Commands of the toolbar only.
    AddCommand(nullptr, 32786, QStringLiteral("Show all shapes"), QStringLiteral("Show all shapes\nShow\rAll"));
    AddCommand(nullptr, 32782, QStringLiteral("Toggle grid"), QStringLiteral("Toggle grid\nToggle\rGrid"))->setCheckable(true);
    AddCommand(nullptr, 32783, QStringLiteral("Toggle snap to grid"), QStringLiteral("Toggle snap to grid\nToggle\rSnap"))
        ->setCheckable(true);
    for (const SViewCommand& v : kViewCommands)
        AddCommand(nullptr, v.id, QLatin1String(v.text))->setCheckable(true);
}

void CMainFrame::CreateToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Standard"));
    bar->setObjectName(QStringLiteral("129"));
    const auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
    Action(57600)->setIcon(icon(QStyle::SP_FileIcon));
    Action(57601)->setIcon(icon(QStyle::SP_DialogOpenButton));
    Action(57603)->setIcon(icon(QStyle::SP_DialogSaveButton));
    for (int id : {57600, 57601, 57603})
        bar->addAction(Action(id));
    bar->addSeparator();
    bar->addAction(Action(32772));
    bar->addSeparator();
    // The button opens its menu at a plain click and shows the chosen view as its text. It starts
    // as Top, the initial view of the application object, and OnCommand changes the text with the
    // view.
    m_viewMode = new QToolButton(bar);
    m_viewMode->setObjectName(QStringLiteral("32808"));
    m_viewMode->setToolTip(QStringLiteral("Select the current view mode"));
    m_viewMode->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_viewMode);
    for (const SViewCommand& v : kViewCommands)
        menu->addAction(Action(v.id));
    m_viewMode->setMenu(menu);
    m_viewMode->setText(QStringLiteral("Top"));
    bar->addWidget(m_viewMode);
    bar->addSeparator();
    for (int id : {32784, 32785, 32786})
        bar->addAction(Action(id));
    bar->addSeparator();
    bar->addAction(Action(32787));
    bar->addSeparator();
    for (int id : {57643, 57644})
        bar->addAction(Action(id));
    bar->addSeparator();
    bar->addAction(Action(32775));
    bar->addSeparator();
    bar->addAction(Action(32781));
    bar->addSeparator();
    for (int id : {32776, 32777})
        bar->addAction(Action(id));
    bar->addSeparator();
    for (int id : {32778, 32779})
        bar->addAction(Action(id));
    bar->addSeparator();
    bar->addAction(Action(32780));
    bar->addSeparator();
    for (int id : {32782, 32783})
        bar->addAction(Action(id));
    bar->addSeparator();
    bar->addAction(Action(32788));
    // The customise button, and the user's own tool bars with it.
    bar->addSeparator();
    bar->addAction(Action(126));
    // Built last, because actions() is a list taken at this moment: a command put on the bar later
    // would be missing from the choice for the user's bars. Saved bars are restored after that.
    m_userBars = std::make_unique<CUserToolBars>(this, Action(126), bar->actions());
    m_userBars->RestoreState(FrameStore().value(QStringLiteral("UserToolBars")).toString());
}

void CMainFrame::OnCustomize()
{
    CDialogCustomize dialog(*m_userBars, this);
    // Saved on acceptance only; a cancelled dialog writes nothing to the settings.
    if (dialog.exec() == QDialog::Accepted)
        FrameStore().setValue(QStringLiteral("UserToolBars"), m_userBars->SaveState());
}

// Null for an index outside 0 to 2.
QLabel* CMainFrame::StatusPane(int index) const
{
    return index >= 0 && index < 3 ? m_panes[index] : nullptr;
}

// Sets check marks, units text and title from the real state rather than from what was clicked. Qt
// flips a checkable action before it reports the click, so choosing Zoom In twice would uncheck it
// while cursorMode is still 1; setting it again here corrects that. Calling setChecked does not
// emit triggered, so this cannot lead back into OnCommand.
void CMainFrame::UpdateCommandStates()
{
    GridSettings grid;
    CHullShaperApp::GetGridSettings(grid);
    Action(32784)->setChecked(m_app.cursorMode == 1);
    Action(32785)->setChecked(m_app.cursorMode == 2);
    Action(32787)->setChecked(m_app.cursorMode == 8);
    Action(32788)->setChecked(m_view->IsDrawing());
    Action(32782)->setChecked(grid.show);
    Action(32783)->setChecked(grid.snap);
    // Undo and redo have no handler.
    Action(57643)->setEnabled(false);
    Action(57644)->setEnabled(false);
    for (const SViewCommand& v : kViewCommands)
        Action(v.id)->setChecked(v.code == m_app.currentView);
    m_panes[2]->setText(m_view->UnitsText());
    UpdateTitle();
}

void CMainFrame::UpdateTitle()
{
    // Qt replaces the [*] with an asterisk while the window is marked modified and with nothing
    // otherwise: "hull.xml* - HullShaper".
    setWindowTitle(m_app.doc.GetTitle() + QStringLiteral("[*] - HullShaper"));
    setWindowModified(m_app.doc.IsModified());
}

// Receives the application object's notifications. For a tree change the view drops its hit
// pointers before the tree is filled again, as the objects behind them may be gone; other codes go
// to the view.
void CMainFrame::OnUser(unsigned code)
{
    if (code == UM_DESIGN_TREE) {
        m_view->ForgetObjects();
        m_objects->FillTree();
    } else {
        m_view->OnUser(code);
    }
    UpdateCommandStates();
}

// Runs the command of a menu, tool bar or status pane entry. The design commands ask for their
// values in a dialog first, and a cancelled dialog leaves the design unmarked.
void CMainFrame::OnCommand(int id)
{
    // The flag is set before the notifications, because OnUser renews the title from it.
    const auto changed = [this](bool tree) {
        m_app.MarkModified();
        m_app.Notify(UM_DESIGN_REDRAW);
        if (tree)
            m_app.Notify(UM_DESIGN_TREE);
    };
    switch (id) {
    case 57600: OnNew(); break;
    case 57601: OnOpen(); break;
    case 57603: OnSave(); break;
    case 57604: OnSaveAs(); break;
    case 126: OnCustomize(); break;
    case 57665: close(); break;
    case 57664: {
        CAboutDlg about(this);
        about.exec();
        break;
    }
    case 59393: statusBar()->setVisible(!statusBar()->isVisible()); break;
    case 32772: OnImportDxf(); break;
    case 32776:
    case 32777:
        // Mirror, scale and move return false when the view has no shape list; the document then
        // stays unmodified.
        if (m_app.Mirror(id == 32776))
            changed(true);
        break;
    case 32778:
    case 32779: {
        CDialogRotate dialog(id == 32779, this);
        if (dialog.exec() == QDialog::Accepted) {
            // The angle is the whole instruction here and positive values turn counter-clockwise,
            // so a right turn has to arrive as a negative angle.
            m_app.Rotate(dialog.angle);
            changed(true);
        }
        break;
    }
    case 32775: {
        CDialogScale dialog(this);
        if (dialog.exec() == QDialog::Accepted && m_app.Scale(dialog.factor))
            changed(true);
        break;
    }
    case 32781: {
        CDialogMove dialog(m_app, this);
        if (dialog.exec() == QDialog::Accepted && m_app.Move(dialog.dx, dialog.dy))
            changed(true);
        break;
    }
    case 32780: {
        CDialogOffsets dialog(m_app, HIT_GPS, this);
        if (dialog.exec() == QDialog::Accepted)
            changed(false);
        break;
    }
    case 32818: {
        // The grid is a setting and not part of the design, so a redraw is enough and the document
        // is not marked.
        CDialogGrid dialog(m_app, this);
        if (dialog.exec() == QDialog::Accepted)
            m_app.Notify(UM_DESIGN_REDRAW);
        break;
    }
    case 32819: {
        CDialogUnits dialog(m_app, this);
        if (dialog.exec() == QDialog::Accepted)
            changed(true);
        break;
    }
    // The mode stays in force until another is chosen; the view reads it at a left click that hits
    // no object while no polyline is being drawn.
    case 32784: m_app.cursorMode = 1; break;
    case 32785: m_app.cursorMode = 2; break;
    case 32787: m_app.cursorMode = 8; break;
    case 32782: {
        // Settings are written as a whole, so they are read first to keep the spacings and the
        // other flag.
        GridSettings g;
        CHullShaperApp::GetGridSettings(g);
        g.show = !g.show;
        CHullShaperApp::SetGridSettings(g);
        m_app.Notify(UM_DESIGN_REDRAW);
        break;
    }
    case 32783: {
        GridSettings g;
        CHullShaperApp::GetGridSettings(g);
        g.snap = !g.snap;
        // No redraw is needed: snapping affects positions entered from now on, not the picture.
        CHullShaperApp::SetGridSettings(g);
        break;
    }
    case 32786:
    case 32788: m_view->OnCommand(id); break;
    default:
        // The view numbers start at 32802 and the looks end at 219, so a command matches one of
        // the two at most. The looks in the menu are 205 to 210 and 215 to 218.
        for (const SViewCommand& v : kViewCommands)
            if (v.id == id) {
                m_app.SetCurrentView(v.code);
                m_viewMode->setText(QLatin1String(v.text));
            }
        if (id >= 205 && id <= 219)
            ApplyLook(id);
        break;
    }
    // Runs after cancelled dialogs and unknown numbers too, which puts back check marks that Qt
    // flipped at the click.
    UpdateCommandStates();
}

void CMainFrame::ApplyLook(int id)
{
    // The looks of the menu are kept as a setting; the window keeps the desktop's style.
    m_look = id;
    // The constructor reads this at the next start to check the same menu entry.
    FrameStore().setValue(QStringLiteral("ApplicationLook"), id);
    update();
}

// Returns true when the caller may replace or close the design: it was unmodified, it was saved,
// or the user gave the changes up. Cancel, a failed save and a cancelled Save As dialog give
// false, and the caller must then stop.
bool CMainFrame::SaveModified()
{
    if (!m_app.doc.IsModified())
        return true;
    const auto answer = QMessageBox::question(this, QStringLiteral("HullShaper"),
                                              QStringLiteral("Save changes to %1?").arg(m_app.doc.GetTitle()),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::No)
        return true;
    return OnSave();
}

void CMainFrame::OnNew()
{
    if (!SaveModified())
        return;
    m_app.NewDesign();
    UpdateTitle();
}

void CMainFrame::OnOpen()
{
    if (!SaveModified())
        return;
    // The path is empty when the user cancels.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(),
                                                      QStringLiteral("Vessel Designer Files(*.xml) (*.xml);;All Files (*)"));
    if (!path.isEmpty())
        OpenDocument(path);
}

// Opens the file without asking about unsaved changes, so callers have to go through SaveModified
// first. Returns true when the design was read, and only then adds the file to the recent list.
bool CMainFrame::OpenDocument(const QString& path)
{
    // Tested before OpenDesign, because a failed read there leaves a new design in place of the
    // current one; a path that is not a file leaves the current design untouched.
    if (!QFileInfo(path).isFile()) {
        QMessageBox::warning(this, QStringLiteral("HullShaper"), QStringLiteral("%1\nFile not found.").arg(path));
        return false;
    }
    if (m_app.OpenDesign(path) != 0) {
        QMessageBox::warning(this, QStringLiteral("HullShaper"),
                             QStringLiteral("%1\nThis is not a vessel design file, or it is damaged. A new design is shown.").arg(path));
        // The failed read has put a new design in place, so the title has to follow.
        UpdateTitle();
        return false;
    }
    AddRecentFile(path);
    UpdateTitle();
    return true;
}

// The result travels through OnSave to SaveModified, so a failed save also keeps the window from
// closing.
bool CMainFrame::SaveDocument(const QString& path)
{
    QString why;
    if (m_app.SaveDesign(path, &why) != 0) {
        // Both texts go in with a single arg call, so a "%2" inside the path is not taken for a
        // place marker.
        QMessageBox::warning(this, QStringLiteral("HullShaper"),
                             QStringLiteral("%1\nThe design could not be saved (%2). A file that was there is left as it was.")
                                 .arg(path, why));
        return false;
    }
    AddRecentFile(path);
    UpdateTitle();
    return true;
}

bool CMainFrame::OnSave()
{
    // A design without a file yet has to be given a name first.
    if (m_app.doc.GetPathName().isEmpty())
        return OnSaveAs();
    return SaveDocument(m_app.doc.GetPathName());
}

bool CMainFrame::OnSaveAs()
{
    QFileDialog dialog(this, QStringLiteral("Save As"), m_app.doc.GetPathName(),
                       QStringLiteral("Vessel Designer Files(*.xml) (*.xml)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Completes a name typed without an extension: "hull" becomes "hull.xml".
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    return SaveDocument(dialog.selectedFiles().first());
}

void CMainFrame::OnImportDxf()
{
    QFileDialog dialog(this, QStringLiteral("Open"), QString(), QStringLiteral("AutoCad DXF Files (*.dxf)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("dxf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString why;
    const int result = m_app.ImportDxf(path, nullptr, &why);
    // Restored before the message box, which would otherwise show the wait cursor.
    QApplication::restoreOverrideCursor();
    if (result != 0) {
        // The reader has logged it; the user learns it here.
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The AutoCAD DXF file [%1] could not be read: %2. Nothing of it was imported; "
                                            "the design is left as it was.").arg(path, why));
        return;
    }
    // Reached after a successful import only, so a drawing that could not be read does not mark
    // the document modified.
    m_app.MarkModified();
    m_app.Notify(UM_DESIGN_REDRAW);
    m_app.Notify(UM_DESIGN_TREE);
}

// Rebuilds the submenu from the settings; clear deletes the former actions together with their
// connections. The entries read "&1 hull.xml", so the digit is the access key.
void CMainFrame::UpdateRecentFiles()
{
    m_recent->clear();
    const QStringList files = FrameStore().value(QStringLiteral("Recent File List")).toStringList();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files.at(i);
        QAction* a = m_recent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        // The path is captured by value, since the list it comes from ends with this function.
        connect(a, &QAction::triggered, this, [this, path] {
            if (SaveModified())
                OpenDocument(path);
        });
    }
    m_recent->setEnabled(!files.isEmpty());
}

// Moves the file to the front of the list and keeps four. With a, b, c, d stored, adding c gives
// c, a, b, d; adding e after that gives e, c, a, b.
void CMainFrame::AddRecentFile(const QString& path)
{
    QSettings s = FrameStore();
    QStringList files = s.value(QStringLiteral("Recent File List")).toStringList();
    // The absolute path makes the same file one entry, whether it was named relative to the
    // working directory or in full.
    const QString full = QFileInfo(path).absoluteFilePath();
    files.removeAll(full);
    files.prepend(full);
    while (files.size() > 4)
        files.removeLast();
    s.setValue(QStringLiteral("Recent File List"), files);
    UpdateRecentFiles();
}

// The Exit command calls close and so arrives here as well; ignoring the event keeps the window
// open.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (SaveModified())
        event->accept();
    else
        event->ignore();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Without acceptance here Qt would deliver no drop; whether the item is a local file is tested
    // in dropEvent.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first of several dropped items is opened, and it has to be a local file.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    if (SaveModified())
        OpenDocument(urls.first().toLocalFile());
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Leaves 500 pixels for the two panes of 250 on the right: a width of 900 gives 400, and below
    // 500 the minimum stays at 0.
    m_panes[0]->setMinimumWidth(std::max(0, width() - 500));
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the units pane opens the units dialog.
    if (watched == m_panes[2] && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Queued, so the modal dialog opens after the mouse press has been dealt with and not in
        // the middle of it.
        QMetaObject::invokeMethod(this, [this] { OnCommand(32819); }, Qt::QueuedConnection);
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The main window's menus, tool bar, docking panes, looks, layout and command states.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "BathovistaVersion.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobiles.h"
#include "foundation/Configuration.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/ui/DialogCustomize.h"
#include "foundation/ui/UserToolBars.h"
#include "foundation/ui/FailureBox.h"
#include "platform/Profile.h"
#include "shell/mainframe/AppCommands.h"
#include "shell/dialogs/DialogFactorySettings.h"
#include "shell/mainframe/CommandIcons.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/preferences/PropertySheetPreferences.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/StatusBarEx.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"

using bvplatform::CProfile;

namespace {

// Builds the main window's commands around one map from command id to QAction, which the menus,
// the tool bar and the state updates share. CreateMenus must run before CreateToolBar, which takes
// its buttons from that map, and the panes and bars must exist before RestoreLayout can place
// them. A triggered action goes to OnCommand, which tries looks, pane toggles and its own cases,
// then CAppCommands, then the registered shell commands, and ends in a notice if none applies.
// UpdateCommandUI then brings enabled and checked states in line with the options and the project.
// The look, hidden buttons, user bars and layout are kept in CProfile.
const QString kWorkspace = QStringLiteral("Workspace");
const QString kToolBarSection = QStringLiteral("Workspace/MFCToolBar-59392");
const QString kUserToolBarSection = QStringLiteral("Workspace/UserToolBars");

// Ids must lie between FirstLook and LastLook, because OnCommand hands only that range to
// ApplyLook.
struct LookEntry {
    int id;
    const char* text;
    const char* style;      // Qt style
    QRgb window;            // frame colour of the look (0: the style's own palette)
    QRgb highlight;
};

// The eleven looks as Qt styles with their colour schemes.
const LookEntry kLooks[] = {
    {32929, "Windows &2000", "Windows", 0xFFD4D0C8, 0xFF0A246A},
    {32930, "Office &XP", "Fusion", 0xFFF6F6F6, 0xFF316AC5},
    {32931, "&Windows XP", "Fusion", 0xFFECE9D8, 0xFF316AC5},
    {32932, "Office 200&3", "Fusion", 0xFFC4DAFA, 0xFF3169C6},
    {32933, "Visual Studio 200&5", "Fusion", 0xFFEEEDE5, 0xFF316AC5},
    {32934, "Visual Studio 200&8", "Fusion", 0xFFE9ECEE, 0xFF3399FF},
    {32935, "&Blue Style", "Fusion", 0xFFC2D9F7, 0xFF3D6EB5},
    {32936, "B&lack Style", "Fusion", 0xFF535353, 0xFFF0A830},
    {32937, "&Silver Style", "Fusion", 0xFFD0D4DD, 0xFF5F7FA8},
    {32938, "&Aqua Style", "Fusion", 0xFFC9D6DC, 0xFF2E8AA8},
    {32939, "Windows 7", "Fusion", 0xFFDCE6F4, 0xFF3399FF},
};

// Commands whose tool bar buttons show no text label.
const int kNoLabel[] = {ID_FILE_PRINT_PREVIEW, ID_IMPORT_MATRIX_FILE, ID_IMPORT_ASCII, ID_IMPORT_MATRIX, 33057, 33059, 33061,
                        ID_EDIT_UNDO, ID_EDIT_REDO, ID_VIEW_PAN_UP, ID_VIEW_PAN_DOWN, ID_VIEW_PAN_RIGHT, ID_VIEW_PAN_LEFT,
                        ID_TOOL_INFO, ID_TOOL_ZOOM_IN, ID_TOOL_ZOOM_OUT, ID_VIEW_NORTH_UP, ID_VIEW_ROTATE,
                        ID_TOOL_DRAW_BOUNDARY, ID_ANNOTATION, ID_PLACE_WAYPOINT, 33414, ID_APP_ABOUT};

// The id is the dock's object name, its key in m_panes and the key under which its content is
// registered, so changing it also detaches a saved layout.
struct PaneEntry {
    int id;
    const char* caption;
    // Wishes, not fixed sizes: CreatePanes caps the width at 1200 and KeepPaneWidth at a third of
    // the window, so 3000 simply means as wide as allowed.
    int width, height;
    Qt::DockWidgetArea area;
};

// CreatePanes fetches these panes again by their numbers without a null test, so a row cannot be
// removed here alone.
const PaneEntry kPanes[] = {
    {158, "Real Time Activity", 3000, 125, Qt::BottomDockWidgetArea},
    {156, "Navigation Data", 250, 700, Qt::LeftDockWidgetArea},
    {157, "Project Explorer", 250, 700, Qt::LeftDockWidgetArea},
    {159, "LR Indicator", 3000, 40, Qt::BottomDockWidgetArea},
    {161, "Echogram - Lo Frequency", 300, 400, Qt::BottomDockWidgetArea},
    {162, "Echogram - Hi Frequency", 300, 400, Qt::BottomDockWidgetArea},
    {163, "Echogram - Sub Bottom", 300, 400, Qt::BottomDockWidgetArea},
};

} // namespace

// Creates the action, registers it under its id and routes its trigger to OnCommand. The window
// owns it, so menu may be null for a command that only a tool bar or another menu uses. Adding an
// id twice would make the map forget the first action, so look it up with Action before reusing an
// id.
QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text, const QKeySequence& key)
{
    QString label = text;
    const int tab = label.indexOf(QLatin1Char('\t'));
    // The part after the tab is dropped, since the shortcut comes in through key: "&New
    // Project...\tCtrl+N" becomes "&New Project...".
    if (tab >= 0)
        label = label.left(tab);
    auto* action = new QAction(label, this);
    action->setObjectName(QString::number(id));
    // The tool bar code reads the id back from here to tell buttons from separators, whose data
    // converts to 0.
    action->setData(id);
    if (!key.isEmpty())
        action->setShortcut(key);
    connect(action, &QAction::triggered, this, [this, id]() { OnCommand(id); });
    if (menu)
        menu->addAction(action);
    m_actions[id] = action;
    return action;
}

// Gives null for an id that was never registered; callers that cannot rule this out must test the
// result.
QAction* CMainFrame::Action(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QDockWidget* CMainFrame::Pane(int captionId) const
{
    const auto it = m_panes.find(captionId);
    return it == m_panes.end() ? nullptr : it->second;
}

// Registers the commands of the menus first and then those without a menu, so that the shared
// menus added at the end find them already there.
void CMainFrame::CreateMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    AddCommand(file, ID_FILE_NEW, QStringLiteral("&New Project...\tCtrl+N"), QKeySequence(QStringLiteral("Ctrl+N")));
    AddCommand(file, ID_FILE_OPEN, QStringLiteral("&Open Project...\tCtrl+O"), QKeySequence(QStringLiteral("Ctrl+O")));
    AddCommand(file, ID_FILE_SAVE, QStringLiteral("&Save Project\tCtrl+S"), QKeySequence(QStringLiteral("Ctrl+S")));
    file->addSeparator();
    AddCommand(file, ID_FILE_PRINT, QStringLiteral("&Print...\tCtrl+P"), QKeySequence(QStringLiteral("Ctrl+P")));
    AddCommand(file, ID_FILE_PRINT_DIRECT, QStringLiteral("Quick Print"));
    AddCommand(file, ID_FILE_PRINT_PREVIEW, QStringLiteral("Print Pre&view"));
    file->addSeparator();
    // Starts empty and is rebuilt by UpdateRecentFiles at each document change, so its entries are
    // not registered in m_actions.
    m_recentMenu = file->addMenu(QStringLiteral("Recent &Projects"));
    CUserToolBars::MarkChangingMenu(m_recentMenu);
    file->addSeparator();
    AddCommand(file, ID_APP_EXIT, QStringLiteral("E&xit"));

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // The check mark of a pane command follows the dock's visibility through the connection made
    // in CreatePanes, so it is also right when the user closes the pane itself.
    AddCommand(view, ID_VIEW_PROJECT_EXPLORER, QStringLiteral("&Project Explorer"))->setCheckable(true);
    AddCommand(view, ID_VIEW_NAVIGATION_DATA, QStringLiteral("&Navigation Data"))->setCheckable(true);
    AddCommand(view, ID_VIEW_ACTIVITY, QStringLiteral("&Activity View"))->setCheckable(true);
    AddCommand(view, ID_VIEW_LR_INDICATOR, QStringLiteral("LR Indicator"))->setCheckable(true);
    AddCommand(view, ID_VIEW_ECHOGRAM_LO, QStringLiteral("Echogram (Lo)"))->setCheckable(true);
    AddCommand(view, ID_VIEW_ECHOGRAM_HI, QStringLiteral("Echogram (Hi)"))->setCheckable(true);
    AddCommand(view, ID_VIEW_ECHOGRAM_SUB_BOTTOM, QStringLiteral("Echogram (Sub-Bottom)"))->setCheckable(true);
    view->addSeparator();
    AddCommand(view, 126, QStringLiteral("Customize..."));
    QMenu* looks = view->addMenu(QStringLiteral("&Application Look"));
    // An action group is exclusive by default, so at most one look carries the mark.
    m_looks = new QActionGroup(this);
    for (const LookEntry& look : kLooks) {
        QAction* a = AddCommand(looks, look.id, QString::fromLatin1(look.text));
        a->setCheckable(true);
        // m_look is read only while the menu is built; later ApplyLook moves the mark.
        a->setChecked(look.id == m_look);
        m_looks->addAction(a);
    }

    QMenu* survey = bar->addMenu(QStringLiteral("&Survey"));
    AddCommand(survey, ID_RECORD_TOGGLE, QStringLiteral("Toggle Recording\tF9"), QKeySequence(Qt::Key_F9))
        ->setCheckable(true);
    AddCommand(survey, ID_RECORD_PAUSE, QStringLiteral("Pause Recording\tF10"), QKeySequence(Qt::Key_F10))
        ->setCheckable(true);
    AddCommand(survey, ID_ANNOTATION, QStringLiteral("Annotation\tF8"), QKeySequence(Qt::Key_F8));
    AddCommand(survey, ID_RESET_ALARMS, QStringLiteral("Reset Alarm(s)"));

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    AddCommand(tools, ID_VESSEL_DESIGNER, QStringLiteral("Vessel Designer..."));
    AddCommand(tools, ID_ECHOSOUNDER, QStringLiteral("Echosounder"));
    AddCommand(tools, ID_HEADING_UP, QStringLiteral("Show heading up"))->setCheckable(true);
    AddCommand(tools, ID_DRAWING_ORDER, QStringLiteral("Drawing Order..."));
    AddCommand(tools, ID_MOVING_MAP, QStringLiteral("Enable &Moving Map"))->setCheckable(true);
    tools->addSeparator();
    AddCommand(tools, ID_PREFERENCES, QStringLiteral("Preferences..."));
    AddCommand(tools, ID_FACTORY_SETTINGS, QStringLiteral("Load Factory Settings..."));

    // Measure Tools menu (558) of the tool bar.
    AddCommand(nullptr, ID_TOOL_DISTANCE, QStringLiteral("Distance"));
    AddCommand(nullptr, ID_TOOL_AREA, QStringLiteral("Area"));
    AddCommand(nullptr, ID_TOOL_CROSS_SECTION, QStringLiteral("Cross Section"));
    // This action is not placed on the tool bar itself: CreateToolBar takes its icon and tip for
    // the drop-down button.
    AddCommand(nullptr, ID_MEASURE_TOOLS, QStringLiteral("Measure Tools"));
    // The application's data-view command (the Data View Options dialog).
    AddCommand(nullptr, ID_DATA_VIEW_OPTIONS, QStringLiteral("Data View Options..."));
    // Map commands of the tool bar and the menus (the survey view carries them out).
    AddCommand(nullptr, ID_VIEW_COPY, QStringLiteral("&Copy view to clipboard"));
    AddCommand(nullptr, ID_VIEW_FIT_ALL, QStringLiteral("Fit chart to window"));
    AddCommand(nullptr, ID_VIEW_NORTH_UP, QStringLiteral("Display map north up"));
    AddCommand(nullptr, ID_VIEW_ROTATE, QStringLiteral("Rotate Map Clockwise with the specified amount"));
    AddCommand(nullptr, ID_VIEW_PAN_UP, QStringLiteral("Pan up"));
    AddCommand(nullptr, ID_VIEW_PAN_DOWN, QStringLiteral("Pan down"));
    AddCommand(nullptr, ID_VIEW_PAN_LEFT, QStringLiteral("Pan left"));
    AddCommand(nullptr, ID_VIEW_PAN_RIGHT, QStringLiteral("Pan right"));
    // Reuses an action that is already registered, so a command such as ID_VIEW_PAN_UP has one
    // enabled state in menu and tool bar alike. For such an id the text and key passed in are
    // ignored.
    CAppCommands::AddMenus(bar, [this](QMenu* menu, int id, const QString& text, const QKeySequence& key) {
        QAction* a = Action(id);
        if (!a)
            return AddCommand(menu, id, text, key);
        if (menu)
            menu->addAction(a);
        return a;
    });
    UpdateRecentFiles();
}

// Needs the actions of CreateMenus, because most buttons are taken from the map without a null
// test. The buttons must be in place before labels, hidden buttons and user bars are dealt with,
// as these steps walk through the bar.
void CMainFrame::CreateToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Standard"), this);
    // Saving and restoring the window state finds a bar by its object name, so this must stay the
    // same between runs.
    m_toolBar->setObjectName(QStringLiteral("419"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(24, 24));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    const std::pair<int, QStyle::StandardPixmap> icons[] = {{ID_FILE_NEW, QStyle::SP_FileIcon},
                                                            {ID_FILE_OPEN, QStyle::SP_DialogOpenButton},
                                                            {ID_FILE_SAVE, QStyle::SP_DialogSaveButton},
                                                            {ID_RECORD_TOGGLE, QStyle::SP_MediaPlay},
                                                            {ID_RECORD_PAUSE, QStyle::SP_MediaPause},
                                                            {ID_RESET_ALARMS, QStyle::SP_MessageBoxWarning},
                                                            {ID_HEADING_UP, QStyle::SP_ArrowUp},
                                                            {ID_MOVING_MAP, QStyle::SP_BrowserReload},
                                                            {126, QStyle::SP_FileDialogListView}};
    // The icon is set on the action, so menus that hold the same command show it too.
    for (const auto& [id, icon] : icons)
        if (QAction* a = Action(id))
            a->setIcon(style()->standardIcon(icon));
    // The pictures drawn for the map, import, edit and print commands.
    for (const auto& [id, action] : m_actions) {
        // Runs after the standard icons and replaces them where a drawn picture exists; a null
        // icon leaves the earlier one in place.
        const QIcon icon = CommandIcon(id);
        if (!icon.isNull())
            action->setIcon(icon);
    }
    // A 0 stands for a separator; each other id must be registered, and the order here is the
    // order on the bar.
    const int buttons[] = {ID_FILE_NEW,          ID_FILE_OPEN,        ID_FILE_SAVE,       0,
                           ID_FILE_PRINT_PREVIEW, 0,                  ID_IMPORT_MATRIX_FILE, ID_IMPORT_ASCII,
                           ID_IMPORT_MATRIX,      0,                  ID_EDIT_UNDO,       ID_EDIT_REDO,
                           0,                     ID_VIEW_PAN_UP,     ID_VIEW_PAN_DOWN,   ID_VIEW_PAN_RIGHT,
                           ID_VIEW_PAN_LEFT,      0,                  ID_TOOL_INFO,       ID_TOOL_ZOOM_IN,
                           ID_TOOL_ZOOM_OUT,      ID_VIEW_NORTH_UP,   ID_VIEW_ROTATE,     0,
                           ID_TOOL_DRAW_BOUNDARY, ID_MEASURE_TOOLS,   0,                  ID_RECORD_TOGGLE,
                           ID_RECORD_PAUSE,       ID_ANNOTATION,      ID_PLACE_WAYPOINT,  ID_RESET_ALARMS,
                           0,                     ID_HEADING_UP,      ID_MOVING_MAP,      0,
                           ID_APP_ABOUT};
    for (int id : buttons) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        if (id == ID_MEASURE_TOOLS) {
            // Measure Tools: a drop-down button with the menu of the three measuring commands.
            auto* menu = new QMenu(QStringLiteral("Measure Tools"), this);
            menu->setObjectName(QStringLiteral("558"));
            menu->addAction(Action(ID_TOOL_DISTANCE));
            menu->addAction(Action(ID_TOOL_AREA));
            menu->addAction(Action(ID_TOOL_CROSS_SECTION));
            m_measureButton = new QToolButton(m_toolBar);
            m_measureButton->setObjectName(QStringLiteral("33196"));
            m_measureButton->setText(QStringLiteral("Measure\rTools").replace(QLatin1Char('\r'), QLatin1Char('\n')));
            m_measureButton->setMenu(menu);
            // The command's own picture (a ruler) and its name as the tip, as the other buttons have.
            m_measureButton->setIcon(Action(ID_MEASURE_TOOLS)->icon());
            m_measureButton->setToolTip(Action(ID_MEASURE_TOOLS)->toolTip());
            // A click opens the menu at once, as the button has no action of its own to run.
            m_measureButton->setPopupMode(QToolButton::InstantPopup);
            m_measureButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            // The bar wraps the button in an action, and its visibility must be set through that
            // action and not on the button. Giving it the command id lets hiding and the customise
            // list treat it like the other buttons.
            QAction* holder = m_toolBar->addWidget(m_measureButton);
            holder->setObjectName(QStringLiteral("tb33196"));
            holder->setData(ID_MEASURE_TOOLS);
            continue;
        }
        m_toolBar->addAction(Action(id));
    }
    // Done after the buttons exist, as widgetForAction gives null for a command that is not on
    // this bar; such ids are simply passed over.
    for (int id : kNoLabel) {
        if (QAction* a = Action(id)) {
            if (QWidget* w = m_toolBar->widgetForAction(a))
                if (auto* button = qobject_cast<QToolButton*>(w))
                    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    }
    // The customise button.
    m_toolBar->addSeparator();
    m_toolBar->addAction(Action(126));
    ApplyToolBarCustomisation();

    // The user's own tool bars: commands of the menus and of this bar.
    QList<QAction*> barCommands;
    // Leaves out separators, whose id is 0, and the measure button, whose single widget cannot
    // stand on a second bar.
    for (QAction* a : m_toolBar->actions())
        if (a->data().toInt() != 0 && a->data().toInt() != ID_MEASURE_TOOLS)
            barCommands << a;
    m_userBars = std::make_unique<CUserToolBars>(this, Action(126), barCommands);
    // Reads back the text that OnCustomize stores from SaveState, once the bars object exists.
    m_userBars->RestoreState(CProfile::GetString(kUserToolBarSection, QStringLiteral("State")));
}

// The stored value lists the ids to hide, separated by commas: "101,126" hides button 101 but not
// 126, so the way into the dialog cannot be hidden. An empty value hides nothing. Visibility is
// set both ways, so a button taken off the list comes back.
void CMainFrame::ApplyToolBarCustomisation()
{
    const QStringList hidden = CProfile::GetString(kToolBarSection, QStringLiteral("Hidden")).split(
        QLatin1Char(','), Qt::SkipEmptyParts);
    for (QAction* a : m_toolBar->actions()) {
        const int id = a->data().toInt();
        if (id != 0 && id != 126)
            a->setVisible(!hidden.contains(QString::number(id)));
    }
}

// Lets the user choose the visible standard buttons and edit the user bars, and stores both only
// when the dialog is accepted. It needs m_userBars, so CreateToolBar must have run.
void CMainFrame::OnCustomize()
{
    CDialogCustomize dialog(*m_userBars, this);
    auto* page = new QWidget(&dialog);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Buttons of the Standard tool bar:"), page));
    auto* list = new QListWidget(page);
    list->setObjectName(QStringLiteral("buttons"));
    for (QAction* a : m_toolBar->actions()) {
        const int id = a->data().toInt();
        if (id == 0 || id == 126)
            continue;
        // The action that wraps the measure button has no text, so its name is given here.
        auto* item = new QListWidgetItem(a->icon(), id == ID_MEASURE_TOOLS ? QStringLiteral("Measure Tools")
                                                                         : CUserToolBars::PlainText(a->text()),
                                         list);
        // The id travels with the row and is read back after the dialog closes, so the row's
        // position does not matter.
        item->setData(Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(a->isVisible() ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list);
    auto* reset = new QPushButton(QStringLiteral("Restore Defaults"), page);
    reset->setObjectName(QStringLiteral("restoreDefaults"));
    // Only ticks all the boxes; the stored list changes when the dialog is accepted.
    connect(reset, &QPushButton::clicked, page, [list]() {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Checked);
    });
    layout->addWidget(reset);
    dialog.AddPage(page, QStringLiteral("Standard"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The hidden buttons are stored and not the visible ones, so a button newly added to the bar
    // starts out visible. The list widget can still be read here because the dialog lives until
    // the method returns.
    QStringList hidden;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() != Qt::Checked)
            hidden << QString::number(list->item(i)->data(Qt::UserRole).toInt());
    CProfile::WriteString(kToolBarSection, QStringLiteral("Hidden"), hidden.join(QLatin1Char(',')));
    CProfile::WriteString(kUserToolBarSection, QStringLiteral("State"), m_userBars->SaveState());
    CProfile::Flush();
    // Reads the list back from the profile, so it must come after the write.
    ApplyToolBarCustomisation();
}

// Gives null when there is no application object, no entry for the id or an empty function;
// CreatePanes then puts in a placeholder. Id 0 asks for the central view.
QWidget* CMainFrame::CreatePaneContent(int paneId, QWidget* parent)
{
    if (!m_app)
        return nullptr;
    const auto it = m_app->shellSlots.panes.find(paneId);
    return it != m_app->shellSlots.panes.end() && it->second ? it->second(parent) : nullptr;
}

// Creates all docks first and places them afterwards, as tabbing and splitting need both partners
// to exist. Commands must be registered earlier for the check marks to follow the panes.
void CMainFrame::CreatePanes()
{
    for (const PaneEntry& p : kPanes) {
        auto* dock = new QDockWidget(QString::fromLatin1(p.caption), this);
        // The saved window state finds each dock by this name.
        dock->setObjectName(QString::number(p.id));
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        QWidget* content = nullptr;
        content = CreatePaneContent(p.id, dock);
        if (!content) {
            content = new QWidget(dock);
            content->setObjectName(QStringLiteral("placeholder"));
        }
        // A starting size only: a width of 3000 is cut to 1200, while 250 stays as it is.
        content->resize(std::min(p.width, 1200), p.height);
        dock->setWidget(content);
        m_panes[p.id] = dock;
    }
    // The main map view sits in the middle.
    QWidget* view = CreatePaneContent(0, this);
    if (!view) {
        view = new QWidget(this);
        view->setObjectName(QStringLiteral("placeholder"));
        // Without this the widget would not be sure to paint the white set in its palette.
        view->setAutoFillBackground(true);
        QPalette white = view->palette();
        white.setColor(QPalette::Window, Qt::white);
        view->setPalette(white);
    }
    setCentralWidget(view);
    addDockWidget(Qt::BottomDockWidgetArea, Pane(158));
    addDockWidget(Qt::LeftDockWidgetArea, Pane(156));
    // Pane 156 must already be in its area, since 157 is laid over it as a tab.
    tabifyDockWidget(Pane(156), Pane(157));
    // Brings the later tab to the front, so 157 is the one seen at first.
    Pane(157)->raise();
    addDockWidget(Qt::BottomDockWidgetArea, Pane(159));
    splitDockWidget(Pane(158), Pane(159), Qt::Horizontal);
    // Placed before being hidden, so that each opens in the bottom area when first shown.
    for (int id : {161, 162, 163}) {
        addDockWidget(Qt::BottomDockWidgetArea, Pane(id));
        Pane(id)->hide();
    }
    resizeDocks({Pane(156)}, {250}, Qt::Horizontal);
    resizeDocks({Pane(158)}, {125}, Qt::Vertical);
    const std::pair<int, int> toggles[] = {{ID_VIEW_PROJECT_EXPLORER, 157},   {ID_VIEW_NAVIGATION_DATA, 156},
                                           {ID_VIEW_ACTIVITY, 158},           {ID_VIEW_LR_INDICATOR, 159},
                                           {ID_VIEW_ECHOGRAM_LO, 161},        {ID_VIEW_ECHOGRAM_HI, 162},
                                           {ID_VIEW_ECHOGRAM_SUB_BOTTOM, 163}};
    // OnCommand holds the same table of pairs, and a new pane command has to be entered in both.
    for (const auto& [command, pane] : toggles) {
        QDockWidget* dock = Pane(pane);
        // Asks isHidden and ignores the signal's own value, because the signal also reports a dock
        // as not visible when another tab covers it. Such a pane is still open and keeps its mark.
        connect(dock, &QDockWidget::visibilityChanged, this, [this, command = command, dock]() {
            if (QAction* a = Action(command))
                a->setChecked(!dock->isHidden());
        });
    }
}

void CMainFrame::KeepPaneWidth(int paneId)
{
    // A pane shown beside others in a full row of the bottom area gets what they leave, which can
    // be a sliver: it is given its own width (at most a third of the window's) when it has less.
    QDockWidget* dock = Pane(paneId);
    // A floating, hidden or differently docked pane is left alone, as only the bottom row squeezes
    // its panes this way.
    if (!dock || !dock->isVisible() || dock->isFloating() || dockWidgetArea(dock) != Qt::BottomDockWidgetArea)
        return;
    for (const PaneEntry& p : kPanes) {
        // In a window 1500 wide a third is 500: an echogram pane wants min(300, 500) = 300, so at
        // 80 it is widened, while pane 158 with its 3000 wants 500.
        const int wanted = std::min(p.width, width() / 3);
        if (p.id == paneId && dock->width() < wanted)
            resizeDocks({dock}, {wanted}, Qt::Horizontal);
    }
}

void CMainFrame::ApplyLook(int id)
{
    const LookEntry* look = nullptr;
    for (const LookEntry& l : kLooks)
        if (l.id == id)
            look = &l;
    // Leaves before the wait cursor is set, as each setOverrideCursor needs its
    // restoreOverrideCursor at the end.
    if (!look)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_look = id;
    // The factory gives null for a style it does not know, and the current style then stays while
    // the colours still change. The application takes ownership of the new style.
    if (QStyle* style = QStyleFactory::create(QString::fromLatin1(look->style)))
        QApplication::setStyle(style);
    // Starts from the palette of the style just set, so no colour of the previous look remains.
    QPalette palette = QApplication::style()->standardPalette();
    const QColor window = QColor::fromRgba(look->window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::Highlight, QColor::fromRgba(look->highlight));
    // Keeps text readable on the frame colour: 0x535353 has a lightness of 83 and gets white text,
    // 0xF6F6F6 has 246 and gets black.
    const bool dark = window.lightness() < 128;
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::ButtonText, dark ? Qt::white : Qt::black);
    QApplication::setPalette(palette);
    // The group does not exist until CreateMenus has run, so a look may be applied before that.
    if (m_looks)
        for (QAction* a : m_looks->actions())
            a->setChecked(a->data().toInt() == id);
    update();
    CProfile::WriteInt(QString(), QStringLiteral("ApplicationLook"), id);
    QApplication::restoreOverrideCursor();
}

// Keeps the window's size and position apart from the arrangement of docks and bars, as
// RestoreLayout reads the two separately.
void CMainFrame::SaveLayout() const
{
    CProfile::WriteBinary(kWorkspace, QStringLiteral("Geometry"), saveGeometry());
    CProfile::WriteBinary(kWorkspace, QStringLiteral("State"), saveState());
    CProfile::Flush();
}

// Returns true when the geometry was restored and the state, if one is stored, was too. Docks and
// bars must already exist under their object names, since restoring only arranges what it finds.
bool CMainFrame::RestoreLayout()
{
    QByteArray geometry, state;
    bool restored = false;
    if (CProfile::GetBinary(kWorkspace, QStringLiteral("Geometry"), geometry))
        restored = restoreGeometry(geometry);
    // The call stands left of the &&, so the state is applied even when the geometry failed; only
    // the result is then false.
    if (CProfile::GetBinary(kWorkspace, QStringLiteral("State"), state))
        restored = restoreState(state) && restored;
    return restored;
}

// Opens without blocking the caller and deletes itself on closing. The property carries the
// command's number, so the request can be told from the box.
void CMainFrame::NotAvailableYet(const QString& what, const QString& request)
{
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(),
                                QStringLiteral("%1: not available yet.").arg(what), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("NotAvailableYet"));
    box->setProperty("request", request);
    box->open();
}

// Puts the document's title before the program's, as in "Harbour - " followed by BV_WINDOW_TITLE;
// an empty title leaves the program's alone. The recent list is rebuilt here because opening or
// saving can change it.
void CMainFrame::OnDocumentChanged()
{
    QString title = QStringLiteral(BV_WINDOW_TITLE);
    if (m_app && m_app->GetDocument()) {
        const QString docTitle = m_app->GetDocument()->GetTitle();
        if (!docTitle.isEmpty())
            title = docTitle + QStringLiteral(" - ") + title;
    }
    setWindowTitle(title);
    UpdateRecentFiles();
}

void CMainFrame::UpdateRecentFiles()
{
    // Allows a call before CreateMenus has made the menu.
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    int n = 0;
    for (const QString& path : CSurveyApp::RecentFiles()) {
        if (path.isEmpty())
            continue;
        // Counts only entries that are shown, so empty paths leave no gap in the numbering.
        ++n;
        // The path is filled in last, so a percent sign in it is not taken for a placeholder.
        QAction* a = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(n).arg(path));
        // The first entry is named 57616 and the third 57618.
        a->setObjectName(QString::number(57616 + n - 1));
        // Keeps its own copy of the path, as the list is gone by the time of the click. Nothing is
        // opened while recording, the same rule as for ID_FILE_OPEN.
        connect(a, &QAction::triggered, this, [this, path]() {
            if (m_app && m_app->GetDocument() && !(m_app->options && m_app->options->recording))
                m_app->GetDocument()->OpenDocument(path);
        });
    }
    m_recentMenu->setEnabled(n > 0);
}

// Looks and pane toggles are dealt with before the switch and return early; all other commands end
// with UpdateCommandUI.
void CMainFrame::OnCommand(int id)
{
    if (id >= FirstLook && id <= LastLook) {
        ApplyLook(id);
        return;
    }
    const std::pair<int, int> toggles[] = {{ID_VIEW_PROJECT_EXPLORER, 157},   {ID_VIEW_NAVIGATION_DATA, 156},
                                           {ID_VIEW_ACTIVITY, 158},           {ID_VIEW_LR_INDICATOR, 159},
                                           {ID_VIEW_ECHOGRAM_LO, 161},        {ID_VIEW_ECHOGRAM_HI, 162},
                                           {ID_VIEW_ECHOGRAM_SUB_BOTTOM, 163}};
    for (const auto& [command, pane] : toggles) {
        if (command == id) {
            QDockWidget* dock = Pane(pane);
            // A pane covered by another tab is not hidden in this sense, so its command closes it
            // rather than bringing it to the front.
            const bool show = dock->isHidden();
            dock->setVisible(show);
            // The width is checked from the event loop, after the layout has had a chance to place
            // the pane; before that its width would be out of date. With the dock as context, the
            // call is dropped if the dock is destroyed first.
            if (show)
                QTimer::singleShot(0, dock, [this, pane = pane]() { KeepPaneWidth(pane); });
            UpdateCommandUI();
            return;
        }
    }
    CSurveyDoc* doc = m_app ? m_app->GetDocument() : nullptr;
    // Blocks only a change of project, so saving stays possible during a recording.
    const bool recording = m_app && m_app->options && m_app->options->recording;
    switch (id) {
    case ID_FILE_NEW:
        if (doc && !recording)
            doc->NewDocument();
        break;
    case ID_FILE_OPEN:
        if (doc && !recording) {
            const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Project"), GetUserDocumentsFolder(),
                                                              QStringLiteral("Bathovista Project Files (*.bvp)"));
            // An empty path means that the user cancelled.
            if (!path.isEmpty())
                doc->OpenDocument(path);
        }
        break;
    case ID_FILE_SAVE:
        if (doc)
            doc->DoFileSave();
        break;
    case ID_APP_EXIT: close(); break;
    case ID_RECORD_TOGGLE: OnToggleRecording(); break;
    case ID_RECORD_PAUSE: OnTogglePause(); break;
    case ID_ANNOTATION: OnAnnotation(); break;
    case ID_RESET_ALARMS: OnResetAlarms(); break;
    case 126:
        OnCustomize();
        break;
    case ID_DATA_VIEW_OPTIONS:
        if (m_app)
            m_app->RunDialog(QStringLiteral("CDialogDataView"), this, QStringLiteral("Data View Options"));
        break;
    case ID_VESSEL_DESIGNER:
        if (!StartCompanionProgram(QStringLiteral("HullShaper"), {QString()}))
            AppServices().ReportError(LOG_ERROR | 8, 0, QStringLiteral("[Survey] The vessel designer HullShaper could not be started."));
        break;
    case ID_PREFERENCES: OnPreferences(); break;
    case ID_FACTORY_SETTINGS: {
        CDialogFactorySettings dialog(this);
        dialog.exec();
        break;
    }
    case ID_HEADING_UP:
        if (m_app && m_app->options) {
            m_app->options->headingUp = m_app->options->headingUp ? 0 : 1;
            // The option is switched first, so this asks for a redraw only when heading up has
            // just been turned off.
            if (!m_app->options->headingUp)
                OnUser(UM_REDRAW_MAP, 0);
        }
        break;
    case ID_MOVING_MAP:
        if (m_app && m_app->options)
            m_app->options->movingChart = m_app->options->movingChart ? 0 : 1;
        break;
    default: {
        // Comes before the registered commands, so an id that CAppCommands handles does not reach
        // a slot under the same number.
        if (CAppCommands::Handles(id)) {
            CAppCommands::Run(m_app, id, this);
            break;
        }
        // Windows of later parts of the program.
        if (m_app) {
            const auto it = m_app->shellSlots.commands.find(id);
            // An entry with an empty function counts as absent and leads on to the notice.
            if (it != m_app->shellSlots.commands.end() && it->second) {
                it->second(this);
                break;
            }
        }
        // The menu label is shortened for the notice, so "Drawing Order..." would read "Drawing
        // Order"; an id without an action is shown as its number.
        QAction* a = Action(id);
        NotAvailableYet(a ? QString(a->text()).remove(QLatin1Char('&')).remove(QStringLiteral("..."))
                          : QString::number(id),
                        QString::number(id));
        break;
    }
    }
    // Qt flips the mark of a checkable action on each click, so this also puts it back when the
    // command changed nothing, such as a recording that did not start.
    UpdateCommandUI();
}

// Shows the preferences and, unless rejected, stores the results. A negative startTab leaves the
// sheet on its own first choice of page.
void CMainFrame::OnPreferences(int startTab)
{
    auto sheet = std::make_unique<CPropertySheetPreferences>(m_app, this);
    if (startTab >= 0)
        sheet->SetActivePage(startTab);
    const int result = sheet->exec();
    // The sheet is destroyed before its results are stored, so its result code had to be kept
    // first.
    sheet.reset();
    if (result == QDialog::Rejected || !m_app)
        return;
    // Vessels and devices go into the configuration object before it is saved; written later, they
    // would miss this save.
    if (m_app->mobiles && m_app->config)
        m_app->mobiles->SaveToConfig(m_app->config.get());
    if (m_app->config) {
        m_app->config->SetDevices(m_app->devices);
        SaveConfigurationTold(*m_app->config, this, QStringLiteral("preferences"));
    }
    OnUser(UM_REDRAW_MAP, 0);
}

// Shows the state of recording in pane 5. The file name appears only when a project is open and
// the active file is still in the list with a path; recording without such a file reads NOT
// RECORDING, but in yellow and red unless paused.
void CMainFrame::UpdateRecordingPane()
{
    if (!m_statusBar || !m_app || !m_app->options)
        return;
    const CGlobalOptions& o = *m_app->options;
    const bool projectOpen = m_app->IsProjectOpen();
    const QColor yellow(255, 255, 0), red(204, 0, 0);
    if (!o.recording) {
        m_statusBar->SetPaneText(5, QStringLiteral("NOT RECORDING"));
        m_statusBar->SetPaneColors(5, QColor(), QColor());
    } else if (projectOpen && m_activeFile && m_app->rawDataFiles && m_app->rawDataFiles->Contains(m_activeFile) &&
               !m_activeFile->path.isEmpty()) {
        // Cuts at both kinds of separator, one after the other: "D:/survey\a.raw" becomes
        // "survey\a.raw" and then "a.raw".
        QString name = m_activeFile->path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
        if (o.paused) {
            m_statusBar->SetPaneText(5, name + QStringLiteral(" (PAUSED)"));
            m_statusBar->SetPaneColors(5, QColor(), QColor());
        } else {
            m_statusBar->SetPaneText(5, name);
            m_statusBar->SetPaneColors(5, yellow, red);
        }
    } else {
        m_statusBar->SetPaneText(5, QStringLiteral("NOT RECORDING"));
        if (o.paused)
            m_statusBar->SetPaneColors(5, QColor(), QColor());
        else
            m_statusBar->SetPaneColors(5, yellow, red);
    }
    // Enabled by the options and the project alone, so the pane is also enabled when recording has
    // no usable file.
    m_statusBar->EnablePane(5, projectOpen && o.recording);
}

// Derives the states afresh from the options, the project and the alarms, so it can be called at
// any time and as often as needed.
void CMainFrame::UpdateCommandUI()
{
    if (!m_app || !m_app->options)
        return;
    const CGlobalOptions& o = *m_app->options;
    const bool projectOpen = m_app->IsProjectOpen();
    // A checked value of -1 leaves the mark alone. Setting a mark from code does not emit
    // triggered, so this cannot run the command again.
    auto set = [this](int id, bool enabled, int checked) {
        if (QAction* a = Action(id)) {
            a->setEnabled(enabled);
            if (checked >= 0)
                a->setChecked(checked != 0);
        }
    };
    set(ID_RECORD_TOGGLE, projectOpen, o.recording);
    set(ID_RECORD_PAUSE, o.recording != 0, o.paused);
    set(ID_ANNOTATION, projectOpen && o.recording, -1);
    bool raised = false;
    // Only the entries at even positions (0, 2, 4 and so on) are looked at here.
    for (size_t i = 0; i < m_alarms.size(); i += 2)
        raised = raised || m_alarms[i];
    set(ID_RESET_ALARMS, raised, -1);
    set(ID_HEADING_UP, true, o.headingUp);
    set(ID_MOVING_MAP, true, o.movingChart);
    set(ID_FILE_NEW, !o.recording, -1);
    set(ID_FILE_OPEN, !o.recording, -1);
    set(ID_FILE_SAVE, projectOpen, -1);
    // Runs after the fixed settings above, so a rule for the same id has the last word; commands
    // without a rule keep their state.
    for (const auto& [id, action] : m_actions) {
        int checked = -1;
        if (!CAppCommands::HasRule(id))
            continue;
        const bool enabled = CAppCommands::IsEnabled(m_app, id, checked);
        // An action that is not checkable ignores setChecked, so this must come before the mark is
        // set.
        if (checked >= 0)
            action->setCheckable(true);
        set(id, enabled, checked);
    }
    // Matches the entries themselves, which open nothing during a recording.
    if (m_recentMenu)
        m_recentMenu->setEnabled(!o.recording && !m_recentMenu->isEmpty());
    UpdateRecordingPane();
}

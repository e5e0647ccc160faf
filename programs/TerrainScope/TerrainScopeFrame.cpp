// The matrix viewer's main window.
#include "TerrainScopeFrame.h"

#include <QActionGroup>
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "PreferencesSheet.h"
#include "foundation/ui/DialogCustomize.h"
#include "TerrainScopeApp.h"
#include "TerrainScopeView.h"

namespace {

// Builds the viewer's main window and routes its commands. The constructor creates the view, the
// menus and the toolbar, and registers the actions under numeric ids through AddCommand, so that
// Command can find them again. The Open dialog, the recent files, a dropped file and Ctrl+N meet
// in OpenDocument, which hands the path to the view. Changes made in the preferences travel back
// through ForwardUser to the view held by the application object. The look, the recent files and
// the user's tool bars are kept in the profile.
constexpr int kMaxRecent = 4;
// The look ids must stay consecutive: the menu loop runs from the first to the last and uses the
// distance from the first as index into its table of eleven names.
constexpr int kFirstLook = 32785;
constexpr int kLastLook = 32795;
constexpr int kDefaultLook = 32790;
const char* const kVersion = "9.4.32.1118";

// Each call opens a new object on the same store. QSettings cannot be copied, so returning it by
// value relies on the object being built directly in the caller.
QSettings FrameProfile()
{
    return QSettings(QStringLiteral("Tervaloquine"), QStringLiteral("Terrain Viewer"));
}

} // namespace

CTerrainScopeFrame::CTerrainScopeFrame(CTerrainScopeApp* app, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_view(new CTerrainScopeView), m_toolBar(new QToolBar(QStringLiteral("Standard"))),
      m_cursorPane(new QLabel(QStringLiteral("N/A")))
{
    setObjectName(QStringLiteral("CTerrainScopeFrame"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista Terrain Viewer"));
    setAcceptDrops(true);
    setCentralWidget(m_view);
    m_toolBar->setObjectName(QStringLiteral("129"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(m_toolBar);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = AddCommand(file, 57601, QStringLiteral("&Open...\tCtrl+O"), QStringLiteral("Open"));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &CTerrainScopeFrame::OnOpen);
    // Ctrl+N: a document without a file; the view cannot read it and keeps its surface.
    QAction* newDocument = AddCommand(nullptr, 57600, QStringLiteral("&New"), QString());
    newDocument->setShortcut(QKeySequence::New);
    // The action sits in no menu or toolbar, so it has to be added to the window itself for its
    // shortcut to work.
    addAction(newDocument);
    connect(newDocument, &QAction::triggered, this, [this] { OpenDocument(QString()); });
    m_recentMenu = file->addMenu(QStringLiteral("Recent File"));
    file->addSeparator();
    connect(AddCommand(file, 57665, QStringLiteral("E&xit"), QString()), &QAction::triggered, this, &QWidget::close);
    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* statusBarAction = AddCommand(viewMenu, 59393, QStringLiteral("&Status Bar"), QString());
    statusBarAction->setCheckable(true);
    // Checked before the connection below is made, so this first change does not reach the status
    // bar.
    statusBarAction->setChecked(true);
    connect(statusBarAction, &QAction::toggled, statusBar(), &QWidget::setVisible);
    // Application looks: the stored choice and its radio mark; the classic looks take the plain
    // widget style, the others the modern one.
    QMenu* looks = viewMenu->addMenu(QStringLiteral("&Application Look"));
    // An action group is exclusive by default, which gives the looks their radio behaviour.
    auto* lookGroup = new QActionGroup(this);
    const char* const lookNames[] = {"Windows &2000", "Office &XP", "&Windows XP", "Office 200&3", "Visual Studio 200&5",
                                     "Visual Studio 200&8", "Windows 7", "&Blue Style", "B&lack Style", "&Silver Style",
                                     "&Aqua Style"};
    // Only the mark is set from this value; the widget style is changed by SetApplicationLook. A
    // stored number outside the id range leaves every look unmarked.
    const int stored = FrameProfile().value(QStringLiteral("Workspace/ApplicationLook"), kDefaultLook).toInt();
    for (int id = kFirstLook; id <= kLastLook; ++id) {
        // The default 32790 minus 32785 is 5, the entry "Visual Studio 200&8".
        QAction* look = AddCommand(looks, id, QString::fromLatin1(lookNames[id - kFirstLook]), QString());
        look->setCheckable(true);
        look->setChecked(id == stored);
        lookGroup->addAction(look);
        connect(look, &QAction::triggered, this, [this, id] { SetApplicationLook(id); });
    }
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* about = AddCommand(help, 57664, QStringLiteral("&About Terrain Viewer..."), QStringLiteral("About"));
    connect(about, &QAction::triggered, this, &CTerrainScopeFrame::ShowAbout);

    // The toolbar, left to right.
    m_toolBar->addAction(open);
    m_toolBar->addSeparator();
    // The tool button does not take ownership of its menu, so the frame is made the parent.
    auto* modeMenu = new QMenu(this);
    modeMenu->setObjectName(QStringLiteral("310"));
    auto* modes = new QActionGroup(this);
    // The view counts its modes from 1, the table from 0: mode 2 is row 1, "Wireframe".
    const std::pair<int, const char*> modeRows[] = {{32779, "Fill"}, {32781, "Wireframe"}, {32783, "Pointcloud"}};
    for (int mode = 1; mode <= 3; ++mode) {
        QAction* action = AddCommand(modeMenu, modeRows[mode - 1].first, QString::fromLatin1(modeRows[mode - 1].second), QString());
        action->setCheckable(true);
        action->setChecked(m_view->Options().viewMode == mode);
        modes->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] { m_view->SetViewMode(mode); });
    }
    // The check mark follows the mode, whoever changed it.
    connect(modeMenu, &QMenu::aboutToShow, this, [this, modeRows] {
        // The lambda holds its own copy of modeRows, since the local array is gone when the menu
        // opens. Command needs no null check here because the loop above has registered all three
        // ids.
        for (int mode = 1; mode <= 3; ++mode)
            Command(modeRows[mode - 1].first)->setChecked(m_view->Options().viewMode == mode);
    });
    auto* modeButton = new QToolButton;
    modeButton->setObjectName(QStringLiteral("32774"));
    modeButton->setText(QStringLiteral("View\nMode"));
    modeButton->setMenu(modeMenu);
    // A click opens the menu at once; the button has no action of its own.
    modeButton->setPopupMode(QToolButton::InstantPopup);
    m_toolBar->addWidget(modeButton);
    m_toolBar->addSeparator();
    struct SRow {
        int id;
        const char* tip;
        const char* label;
        // A pointer to a view method lets one loop connect all rows; the checked flag that
        // triggered carries is dropped because these methods take no argument.
        void (CTerrainScopeView::*command)();
    };
    const SRow rows[] = {
        {32796, "Reset the camera view position to its default location", "Reset\nView", &CTerrainScopeView::ResetView},
        {32812, "North Up", "North\nUp", &CTerrainScopeView::NorthUp},
        {32775, "Increase amplification factor", "Increase\nAmp", &CTerrainScopeView::IncreaseAmplification},
        {32776, "Decrease amplification factor", "Decrease\nAmp", &CTerrainScopeView::DecreaseAmplification},
        {32797, "Reverse the Z value, for instance to switch between depths and elevations", "Inverse\nValues",
         &CTerrainScopeView::ToggleInverseZ},
        {32777, "Toggle display of color ranges", "Toggle\nColor", &CTerrainScopeView::ToggleColors},
    };
    for (const SRow& row : rows) {
        // These ids open a new group. Decrease (32776) is left out so that it stays next to
        // Increase.
        if (row.id == 32812 || row.id == 32775 || row.id == 32797 || row.id == 32777)
            m_toolBar->addSeparator();
        QAction* action = AddCommand(nullptr, row.id, QString::fromLatin1(row.label), QString::fromLatin1(row.tip));
        connect(action, &QAction::triggered, m_view, row.command);
        m_toolBar->addAction(action);
    }
    m_toolBar->addSeparator();
    const std::tuple<int, const char*, const char*, int> sheets[] = {
        {32772, "Open global options", "Global\nSettings", CPreferencesSheet::kDisplay},
        {32773, "Lighting settings", "Lighting\nSettings", CPreferencesSheet::kLighting},
        {32803, "Modify color ranges and schemas", "Color\nSettings", CPreferencesSheet::kColors}};
    for (const auto& [id, tip, label, page] : sheets) {
        QAction* action = AddCommand(nullptr, id, QString::fromLatin1(label), QString::fromLatin1(tip));
        // A structured binding cannot be captured by a lambda before C++20, hence the plain copy.
        const int p = page;
        connect(action, &QAction::triggered, this, [this, p] { OpenPreferences(p); });
        m_toolBar->addAction(action);
    }
    m_toolBar->addSeparator();
    QAction* copy = AddCommand(nullptr, 32784, QStringLiteral("Copy\nView"), QStringLiteral("Copy current view to the Clipboard"));
    connect(copy, &QAction::triggered, m_view, &CTerrainScopeView::CopyView);
    m_toolBar->addAction(copy);
    m_toolBar->addSeparator();
    m_toolBar->addAction(about);
    // The customise button (also on the View menu), and the user's own tool bars with it.
    QAction* customize = AddCommand(viewMenu, 126, QStringLiteral("Customize..."), QString());
    connect(customize, &QAction::triggered, this, &CTerrainScopeFrame::OnCustomize);
    m_toolBar->addSeparator();
    m_toolBar->addAction(customize);
    // Built only now because actions() returns the list as it stands at the call: a command put on
    // the toolbar later would be missing from it. The state can be restored only after the object
    // exists.
    m_userBars = std::make_unique<CUserToolBars>(this, customize, m_toolBar->actions());
    m_userBars->RestoreState(FrameProfile().value(QStringLiteral("Workspace/UserToolBars")).toString());

    m_cursorPane->setObjectName(QStringLiteral("59142"));
    m_cursorPane->setToolTip(QStringLiteral("Cursor Position"));
    m_cursorPane->setMinimumWidth(300);
    statusBar()->addPermanentWidget(m_cursorPane);
    // The view reports the position as finished text and needs no knowledge of the status bar.
    m_view->cursorChanged = [this](const QString& text) { m_cursorPane->setText(text); };
    UpdateRecentMenu();
    resize(1000, 700);
}

// Members are destroyed before the base class deletes the child widgets, so m_userBars goes while
// the main window's toolbar still exists.
CTerrainScopeFrame::~CTerrainScopeFrame() = default;

void CTerrainScopeFrame::OnCustomize()
{
    CDialogCustomize dialog(*m_userBars, this);
    // When the dialog is cancelled, nothing is written to the profile here.
    if (dialog.exec() == QDialog::Accepted)
        FrameProfile().setValue(QStringLiteral("Workspace/UserToolBars"), m_userBars->SaveState());
}

// With a menu, the menu creates and owns the action; with null the frame owns it and the caller
// must place it somewhere. The id serves both as object name and as key, so it has to be unique: a
// second insert under the same id replaces the first in the lookup.
QAction* CTerrainScopeFrame::AddCommand(QMenu* menu, int id, const QString& text, const QString& tip)
{
    auto* action = menu ? menu->addAction(text) : new QAction(text, this);
    action->setObjectName(QString::number(id));
    action->setStatusTip(tip);
    // Without a tip the text is shown with its mnemonic marks removed, so "E&xit" becomes "Exit".
    action->setToolTip(tip.isEmpty() ? QString(text).remove(QLatin1Char('&')) : tip);
    m_commands.insert(id, action);
    return action;
}

// Gives null for an id that was never registered, so callers with an arbitrary id must check.
QAction* CTerrainScopeFrame::Command(int id) const
{
    return m_commands.value(id, nullptr);
}

// Returns true only if the view has read the matrix. False therefore covers two cases: the file
// could not be opened, which is told here and changes nothing, or it was opened but LoadMatrix
// reported failure.
bool CTerrainScopeFrame::OpenDocument(const QString& path)
{
    // A file that cannot be opened at all leaves the open document as it was.
    if (!path.isEmpty() && !CanOpen(path)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Terrain Viewer"),
                        QStringLiteral("%1\nThe file could not be opened.").arg(QDir::toNativeSeparators(path)),
                        QMessageBox::Ok, this);
        box.exec();
        return false;
    }
    m_view->SetDocumentPath(path);
    const bool read = m_view->LoadMatrix(path);
    // This depends on the path alone, not on read: a file that opens but does not load still
    // enters the recent list and the title. An empty path leaves both as they were.
    if (!path.isEmpty()) {
        AddRecent(path);
        setWindowTitle(QFileInfo(path).fileName() + QStringLiteral(" - Tervaloquine Bathovista Terrain Viewer"));
    }
    return read;
}

void CTerrainScopeFrame::SetApplicationLook(int id)
{
    // Override cursors are stacked, so each set needs its restore; do not return between this line
    // and the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The first three looks, 32785 to 32787, count as classic; the default 32790 gets Fusion.
    const bool classic = id >= kFirstLook && id <= kFirstLook + 2;
    // create returns null for a style it does not know, and the current style then stays. The
    // application takes ownership of the new one.
    if (QStyle* style = QStyleFactory::create(classic ? QStringLiteral("Windows") : QStringLiteral("Fusion")))
        QApplication::setStyle(style);
    FrameProfile().setValue(QStringLiteral("Workspace/ApplicationLook"), id);
    // setChecked does not emit triggered, so marking the look does not call this method again. The
    // exclusive group clears the previous mark.
    if (QAction* look = Command(id))
        look->setChecked(true);
    QApplication::restoreOverrideCursor();
}

int CTerrainScopeFrame::ApplicationLook()
{
    return FrameProfile().value(QStringLiteral("Workspace/ApplicationLook"), kDefaultLook).toInt();
}

// Tries a real open for reading but does not look at the content. The file is closed again when
// the local object goes out of scope, before the view loads it.
bool CTerrainScopeFrame::CanOpen(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

void CTerrainScopeFrame::OnOpen()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(),
                                                      QStringLiteral("Bathovista Matrix Files (*.mtx)"));
    // The dialog returns an empty path on Cancel. It must not be passed on, because OpenDocument
    // takes an empty path for a new document.
    if (!path.isEmpty())
        OpenDocument(path);
}

void CTerrainScopeFrame::AddRecent(const QString& path)
{
    QSettings profile = FrameProfile();
    QStringList files = profile.value(QStringLiteral("Recent File List")).toStringList();
    // Removing first keeps a reopened file from appearing twice: a, b, c, d with c opened again
    // becomes c, a, b, d, while a new e gives e, a, b, c. Paths are compared as exact text, so
    // another spelling counts as another file.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kMaxRecent)
        files.removeLast();
    // QSettings objects of one process see each other's changes at once, so UpdateRecentMenu reads
    // the new list although it opens its own.
    profile.setValue(QStringLiteral("Recent File List"), files);
    UpdateRecentMenu();
}

void CTerrainScopeFrame::UpdateRecentMenu()
{
    // Clearing also deletes the old entries that the menu owns, and their connections with them.
    m_recentMenu->clear();
    const QStringList files = FrameProfile().value(QStringLiteral("Recent File List")).toStringList();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        // The path is filled in last, so a "%1" inside a file name is not taken for a placeholder.
        // The number after "&" becomes the access key.
        connect(m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path)), &QAction::triggered, this,
                [this, path] { OpenDocument(path); });
    }
    m_recentMenu->setEnabled(!files.isEmpty());
}

void CTerrainScopeFrame::OpenPreferences(int page)
{
    // The sheet is modal and ends with this method, so the captured frame outlives the callback.
    CPreferencesSheet sheet(m_app, static_cast<CPreferencesSheet::Page>(page), [this] { ForwardUser(CTerrainScopeView::kOptionsChanged); },
                            this);
    sheet.exec();
}

void CTerrainScopeFrame::ForwardUser(int code)
{
    // Goes through the application object's view pointer, which is null until one is set; the
    // message is then dropped.
    if (m_app->view)
        m_app->view->OnOptionsChanged(code);
}

void CTerrainScopeFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URL is let in at this stage; whether it is a local file is tested when it is dropped.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CTerrainScopeFrame::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first item counts, as the window holds one document. The drop is accepted even if
    // OpenDocument then reports a failure.
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        OpenDocument(urls.first().toLocalFile());
        event->acceptProposedAction();
    }
}

void CTerrainScopeFrame::ShowAbout()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tervaloquine Bathovista"),
                    QStringLiteral("Tervaloquine Bathovista Version %1").arg(QLatin1String(kVersion)), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("CAboutDlg"));
    box.exec();
}

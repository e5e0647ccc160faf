/*
 * Keeps a set of activity lists, one per category, as tabs that can be pulled out into floating
 * windows and docked again. The tab list holds the lists in creation order wherever they are
 * shown, while the floating map holds just the windows of detached ones; detaching and docking
 * move the same list widget between the two places. A quarter-second timer adds tabs that have
 * become due and reloads the lists. Window positions go to the profile, the font size to the
 * application's configuration.
 */
#include "shell/mainframe/ViewLog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <memory>

#include "platform/Profile.h"

#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/DisplaySettings.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/ViewLogTab.h"

namespace {

// The category is the tab's label and also the key for lookups, the floating map and the profile;
// value is the number SelectTab is called with.
struct TabEntry {
    const char* category;
    int value;
};

const TabEntry kTabs[] = {{"General", 1}, {"Processing", 8}, {"Downloads", 2}, {"AutoPilot", 4}, {"Logfile", 16}};
constexpr std::uint32_t kAutoPilotCapability = 0x4000;
const QString kFloatingSection = QStringLiteral("Workspace/ActivityPane");

// The window of a detached tab: the tab's list under a "Dock" button. Closing it docks the tab
// too, so that no tab is ever lost from sight.
class CFloatingTab : public QWidget {
public:
    CFloatingTab(QWidget* owner, CViewLogTab* tab, const QString& category, std::function<void()> dock)
        : QWidget(owner, Qt::Window | Qt::Tool), m_dock(std::move(dock))
    {
        setObjectName(QStringLiteral("floating_") + category);
        setWindowTitle(QStringLiteral("Real Time Activity - ") + category);
        // DockTab disposes of the window itself, after the list has been moved out of it.
        setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        auto* dockButton = new QPushButton(QStringLiteral("Dock"), this);
        dockButton->setObjectName(QStringLiteral("dock"));
        dockButton->setFlat(true);
        connect(dockButton, &QPushButton::clicked, this, [this] { m_dock(); });
        layout->addWidget(dockButton, 0, Qt::AlignLeft);
        // Adding the list to the layout makes this window its parent, so it must be moved out
        // before the window is destroyed.
        layout->addWidget(tab, 1);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The close is refused and turned into a dock request; DockTab hides the window a moment
        // later.
        event->ignore();
        m_dock();
    }

private:
    std::function<void()> m_dock;
};

} // namespace

CViewLog::CViewLog(CSurveyApp* app, QWidget* parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("CViewLog"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("1"));
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    EnsureTabs();
    // A delta of 0 builds the font from the stored size without saving. The tabs already exist by
    // now, so ApplyFont hands it to them.
    ChangeFontSize(0);
    ApplyFont();
    m_timer.setObjectName(QStringLiteral("1234"));
    connect(&m_timer, &QTimer::timeout, this, [this]() { OnTimer(); });
    m_timer.start(250);
    QTabBar* bar = m_tabs->tabBar();
    bar->installEventFilter(this);
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QTabBar::customContextMenuRequested, this, [this, bar](const QPoint& at) {
        const int index = bar->tabAt(at);
        if (index < 0)
            return;
        // The menu's owner is this pointer, which deletes it as soon as exec returns.
        std::unique_ptr<QMenu> menu(CreateTabMenu(index));
        menu->exec(bar->mapToGlobal(at));
    });
}

// Moving or resizing a floating window saves nothing by itself, so this picks up changes made
// since the last detach or dock. The windows are children of this widget and still exist here, as
// QWidget deletes its children later.
CViewLog::~CViewLog()
{
    // Where the floating tabs are now, for the next start.
    SaveFloating();
}

QWidget* CViewLog::FloatingWindow(const QString& category) const
{
    const auto it = m_floating.find(category);
    return it == m_floating.end() ? nullptr : it->second;
}

// Returns false for an unknown category or one that already floats. An invalid geometry asks for
// the default place near the pane.
bool CViewLog::DetachTab(const QString& category, const QRect& geometry)
{
    CViewLogTab* tab = Tab(category);
    if (!tab || FloatingWindow(category))
        return false;
    // Measured before the tab leaves the tab widget; a hidden tab gets a fixed size instead of its
    // own.
    const QSize size = tab->isVisible() ? tab->size() : QSize(500, 200);
    const int index = m_tabs->indexOf(tab);
    // removeTab does not delete the page; the floating window's layout takes it over.
    if (index >= 0)
        m_tabs->removeTab(index);
    auto* window = new CFloatingTab(this, tab, category, [this, category] {
        // Docked after the event that asked for it: the window's button is still in use.
        QTimer::singleShot(0, this, [this, category] { DockTab(category); });
    });
    m_floating[category] = window;
    // The tab widget hides pages that are not current, and a page hidden that way would stay
    // hidden in its new window.
    tab->show();
    if (geometry.isValid()) {
        window->setGeometry(geometry);
    } else {
        // The 30 pixels allow for the row with the button: a 500 x 200 list gets a 500 x 230
        // window, whose middle is then put at the height of the pane's top edge.
        window->resize(std::max(size.width(), 300), std::max(size.height(), 150) + 30);
        window->move(mapToGlobal(QPoint(40, -window->height() / 2)));
    }
    window->show();
    SaveFloating();
    return true;
}

// Two dock requests can be queued for one window; the second finds no map entry and returns false.
bool CViewLog::DockTab(const QString& category)
{
    QWidget* window = FloatingWindow(category);
    CViewLogTab* tab = Tab(category);
    if (!window || !tab)
        return false;
    // Removed before SaveFloating runs, so the saved list no longer names this tab.
    m_floating.erase(category);
    // Its place: after the docked tabs made before it.
    int position = 0;
    // If Processing floats while Downloads is docked, only General counts and Downloads goes in at
    // position 1.
    for (CViewLogTab* t : m_tabList) {
        if (t == tab)
            break;
        if (m_tabs->indexOf(t) >= 0)
            ++position;
    }
    // Takes the list back from the floating window, which would otherwise delete it as its child.
    m_tabs->insertTab(position, tab, category);
    m_tabs->setCurrentWidget(tab);
    window->hide();
    window->deleteLater();
    SaveFloating();
    return true;
}

QMenu* CViewLog::CreateTabMenu(int index)
{
    auto* menu = new QMenu(this);
    // The action keeps the category rather than the index, since indexes shift when tabs come and
    // go.
    const QString category = m_tabs->tabText(index);
    QAction* detach = menu->addAction(QStringLiteral("&Detach"));
    detach->setObjectName(QStringLiteral("detach"));
    connect(detach, &QAction::triggered, this, [this, category] { DetachTab(category); });
    return menu;
}

void CViewLog::SaveFloating() const
{
    QStringList floating;
    for (const auto& [category, window] : m_floating) {
        floating << category;
        bvplatform::CProfile::WriteBinary(kFloatingSection, category, window->saveGeometry());
    }
    // Docking leaves a category's geometry entry in the profile; AddTab ignores it unless this
    // list names the category.
    bvplatform::CProfile::WriteString(kFloatingSection, QStringLiteral("Floating"), floating.join(QLatin1Char(',')));
}

// Returns true only for the move that detaches a tab. Presses and releases are just noted, so the
// bar still handles clicks as usual.
bool CViewLog::TabBarEvent(QEvent* event)
{
    QTabBar* bar = m_tabs->tabBar();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_pressedTab = mouse->button() == Qt::LeftButton ? bar->tabAt(mouse->position().toPoint()) : -1;
        m_pressedAt = mouse->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressedTab < 0 || !(mouse->buttons() & Qt::LeftButton))
            return false;
        // A tab pulled clearly off the bar, up or down, floats where the mouse is.
        const QPoint at = mouse->position().toPoint();
        // The distance above or below the bar, negative while the pointer is inside it. With a
        // start drag distance of 10, a tab comes off at 30 pixels.
        const int away = at.y() < 0 ? -at.y() : at.y() - bar->height();
        if (away < 3 * QApplication::startDragDistance())
            return false;
        const QString category = bar->tabText(m_pressedTab);
        // Cleared before detaching, so further moves with the button still down do not pull off
        // another tab.
        m_pressedTab = -1;
        CViewLogTab* tab = Tab(category);
        const QSize size = tab && tab->isVisible() ? tab->size() : QSize(500, 200);
        const QPoint global = bar->mapToGlobal(at);
        // Places the window so that the pointer lies 30 pixels right of and 10 below its top left
        // corner.
        DetachTab(category, QRect(global - QPoint(30, 10), QSize(std::max(size.width(), 300), size.height() + 30)));
        return true;
    }
    case QEvent::MouseButtonRelease: m_pressedTab = -1; return false;
    default: return false;
    }
}

// Finds floating tabs as well as docked ones.
CViewLogTab* CViewLog::Tab(const QString& category) const
{
    for (CViewLogTab* t : m_tabList)
        if (t->Category() == category)
            return t;
    return nullptr;
}

CViewLogTab* CViewLog::AddTab(const QString& category, int value)
{
    auto* tab = new CViewLogTab(m_app, category, value, m_tabs);
    tab->installEventFilter(this);
    // Wheel events over a scroll area arrive at its viewport, so the filter is needed there too
    // for zooming.
    tab->viewport()->installEventFilter(this);
    if (!m_font.family().isEmpty())
        tab->setFont(m_font);
    m_tabs->addTab(tab, category);
    // Must come before DetachTab, which looks the tab up in this list.
    m_tabList.push_back(tab);
    // A tab the user left floating floats again where it was.
    const QStringList floating = bvplatform::CProfile::GetString(kFloatingSection, QStringLiteral("Floating"))
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (floating.contains(category)) {
        QByteArray geometry;
        // Read before DetachTab, whose own save overwrites the stored geometry with the default
        // position.
        bvplatform::CProfile::GetBinary(kFloatingSection, category, geometry);
        if (DetachTab(category) && !geometry.isEmpty())
            m_floating[category]->restoreGeometry(geometry);
    }
    return tab;
}

// Runs on each timer tick, so it has to be harmless when repeated: a category that already has a
// tab is passed over. AutoPilot waits for a device whose type mask has the capability bit, and its
// tab stays even if that device goes away.
void CViewLog::EnsureTabs()
{
    for (const TabEntry& t : kTabs) {
        const QString category = QString::fromLatin1(t.category);
        if (t.value == 4 || t.value == 16 || Tab(category))
            continue;
        AddTab(category, t.value);
    }
    if (Tab(QStringLiteral("AutoPilot")) || !m_app)
        return;
    for (const CDeviceConfig* d : m_app->devices) {
        if (d && (d->typeMask & kAutoPilotCapability)) {
            AddTab(QStringLiteral("AutoPilot"), 4);
            return;
        }
    }
}

void CViewLog::ReloadAll(bool force)
{
    for (CViewLogTab* t : m_tabList)
        t->Reload(force);
}

// A floating tab is brought to the front, a docked one made current. A value whose tab has not
// been made does nothing.
void CViewLog::SelectTab(int value)
{
    for (const TabEntry& t : kTabs) {
        if (t.value != value)
            continue;
        if (QWidget* window = FloatingWindow(QString::fromLatin1(t.category))) {
            window->show();
            window->raise();
        } else if (CViewLogTab* tab = Tab(QString::fromLatin1(t.category))) {
            m_tabs->setCurrentWidget(tab);
        }
    }
}

void CViewLog::ApplyFont()
{
    for (CViewLogTab* t : m_tabList)
        t->setFont(m_font);
}

bool CViewLog::ChangeFontSize(int delta)
{
    if (!m_app || !m_app->config)
        return false;
    CGlobalSettings globals;
    m_app->config->GetGlobals(globals);
    // Sizes are in tenths of a point, so the limits are 6 and 20 points and a wheel step of 10 is
    // one point. From 195, a step up gives 200, not 205.
    const int size = std::clamp<int>(globals.activityViewSize + delta, 60, 200);
    // The pane's first font changes nothing; every real change is stored and written at once.
    if (delta != 0) {
        globals.activityViewSize = size;
        // The settings were read as a whole above, so writing them back changes just the size.
        m_app->config->SetGlobals(globals);
        m_app->config->Save();
    }
    m_font = QFont(QStringLiteral("Segoe UI"));
    m_font.setPointSizeF(size / 10.0);
    return true;
}

void CViewLog::OnTimer()
{
    // First, so that a tab added now is loaded in the same tick.
    EnsureTabs();
    ReloadAll(false);
}

bool CViewLog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabs->tabBar())
        return TabBarEvent(event) || QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (ChangeFontSize(wheel->angleDelta().y() > 0 ? 10 : -10))
                ApplyFont();
            // Consumed even when the size could not be changed, so the list does not scroll while
            // Ctrl is held.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

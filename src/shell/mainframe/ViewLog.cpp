#include "shell/mainframe/ViewLog.h"

#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/DisplaySettings.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/ViewLogTab.h"

namespace {

struct TabEntry {
    const char* category;
    int value;
};

const TabEntry kTabs[] = {{"General", 1}, {"Processing", 8}, {"Downloads", 2}, {"AutoPilot", 4}, {"Logfile", 16}};
constexpr std::uint32_t kAutoPilotCapability = 0x4000;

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
    ChangeFontSize(0);
    ApplyFont();
    m_timer.setObjectName(QStringLiteral("1234"));
    connect(&m_timer, &QTimer::timeout, this, [this]() { OnTimer(); });
    m_timer.start(250);
}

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
    tab->viewport()->installEventFilter(this);
    if (!m_font.family().isEmpty())
        tab->setFont(m_font);
    m_tabs->addTab(tab, category);
    m_tabList.push_back(tab);
    return tab;
}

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

void CViewLog::SelectTab(int value)
{
    for (const TabEntry& t : kTabs) {
        if (t.value != value)
            continue;
        if (CViewLogTab* tab = Tab(QString::fromLatin1(t.category)))
            m_tabs->setCurrentWidget(tab);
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
    const int size = std::clamp<int>(globals.activityViewSize + delta, 60, 200);
    // The pane's first font changes nothing; every real change is stored and written at once.
    if (delta != 0) {
        globals.activityViewSize = size;
        m_app->config->SetGlobals(globals);
        m_app->config->Save();
    }
    m_font = QFont(QStringLiteral("Segoe UI"));
    m_font.setPointSizeF(size / 10.0);
    return true;
}

void CViewLog::OnTimer()
{
    EnsureTabs();
    ReloadAll(false);
}

bool CViewLog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (ChangeFontSize(wheel->angleDelta().y() > 0 ? 10 : -10))
                ApplyFont();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

/*
 * Hosts the preference pages as tabs and drives their life cycle in place of a native property
 * sheet. A page is initialised the first time its tab is shown, told each time it becomes active,
 * and asked for permission before it is left. OK asks the active page once more and then calls
 * OnOK on the pages that have been shown. m_active holds the current page, m_shown records which
 * pages are initialised, and m_switching mutes the tab signal while the sheet itself moves the
 * tab.
 */
#include "shell/preferences/PropertySheetPreferences.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "shell/preferences/PageServices.h"
#include "shell/preferences/PropPageSideScan.h"
#include "shell/preferences/PropertyPage.h"
#include "shell/preferences/PropertyPageAlarms.h"
#include "shell/preferences/PropertyPageCalibration.h"
#include "shell/preferences/PropertyPageDevices.h"
#include "shell/preferences/PropertyPageEcdis.h"
#include "shell/preferences/PropertyPageGrid.h"
#include "shell/preferences/PropertyPageMisc.h"
#include "shell/preferences/PropertyPageMovingMap.h"
#include "shell/preferences/PropertyPageRtk.h"
#include "shell/preferences/PropertyPageUnits.h"
#include "shell/mainframe/SurveyApp.h"

CPropertySheetPreferences::CPropertySheetPreferences(CSurveyApp* app, QWidget* parent)
    : QDialog(parent), m_pages(TabCount, nullptr), m_shown(TabCount, false)
{
    setObjectName(QStringLiteral("CPropertySheetPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    m_pages[Units] = new CPropertyPageUnits(app);
    m_pages[Devices] = new CPropertyPageDevices(app);
    m_pages[Map] = new CPropertyPageMovingMap(app);
    m_pages[Misc] = new CPropertyPageMisc(app);
    m_pages[Alarms] = new CPropertyPageAlarms(app);
    m_pages[Ecdis] = new CPropertyPageEcdis(app);
    m_pages[Grid] = new CPropertyPageGrid(app);
    CreateLaterPages(app);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    // The position in m_pages becomes the tab index, so every slot must be filled by now. addTab
    // also makes the tab widget the owner of the page.
    for (CPropertyPage* page : m_pages)
        m_tabs->addTab(page, page->Caption());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->button(QDialogButtonBox::Apply)->setEnabled(false);   // no page marks itself modified
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    // Connected after the tabs are in, because adding the first one already emits currentChanged.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) { OnTabChanged(tab); });
}

CPropertySheetPreferences::~CPropertySheetPreferences() = default;

void CPropertySheetPreferences::CreateLaterPages(CSurveyApp* app)
{
    // The pages work on the sheet's application (the running one when none is given).
    CPageServices services = CPageServices::FromApp();
    // A given application replaces only these four services; the others stay as FromApp set them.
    // The lambda keeps the bare pointer, so the application must outlive the pages.
    if (app) {
        services.config = app->config.get();
        services.cfg = app->cfg.get();
        services.mobiles = app->mobiles.get();
        services.runDialog = [app](const QString& className, const QString& what, QWidget* parent) {
            return app->RunDialog(className, parent, what);
        };
    }
    m_pages[Calibration] = new CPropertyPageCalibration(services);
    auto* rtk = new CPropertyPageRtk(services);
    // Without a chooser from the application, selectGeoid stays empty and the page falls back to
    // opening the dialog by class name.
    if (CSurveyApp* owner = app ? app : CSurveyApp::GetApp(); owner && owner->shellSlots.selectGeoidDialog)
        rtk->selectGeoid = owner->shellSlots.selectGeoidDialog;
    m_pages[Rtk] = rtk;
    m_pages[SideScan] = new CPropPageSideScan(services);
}

void CPropertySheetPreferences::SetActivePage(int tab)
{
    if (tab < 0 || tab >= TabCount)
        return;
    // Before the sheet is visible the tab is only remembered for showEvent. Once visible, the
    // change runs through OnTabChanged, so the current page can still refuse it.
    m_start = tab;
    if (isVisible())
        m_tabs->setCurrentIndex(tab);
}

void CPropertySheetPreferences::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event comes again when a hidden sheet reappears; the active page must not be
    // initialised or reset then.
    if (m_active >= 0)
        return;
    m_switching = true;
    m_tabs->setCurrentIndex(m_start);
    m_switching = false;
    // Called directly because setCurrentIndex emits nothing when m_start is already the current
    // tab, and the signal is muted in any case.
    Activate(m_start);
}

void CPropertySheetPreferences::Activate(int tab)
{
    CPropertyPage* page = m_pages[static_cast<size_t>(tab)];
    if (!m_shown[static_cast<size_t>(tab)]) {
        // OnInitDialog runs once per page and before its first OnSetActive, which may rely on what
        // it prepared.
        m_shown[static_cast<size_t>(tab)] = true;
        page->OnInitDialog();
    }
    m_active = tab;
    page->OnSetActive();
}

void CPropertySheetPreferences::OnTabChanged(int tab)
{
    // Ignores the sheet's own tab moves, signals before the first show, and a change to the page
    // already active.
    if (m_switching || m_active < 0 || tab == m_active || tab < 0)
        return;
    if (!m_pages[static_cast<size_t>(m_active)]->OnKillActive()) {
        // The page refuses to be left: it stays the active tab.
        m_switching = true;
        m_tabs->setCurrentIndex(m_active);
        m_switching = false;
        return;
    }
    Activate(tab);
}

void CPropertySheetPreferences::accept()
{
    // A refusal keeps the dialog open before any page has received OnOK.
    if (m_active >= 0 && !m_pages[static_cast<size_t>(m_active)]->OnKillActive())
        return;
    for (int tab = 0; tab < TabCount; ++tab)
        if (m_shown[static_cast<size_t>(tab)])
            m_pages[static_cast<size_t>(tab)]->OnOK();
    QDialog::accept();
}

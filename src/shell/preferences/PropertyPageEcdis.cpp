/*
 * Edits the electronic chart settings held by the configuration: three depths and five switches.
 * The depths are metres in the configuration and the project's vertical unit on screen, so
 * OnInitDialog converts them one way and OnOK the other. Without a cfg object both directions pass
 * the number through unchanged, which agrees with the default unit label. Without a configuration
 * nothing is loaded or stored, and the constructor's values stay visible.
 */
#include "shell/preferences/PropertyPageEcdis.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "shell/preferences/PageHelpers.h"
#include "shell/mainframe/SurveyApp.h"

CPropertyPageEcdis::CPropertyPageEcdis(CSurveyApp* app, QWidget* parent)
    : CPropertyPage(QStringLiteral("ECDIS"), parent), m_app(app)
{
    setObjectName(QStringLiteral("CPropertyPageEcdis"));
    auto* grid = new QGridLayout;
    const char* fieldIds[3] = {"1077", "1078", "1345"};
    const char* unitIds[3] = {"1253", "1225", "1161"};
    const char* labels[3] = {"Shallow Depth:", "Safety Depth:", "Deep Depth:"};
    const char* defaults[3] = {"2.00", "30.00", "30.00"};
    // Addresses of the member pointers, so the loop can fill the members themselves. The same
    // index i ties a field to its id, unit label, caption and default.
    QLineEdit** fields[3] = {&m_shallow, &m_safety, &m_deep};
    for (int i = 0; i < 3; ++i) {
        *fields[i] = new QLineEdit(QLatin1String(defaults[i]), this);
        (*fields[i])->setObjectName(QLatin1String(fieldIds[i]));
        m_units[i] = new QLabel(QStringLiteral("meter"), this);
        m_units[i]->setObjectName(QLatin1String(unitIds[i]));
        grid->addWidget(new QLabel(QLatin1String(labels[i]), this), i, 0);
        grid->addWidget(*fields[i], i, 1);
        grid->addWidget(m_units[i], i, 2);
    }
    auto check = [this](const char* id, const char* text, bool on) {
        auto* c = new QCheckBox(QLatin1String(text), this);
        c->setObjectName(QLatin1String(id));
        c->setChecked(on);
        return c;
    };
    m_soundings = check("1193", "Show soundings", true);
    m_text = check("1266", "Show text", true);
    m_symbols = check("1018", "Show ENC symbols on chart", true);
    m_simplified = check("1164", "Show Simplified symbols", false);
    m_updates = check("1372", "Apply chart updates when available", true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    for (QCheckBox* c : {m_soundings, m_text, m_symbols, m_simplified, m_updates})
        layout->addWidget(c);
    layout->addStretch();
}

void CPropertyPageEcdis::OnInitDialog()
{
    if (m_app && m_app->cfg) {
        QString unit;
        m_app->cfg->GetUnitShortName(m_app->cfg->GetVerticalUnits(), unit);
        // An empty name leaves the constructor's label in place. The labels are set before the
        // configuration check, so they follow the project even when no settings can be loaded.
        if (!unit.isEmpty())
            for (QLabel* l : m_units)
                l->setText(unit);
    }
    if (!m_app || !m_app->config)
        return;
    CEcdisSettings s;
    m_app->config->GetEcdis(s);
    auto shown = [this](double metres) {
        // Two decimals are shown and the width of 3 is a minimum: 2 becomes 2.00 and 30 becomes
        // 30.00.
        return QString::asprintf("%3.2lf", m_app->cfg ? m_app->cfg->MetresToVerticalUnits(metres) : metres);
    };
    m_shallow->setText(shown(s.depthShallow));
    m_safety->setText(shown(s.depthSafety));
    m_deep->setText(shown(s.depthDeep));
    m_soundings->setChecked(s.showSoundings != 0);
    m_text->setChecked(s.showText != 0);
    m_symbols->setChecked(s.showSymbols != 0);
    m_simplified->setChecked(s.showSymbolsSimplified != 0);
    m_updates->setChecked(s.processUpdates != 0);
}

void CPropertyPageEcdis::OnOK()
{
    if (!m_app || !m_app->config)
        return;
    // Starts from the stored settings and replaces the fields shown on the page, so others in the
    // structure go back as they were read.
    CEcdisSettings s;
    m_app->config->GetEcdis(s);
    auto metres = [this](QLineEdit* e) {
        const double v = prefs::TextToDouble(e->text());
        return m_app->cfg ? m_app->cfg->VerticalUnitsToMetres(v) : v;
    };
    s.depthShallow = metres(m_shallow);
    s.depthSafety = metres(m_safety);
    s.depthDeep = metres(m_deep);
    s.showSoundings = m_soundings->isChecked() ? 1 : 0;
    s.showText = m_text->isChecked() ? 1 : 0;
    s.showSymbols = m_symbols->isChecked() ? 1 : 0;
    s.showSymbolsSimplified = m_simplified->isChecked() ? 1 : 0;
    s.processUpdates = m_updates->isChecked() ? 1 : 0;
    m_app->config->SetEcdis(s);
}

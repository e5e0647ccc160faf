/*
 * Edits three coordinate grids, two projected and one in latitude and longitude, with shared code
 * driven by the kIds table. The constructor creates a group of controls per table row,
 * OnInitDialog fills the lists and loads the global settings, and OnOK writes them back.
 * EnableRules derives which controls are usable from the chosen type and the Auto box, and runs
 * both after loading and on user changes. List positions are the stored values, so reordering the
 * entries would change the meaning of saved settings.
 */
#include "shell/preferences/PropertyPageGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "geodesy/Cfg.h"
#include "shell/preferences/ColorButton.h"
#include "shell/preferences/PageHelpers.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

struct Ids {
    const char* group;
    const char* type;
    const char* lineType;
    const char* color;
    const char* autoBox;
    const char* interval;
    const char* unit;
};

// The null entries mark a grid without Auto box, interval and unit. The constructor tests autoBox
// alone, so the three have to be null together or set together.
const Ids kIds[3] = {
    {"Projected Grid 1", "1015", "1017", "1187", "1164", "1077", "1253"},
    {"Projected Grid 2", "1016", "1018", "1188", "1193", "1078", "1225"},
    {"Latitude / Longitude Grid", "1019", "1020", "1189", nullptr, nullptr, nullptr},
};

} // namespace

CPropertyPageGrid::CPropertyPageGrid(CSurveyApp* app, QWidget* parent)
    : CPropertyPage(QStringLiteral("Grid"), parent), m_app(app)
{
    setObjectName(QStringLiteral("CPropertyPageGrid"));
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 3; ++i) {
        const Ids& ids = kIds[i];
        GridControls& g = m_grids[static_cast<size_t>(i)];
        auto* box = new QGroupBox(QLatin1String(ids.group), this);
        auto* grid = new QGridLayout(box);
        g.type = new QComboBox(box);
        g.type->setObjectName(QLatin1String(ids.type));
        g.lineType = new QComboBox(box);
        g.lineType->setObjectName(QLatin1String(ids.lineType));
        g.color = new CColorButton(box);
        g.color->setObjectName(QLatin1String(ids.color));
        grid->addWidget(new QLabel(QStringLiteral("Grid Type:"), box), 0, 0);
        grid->addWidget(g.type, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Grid Linetype:"), box), 1, 0);
        grid->addWidget(g.lineType, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Grid Color:"), box), 2, 0);
        grid->addWidget(g.color, 2, 1);
        if (ids.autoBox) {
            g.autoBox = new QCheckBox(QStringLiteral("Auto"), box);
            g.autoBox->setObjectName(QLatin1String(ids.autoBox));
            g.interval = new QLineEdit(box);
            g.interval->setObjectName(QLatin1String(ids.interval));
            g.unit = new QLabel(QStringLiteral("meter"), box);
            g.unit->setObjectName(QLatin1String(ids.unit));
            grid->addWidget(new QLabel(QStringLiteral("Grid Interval:"), box), 0, 2);
            grid->addWidget(g.interval, 0, 3);
            grid->addWidget(g.unit, 0, 4);
            grid->addWidget(g.autoBox, 1, 3);
            // The clicked signal comes from the user and not from setChecked, so OnInitDialog has
            // to call EnableRules itself after loading the boxes.
            connect(g.autoBox, &QCheckBox::clicked, this, [this]() { EnableRules(); });
        }
        connect(g.type, &QComboBox::currentIndexChanged, this, [this]() { EnableRules(); });
        layout->addWidget(box);
    }
    layout->addStretch();
}

void CPropertyPageGrid::OnInitDialog()
{
    if (m_app && m_app->cfg) {
        QString unit;
        m_app->cfg->GetUnitShortName(m_app->cfg->GetHorizontalUnits(), unit);   // map units
        if (!unit.isEmpty())
            for (GridControls& g : m_grids)
                if (g.unit)
                    g.unit->setText(unit);
    }
    for (GridControls& g : m_grids) {
        // Adding entries to an empty list selects the first one and would send
        // currentIndexChanged, running EnableRules while other grids are still unfilled. The line
        // type list has no handler here and needs no blocking.
        g.type->blockSignals(true);
        g.type->clear();
        g.type->addItems({QStringLiteral("Hide Grid"), QStringLiteral("Lines"), QStringLiteral("Crosses"), QStringLiteral("Points")});
        g.type->blockSignals(false);
        g.lineType->clear();
        g.lineType->addItems({QStringLiteral("Solid"), QStringLiteral("Dashed"), QStringLiteral("Dotted")});
    }
    if (m_app && m_app->config) {
        CGlobalSettings s;
        m_app->config->GetGlobals(s);
        const std::int32_t types[3] = {s.gridType1, s.gridType2, s.gridType3};
        const std::int32_t lineTypes[3] = {s.gridLineType1, s.gridLineType2, s.gridLineType3};
        const COLORREF colors[3] = {s.gridColor1, s.gridColor2, s.gridColor3};
        for (int i = 0; i < 3; ++i) {
            GridControls& g = m_grids[static_cast<size_t>(i)];
            // A stored type outside 0 to 3 clears the choice: 4 gives -1, an empty box, which
            // EnableRules treats like a hidden grid.
            g.type->setCurrentIndex(types[i] >= 0 && types[i] < 4 ? types[i] : -1);
            g.lineType->setCurrentIndex(lineTypes[i] >= 0 && lineTypes[i] < 3 ? lineTypes[i] : -1);
            g.color->SetColor(colors[i]);
        }
        // The third grid has no Auto box or interval, so these are set by index outside the loop.
        m_grids[0].autoBox->setChecked(s.gridAuto1 != 0);
        m_grids[1].autoBox->setChecked(s.gridAuto2 != 0);
        m_grids[0].interval->setText(QString::asprintf("%3.2lf", s.gridInterval1));
        m_grids[1].interval->setText(QString::asprintf("%3.2lf", s.gridInterval2));
    }
    EnableRules();
}

// Position 0 hides the grid and -1 means no choice, so both disable the rest. Crosses, position 2,
// with Auto off leave colour, Auto and interval enabled but not the line type, which applies to
// position 1 alone. Auto on also disables the interval and its unit.
void CPropertyPageGrid::EnableRules()
{
    for (GridControls& g : m_grids) {
        const int type = g.type->currentIndex();
        const bool shown = type > 0;
        g.color->setEnabled(shown);
        g.lineType->setEnabled(type == 1);
        if (g.autoBox) {
            g.autoBox->setEnabled(shown);
            const bool interval = shown && !g.autoBox->isChecked();
            g.interval->setEnabled(interval);
            g.unit->setEnabled(interval);
        }
    }
}

void CPropertyPageGrid::OnOK()
{
    if (!m_app || !m_app->config)
        return;
    // Reading first keeps global settings not shown here, since SetGlobals receives the whole
    // structure. Values of disabled controls are stored too, so a hidden grid keeps its colour,
    // line type and interval for later.
    CGlobalSettings s;
    m_app->config->GetGlobals(s);
    s.gridAuto1 = m_grids[0].autoBox->isChecked() ? 1 : 0;
    s.gridAuto2 = m_grids[1].autoBox->isChecked() ? 1 : 0;
    s.gridType1 = m_grids[0].type->currentIndex();
    s.gridType2 = m_grids[1].type->currentIndex();
    s.gridType3 = m_grids[2].type->currentIndex();
    s.gridColor1 = m_grids[0].color->Color();
    s.gridColor2 = m_grids[1].color->Color();
    s.gridColor3 = m_grids[2].color->Color();
    s.gridLineType1 = m_grids[0].lineType->currentIndex();
    s.gridLineType2 = m_grids[1].lineType->currentIndex();
    s.gridLineType3 = m_grids[2].lineType->currentIndex();
    s.gridInterval1 = prefs::TextToDouble(m_grids[0].interval->text());
    s.gridInterval2 = prefs::TextToDouble(m_grids[1].interval->text());
    m_app->config->SetGlobals(s);
}

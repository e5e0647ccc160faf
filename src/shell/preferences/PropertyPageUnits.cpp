/*
 * Shows the display units of the project and writes the chosen ones back to the configuration.
 * FillLists puts the choices and a default into each list, then Load selects the stored values, so
 * a stored value that matches nothing leaves the default standing. Position format and speed are
 * stored as list indexes, while area, volume and sound velocity are stored as the id attached to
 * each item. Horizontal and vertical units are looked up for display only and are not part of what
 * OnOK changes.
 */
#include "shell/preferences/PropertyPageUnits.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "shell/preferences/PageHelpers.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

QComboBox* Combo(const char* id, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(id));
    return c;
}

// findData returns -1 for a value no item carries; the current selection then stays, where
// setCurrentIndex(-1) would blank the list.
void SelectByData(QComboBox* combo, int value)
{
    const int index = combo->findData(value);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace

CPropertyPageUnits::CPropertyPageUnits(CSurveyApp* app, QWidget* parent)
    : CPropertyPage(QStringLiteral("Units"), parent), m_app(app)
{
    setObjectName(QStringLiteral("CPropertyPageUnits"));
    auto* form = new QFormLayout;
    m_position = Combo("1046", this);
    m_speed = Combo("1045", this);
    m_area = Combo("1015", this);
    m_volume = Combo("1017", this);
    m_velocity = Combo("1175", this);
    m_horizontal = new QLineEdit(this);
    m_horizontal->setObjectName(QStringLiteral("1078"));
    m_horizontal->setReadOnly(true);
    m_vertical = new QLineEdit(this);
    m_vertical->setObjectName(QStringLiteral("1350"));
    m_vertical->setReadOnly(true);
    form->addRow(QStringLiteral("Position Format:"), m_position);
    form->addRow(QStringLiteral("Speed Units:"), m_speed);
    form->addRow(QStringLiteral("Area Units:"), m_area);
    form->addRow(QStringLiteral("Volume Units:"), m_volume);
    form->addRow(QStringLiteral("Sound Velocity Units:"), m_velocity);
    form->addRow(QStringLiteral("Horizontal Units:"), m_horizontal);
    form->addRow(QStringLiteral("Vertical Units:"), m_vertical);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(prefs::ManualLink(QStringLiteral("units"), QStringLiteral("1379"), this));
}

void CPropertyPageUnits::OnInitDialog()
{
    // The lists must be filled first, since Load checks indexes against the item counts and
    // searches the items for their ids.
    FillLists();
    Load();
}

void CPropertyPageUnits::FillLists()
{
    // The order of these items and of the speed items is part of the stored format: a saved speed
    // of 2 means "Knots". Inserting or moving an entry would change the meaning of existing
    // settings.
    m_position->clear();
    m_position->addItems({QStringLiteral("H DDD.DDDDD"), QStringLiteral("H DD MM.MMM"), QStringLiteral("H DD MM SS.SS")});
    m_position->setCurrentIndex(2);
    m_speed->clear();
    m_speed->addItems({QStringLiteral("Miles per Hour"), QStringLiteral("Kilometers per Hour"), QStringLiteral("Knots"),
                       QStringLiteral("Meters per Second")});
    m_speed->setCurrentIndex(1);
    m_velocity->clear();
    m_velocity->addItem(QStringLiteral("Meters per Second"), 0);
    m_velocity->addItem(QStringLiteral("Feet per Second"), 1);
    m_velocity->setCurrentIndex(0);
    m_area->clear();
    m_volume->clear();
    if (m_app && m_app->units) {
        // GetNextUnit takes no argument, so the position of the walk is kept in the units object;
        // another walk started inside this loop would disturb it.
        for (const CUnitEntry* u = m_app->units->GetFirstUnit(); u; u = m_app->units->GetNextUnit()) {
            // Dimension 2 goes to the area list and 3 to the volume list; units of other
            // dimensions are passed over.
            if (u->dimension == 2)
                m_area->addItem(u->name, u->id);
            else if (u->dimension == 3)
                m_volume->addItem(u->name, u->id);
        }
    }
    // An empty list gets index -1, which tells OnOK that there is nothing to store for it.
    m_area->setCurrentIndex(m_area->count() ? 0 : -1);
    m_volume->setCurrentIndex(m_volume->count() ? 0 : -1);
}

void CPropertyPageUnits::Load()
{
    if (!m_app || !m_app->cfg || !m_app->config || !m_app->units)
        return;
    CUnitsSettings units;
    m_app->config->GetUnits(units);
    // The range test keeps an unusable index away from the list: with three formats, 0 to 2 are
    // taken, and a stored 5 leaves the default, index 2.
    if (units.displayFormat >= 0 && units.displayFormat < m_position->count())
        m_position->setCurrentIndex(units.displayFormat);
    if (units.speedUnits >= 0 && units.speedUnits < m_speed->count())
        m_speed->setCurrentIndex(units.speedUnits);
    SelectByData(m_area, units.areaUnits);
    SelectByData(m_volume, units.volumeUnits);
    SelectByData(m_velocity, units.velocityUnits);
    auto unitName = [this](std::int32_t code) {
        // A code that is not in the unit table gives a null entry and is shown as an empty text.
        const CUnitEntry* u = m_app->units->FindUnit(code);
        return u ? u->name : QString();
    };
    m_horizontal->setText(unitName(m_app->cfg->GetHorizontalUnits()));
    m_vertical->setText(unitName(m_app->cfg->GetVerticalUnits()));
}

void CPropertyPageUnits::OnOK()
{
    if (!m_app || !m_app->config)
        return;
    CUnitsSettings units;
    // Starts from the stored record so that fields this page does not set are written back
    // unchanged.
    m_app->config->GetUnits(units);
    units.displayFormat = m_position->currentIndex();
    units.speedUnits = m_speed->currentIndex();
    // Without a selection currentData is invalid and toInt would give 0, so the stored area unit
    // is kept instead; the volume below follows the same rule.
    if (m_area->currentIndex() >= 0)
        units.areaUnits = m_area->currentData().toInt();
    if (m_volume->currentIndex() >= 0)
        units.volumeUnits = m_volume->currentData().toInt();
    units.velocityUnits = m_velocity->currentData().toInt();
    m_app->config->SetUnits(units);
}

/*
 * Edits how the first vessel and the map around it are drawn, moving values between the widgets
 * and three stores: the global settings, the settings of vessel 0 and the options object. Load
 * fills the widgets and OnOK writes them back, both under the same condition that configuration,
 * options and at least one vessel exist. The ring interval is kept in metres and shown in the
 * horizontal unit of the coordinate system, so it is converted in both directions. Texts are the
 * values of the number fields: the arrows parse the text, change it and write it again, and
 * EnableRules then reads it to grey out what has no effect.
 */
#include "shell/preferences/PropertyPageMovingMap.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <functional>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "acquisition/GlobalOptions.h"
#include "acquisition/Mobile.h"
#include "acquisition/Mobiles.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "shell/preferences/ColorButton.h"
#include "shell/preferences/PageHelpers.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// A text field with up and down arrows beside it; the text is the value.
QWidget* SpinField(QLineEdit* field, const QString& id, QObject* receiver, std::function<void(bool)> step, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(field);
    auto* up = new QToolButton(box);
    up->setObjectName(id + QStringLiteral("Up"));
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(box);
    down->setObjectName(id + QStringLiteral("Down"));
    down->setArrowType(Qt::DownArrow);
    // Each lambda holds its own copy of step, since the parameter is gone by the time of a click.
    // With receiver as the context object, Qt drops the connection when the receiver is destroyed.
    QObject::connect(up, &QToolButton::clicked, receiver, [step]() { step(true); });
    QObject::connect(down, &QToolButton::clicked, receiver, [step]() { step(false); });
    row->addWidget(up);
    row->addWidget(down);
    return box;
}

QLineEdit* Field(const char* id, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(id));
    return e;
}

QCheckBox* Check(const char* id, const QString& text, QWidget* parent)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(id));
    return c;
}

CColorButton* ColorButton(const char* id, QWidget* parent)
{
    auto* b = new CColorButton(parent);
    b->setObjectName(QLatin1String(id));
    return b;
}

} // namespace

CPropertyPageMovingMap::CPropertyPageMovingMap(CSurveyApp* app, QWidget* parent)
    : CPropertyPage(QStringLiteral("Map"), parent), m_app(app)
{
    setObjectName(QStringLiteral("CPropertyPageMovingMap"));
    auto* rings = new QGroupBox(QStringLiteral("Distance Rings"), this);
    auto* rg = new QGridLayout(rings);
    m_rings = Field("1691", rings);
    m_interval = Field("1077", rings);
    m_intervalLabel = new QLabel(QStringLiteral("Ring Interval:"), rings);
    m_unitLabel = new QLabel(QStringLiteral("meter"), rings);
    m_unitLabel->setObjectName(QStringLiteral("1253"));
    m_ringColorLabel = new QLabel(QStringLiteral("Ring Color:"), rings);
    m_ringColor = ColorButton("1178", rings);
    rg->addWidget(new QLabel(QStringLiteral("Ring Count:"), rings), 0, 0);
    // The arrows get the object names "1690Up" and "1690Down", made from the id passed here, while
    // the field keeps its own name 1691.
    rg->addWidget(SpinField(m_rings, QStringLiteral("1690"), this, [this](bool up) { SpinRings(up); }, rings), 0, 1);
    rg->addWidget(m_intervalLabel, 1, 0);
    rg->addWidget(m_interval, 1, 1);
    rg->addWidget(m_unitLabel, 1, 2);
    rg->addWidget(m_ringColorLabel, 2, 0);
    rg->addWidget(m_ringColor, 2, 1);

    auto* course = new QGroupBox(QStringLiteral("Course Line"), this);
    auto* cg = new QGridLayout(course);
    m_lineWidth = Field("1422", course);
    m_lineColorLabel = new QLabel(QStringLiteral("Line Color:"), course);
    m_lineColor = ColorButton("1421", course);
    cg->addWidget(new QLabel(QStringLiteral("Line Width:"), course), 0, 0);
    cg->addWidget(SpinField(m_lineWidth, QStringLiteral("1702"), this, [this](bool up) { SpinLineWidth(up); }, course), 0, 1);
    cg->addWidget(m_lineColorLabel, 1, 0);
    cg->addWidget(m_lineColor, 1, 1);

    auto* misc = new QGroupBox(QStringLiteral("Miscellaneous"), this);
    auto* mg = new QVBoxLayout(misc);
    m_scale = Check("1164", QStringLiteral("Show map scale"), misc);
    m_lowFreq = Check("1689", QStringLiteral("Show low frequency depths"), misc);
    m_north = Check("1193", QStringLiteral("Show north indicator"), misc);
    m_reversed = Check("1165", QStringLiteral("Reverse sign of elevation values"), misc);
    for (QCheckBox* c : {m_scale, m_lowFreq, m_north, m_reversed})
        mg->addWidget(c);

    auto* back = new QGroupBox(QStringLiteral("Map Background"), this);
    auto* bg = new QHBoxLayout(back);
    m_back = ColorButton("1192", back);
    bg->addWidget(m_back);
    bg->addStretch();

    auto* vessel = new QGroupBox(QStringLiteral("Vessel shape, color and offsets"), this);
    auto* vg = new QGridLayout(vessel);
    m_file = Field("1349", vessel);
    // The user can't type here, so the text changes only through Load and SetChosenFile, and a
    // newly chosen name has passed WithXmlExtension.
    m_file->setReadOnly(true);
    m_shapeColor = ColorButton("1194", vessel);
    m_shapeColor->setText(QStringLiteral("Color..."));
    auto* browse = new QPushButton(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Browse..."), vessel);
    browse->setObjectName(QStringLiteral("1097"));
    auto* editor = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("&Editor..."), vessel);
    editor->setObjectName(QStringLiteral("1354"));
    vg->addWidget(new QLabel(QStringLiteral("File:"), vessel), 0, 0);
    vg->addWidget(m_file, 0, 1, 1, 3);
    vg->addWidget(m_shapeColor, 1, 1);
    vg->addWidget(browse, 1, 2);
    vg->addWidget(editor, 1, 3);
    connect(browse, &QPushButton::clicked, this, [this]() {
        const QString path = QFileDialog::getOpenFileName(this, QString(), GetVesselFolder(),
                                                          QStringLiteral("Vessel Design Files (*.xml)"));
        // A cancelled file dialog returns an empty string, and the file shown before then stays.
        if (!path.isEmpty())
            SetChosenFile(path);
    });
    connect(editor, &QPushButton::clicked, this, [this]() { OnEditor(); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(rings, 0, 0);
    grid->addWidget(course, 0, 1);
    grid->addWidget(misc, 1, 0);
    grid->addWidget(back, 1, 1);
    grid->addWidget(vessel, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
}

// Only the test is done in lower case; the returned path keeps its spelling. "Boat.XML" comes back
// unchanged and "boat" becomes "boat.xml".
QString CPropertyPageMovingMap::WithXmlExtension(const QString& path)
{
    return path.toLower().contains(QStringLiteral(".xml")) ? path : path + QStringLiteral(".xml");
}

// Changes only the field; the vessel gets the new file when OnOK copies the text.
void CPropertyPageMovingMap::SetChosenFile(const QString& path)
{
    m_file->setText(WithXmlExtension(path));
}

// Settles the unit label before the first Load. A unit code of zero or less is replaced by 9001,
// so the name lookup gets a positive code. m_unit serves the label only, as the ring interval is
// converted by the coordinate system object itself.
void CPropertyPageMovingMap::OnInitDialog()
{
    m_unit = 9001;
    if (m_app && m_app->cfg) {
        m_unit = m_app->cfg->GetHorizontalUnits();   // rings are drawn on the map plane
        if (m_unit <= 0)
            m_unit = 9001;
        QString name;
        m_app->cfg->GetUnitName(m_unit, name);
        m_unitLabel->setText(name);
    }
    Load();
    EnableRules();
}

// The sheet calls this right after OnInitDialog on the first show and again on each return to the
// tab, so the fields then show the values stored at that moment.
void CPropertyPageMovingMap::OnSetActive()
{
    Load();
    EnableRules();
}

// Copies the stored values into the widgets, or leaves them all as they are when a needed object
// is missing. The vessel count is tested before GetAt(0) is used. The coordinate system is not
// required here: without it the interval is shown in metres.
void CPropertyPageMovingMap::Load()
{
    if (!m_app || !m_app->config || !m_app->mobiles || m_app->mobiles->GetCount() == 0 || !m_app->options)
        return;
    CGlobalSettings globals;
    m_app->config->GetGlobals(globals);
    m_scale->setChecked(globals.mapScale != 0);
    m_lowFreq->setChecked(globals.showLowFreq != 0);
    m_north->setChecked(globals.northArrow != 0);
    m_back->SetColor(globals.backColor);
    const CMobileConfig& v = m_app->mobiles->GetAt(0)->settings;
    m_file->setText(v.shapes);
    m_shapeColor->SetColor(v.colorShape);
    m_ringColor->SetColor(v.colorRings);
    m_lineWidth->setText(QString::asprintf("%ld", static_cast<long>(v.lineWidth)));
    m_lineColor->SetColor(v.colorBearing);
    // With a horizontal unit of 0.3048 m, a stored interval of 30.48 m is shown as "100.00", and
    // OnOK turns 100 back into 30.48.
    const double interval = m_app->cfg ? m_app->cfg->MetresToHorizontalUnits(v.ringInterval) : v.ringInterval;
    m_interval->setText(QString::asprintf("%.2lf", interval));
    m_rings->setText(QString::asprintf("%ld", static_cast<long>(v.drawRings)));
    m_reversed->setChecked(m_app->options->reversed != 0);
}

// Runs after each load and each arrow click. A ring count of 0 disables the interval and ring
// colour with their labels, and a line width of 0 disables the line colour; the count and width
// fields themselves stay enabled so that the user can raise them again.
void CPropertyPageMovingMap::EnableRules()
{
    const bool rings = prefs::TextToDouble(m_rings->text()) > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_intervalLabel, m_ringColorLabel, m_unitLabel, m_ringColor, m_interval})
        w->setEnabled(rings);
    const bool line = prefs::TextToDouble(m_lineWidth->text()) > 0;
    m_lineColorLabel->setEnabled(line);
    m_lineColor->setEnabled(line);
}

void CPropertyPageMovingMap::SpinRings(bool up)
{
    long n = prefs::TextToLong(m_rings->text()) + (up ? 1 : -1);
    // Holds the count at its ends: up from 9 gives 10 and is cut to 9, down from 0 gives -1 and is
    // raised to 0.
    n = std::clamp<long>(n, 0, 9);
    m_rings->setText(QString::number(n));
    EnableRules();
}

void CPropertyPageMovingMap::SpinLineWidth(bool up)
{
    long n = prefs::TextToLong(m_lineWidth->text()) + (up ? 1 : -1);
    // The width has a lower bound only, so down from 0 stays at 0 while up goes on by 1 at each
    // click.
    m_lineWidth->setText(QString::number(std::max<long>(n, 0)));
    EnableRules();
}

// Passes the file text as it stands in the field, which may be a choice not yet stored by OnOK.
// Without a coordinate system object the button does nothing, because that object starts the tool.
void CPropertyPageMovingMap::OnEditor()
{
    if (m_app && m_app->cfg)
        m_app->cfg->RunExternalTool(QStringLiteral("HullShaper.exe"), m_file->text());
}

// Writes the widgets back under the same condition as Load, so a page that could not be filled
// does not overwrite settings with the widgets' initial state.
void CPropertyPageMovingMap::OnOK()
{
    if (m_app && m_app->config && m_app->mobiles && m_app->mobiles->GetCount() > 0 && m_app->options) {
        CGlobalSettings globals;
        // The current globals are read first and only four fields replaced, because SetGlobals
        // takes the whole structure and the fields this page does not show must keep their values.
        m_app->config->GetGlobals(globals);
        globals.mapScale = m_scale->isChecked() ? 1 : 0;
        globals.backColor = m_back->Color();
        globals.northArrow = m_north->isChecked() ? 1 : 0;
        globals.showLowFreq = m_lowFreq->isChecked() ? 1 : 0;
        // This is a reference into the first vessel, so the assignments below change the live
        // vessel settings directly, without a separate set call.
        CMobileConfig& v = m_app->mobiles->GetAt(0)->settings;
        v.shapes = m_file->text();
        v.colorShape = m_shapeColor->Color();
        v.colorRings = m_ringColor->Color();
        v.colorBearing = m_lineColor->Color();
        v.lineWidth = static_cast<std::int32_t>(prefs::TextToLong(m_lineWidth->text()));
        // The sign is dropped before the conversion to metres: an entry of -5 is stored as an
        // interval of 5 units.
        const double interval = std::fabs(prefs::TextToDouble(m_interval->text()));
        v.ringInterval = m_app->cfg ? m_app->cfg->HorizontalUnitsToMetres(interval) : interval;
        // The limits of SpinRings are applied again because the field can also be typed into: 25
        // is stored as 9.
        v.drawRings = static_cast<std::int32_t>(std::clamp<long>(prefs::TextToLong(m_rings->text()), 0, 9));
        m_app->options->reversed = m_reversed->isChecked() ? 1 : 0;
        m_app->config->SetGlobals(globals);
        // The reversed sign belongs to the options object and not to the globals, so it needs this
        // save besides SetGlobals.
        m_app->options->Save();
    }
}

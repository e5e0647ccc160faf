/*
 * Builds the simulator window and carries its values between three places: the controls, the text
 * members kept for the profile, and the simulation that the worker thread reads. Typing a value
 * runs SaveProfile, which reads the controls into the members and writes them out, while a changed
 * text or switch also runs PublishValues, which hands over one complete set of numbers.
 * LoadProfile goes the other way, from profile to members to controls, with m_loading holding back
 * saving and publishing meanwhile. The constructor loads first, then connects the publishing
 * signals, restarts the simulation and publishes once.
 */
#include "Simulator/DialogConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Simulator/SimulatorApp.h"
#include "foundation/HelperText.h"
#include "foundation/ui/EditLatLon.h"
#include "foundation/ui/KeepOnScreen.h"
#include "foundation/ui/WindowHelpers.h"
#include "platform/Profile.h"

using bvplatform::CProfile;

namespace {

// SaveProfile and LoadProfile share this section and must use the same key names, or a stored
// value falls back to its default.
const QString kSection = QStringLiteral("Preferences/Simulator");
// The start position until the profile holds one; see LoadProfile.
constexpr double kDefaultLongitude = 4.111888;
constexpr double kDefaultLatitude = 51.925635;

// wcstod: the leading number of the text, 0 when there is none.
double ToDouble(const QString& text)
{
    // "7 m" gives 7, and "abc" or an empty field gives 0, so a half-typed value still publishes as
    // a number.
    const QByteArray bytes = text.trimmed().toLatin1();
    return std::strtod(bytes.constData(), nullptr);
}

QByteArray DoubleBytes(double v)
{
    // The eight bytes as they lie in memory, so a position comes back from the profile exactly,
    // without rounding through text. LoadProfile accepts no other length.
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

// The window's values: as high as they are, while QScrollArea would offer 24 lines of text; as
// wide as they are with room for the scroll bar, which shows only in a window lower than they.
class CValuesArea : public QScrollArea {
public:
    explicit CValuesArea(QWidget* parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("SimulatorValues"));
        setFrameShape(QFrame::NoFrame);
        // The values take the width of the viewport, so the help text wraps to it.
        setWidgetResizable(true);
        // With no horizontal bar, anything wider than the viewport would be out of reach;
        // minimumSizeHint therefore keeps the full minimum width.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const QSize wanted = widget()->sizeHint();
        // The word-wrapped help text makes the height depend on the width, so it is asked for at
        // the width wanted; -1 leads to the plain size hint below.
        const int height = widget()->hasHeightForWidth() ? widget()->heightForWidth(wanted.width()) : -1;
        return {wanted.width() + verticalScrollBar()->sizeHint().width(), height > 0 ? height : wanted.height()};
    }
    QSize minimumSizeHint() const override
    {
        if (!widget())
            return QScrollArea::minimumSizeHint();
        // The width may not shrink below the values and the bar, but the height may go down to six
        // lines of text, since the rest scrolls.
        return {widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(), 6 * fontMetrics().height()};
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Resize && widget()) {
            // The bar where the values do not fit, and only there: decided before the area lays out
            // its parts, so that the window is right from its first picture (QScrollArea would show
            // or hide the bar a turn of the event loop later).
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            // Measured at the full new width, as if no bar were shown.
            const int needed = widget()->hasHeightForWidth() ? widget()->heightForWidth(size.width())
                                                             : widget()->sizeHint().height();
            // If the values need 600 pixels, a height of 599 shows the bar and a height of 600
            // does not.
            setVerticalScrollBarPolicy(size.height() < needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        }
        return QScrollArea::event(event);
    }
};

} // namespace

// A null app is allowed: the window is built, but nothing is loaded, stored or published.
CDialogConfig::CDialogConfig(CSimulatorApp* app, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_app(app)
{
    // The copy supplies the device id that PublishValues passes on with the values.
    if (m_app)
        config.CopyFrom(m_app->config);
    setObjectName(QStringLiteral("SimulatorWindow"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista Simulator"));
    setModal(false);
    // A drag sends a move for every step: the place is stored once the window has come to rest.
    m_placementSave = new QTimer(this);
    m_placementSave->setSingleShot(true);
    // Starting a running timer begins its interval again: moves at 0, 200 and 400 ms give a single
    // store at 900 ms.
    m_placementSave->setInterval(500);
    connect(m_placementSave, &QTimer::timeout, this, [this]() { StorePlacement(); });
    auto* window = new QVBoxLayout(this);
    // The values, the help text and the link scroll in a window made lower than they are (a screen
    // too low for them below the main window's bars); the buttons stay below them.
    auto* values = new QWidget;
    auto* top = new QVBoxLayout(values);
    top->setContentsMargins(0, 0, 0, 0);

    // Initial position
    auto* posBox = new QGroupBox(QStringLiteral("Initial Position"), this);
    auto* pos = new QGridLayout(posBox);
    m_longitude = new CEditLatLon(posBox);
    m_longitude->setObjectName(QStringLiteral("1000"));
    m_latitude = new CEditLatLon(posBox);
    m_latitude->setObjectName(QStringLiteral("1001"));
    pos->addWidget(new QLabel(QStringLiteral("Longitude:")), 0, 0);
    pos->addWidget(m_longitude, 0, 1, 1, 3);
    pos->addWidget(new QLabel(QStringLiteral("Latitude:")), 1, 0);
    pos->addWidget(m_latitude, 1, 1, 1, 3);
    // The index is the style number given to SetDisplayStyle, so the order of these texts matters;
    // the object names run from 1017 to 1019.
    const char* styles[3] = {"DD.DDDDDDDD", "DD.MM.MMM", "DD.MM.SS.SS"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(styles[i]), posBox);
        r->setObjectName(QString::number(1017 + i));
        // setChecked does not emit clicked, so this only marks the button; the SetFormat(0) calls
        // further down put the style in force.
        r->setChecked(i == 0);
        pos->addWidget(r, 2, 1 + i);
        connect(r, &QRadioButton::clicked, this, [this, i]() { SetDisplayStyle(i); });
    }
    int row = 3;
    // Rows 0 to 2 hold the position and its styles. The spin id 0 asks for a field without arrows.
    AddValue(pos, row++, 1026, QStringLiteral("EHT:"), QStringLiteral("meter"), &m_elevation, 0);
    m_fix = new QComboBox(posBox);
    m_fix->setObjectName(QStringLiteral("1028"));
    // The code is kept as item data because it differs from the index: there is no entry for 3, so
    // index 3 carries code 4.
    const std::pair<const char*, int> fixes[] = {{"No Position Fix", 0}, {"Autonomous Fix", 1},
        {"Differential Fix", 2}, {"Floating RTK Fix", 4}, {"Fixed RTK Fix", 5}};
    for (const auto& f : fixes)
        m_fix->addItem(QString::fromLatin1(f.first), f.second);
    pos->addWidget(new QLabel(QStringLiteral("Fix:")), row, 0);
    pos->addWidget(m_fix, row, 1, 1, 3);
    top->addWidget(posBox);

    auto* moveBox = new QGroupBox(QStringLiteral("Movement"), this);
    auto* move = new QGridLayout(moveBox);
    AddValue(move, 0, 1002, QStringLiteral("Heading:"), QStringLiteral("degrees"), &m_heading, 1004);
    AddValue(move, 1, 1003, QStringLiteral("Speed:"), QStringLiteral("knots"), &m_speed, 1005);
    top->addWidget(moveBox);

    // Makes a box with its switch in row 0 across all four columns, and returns the switch and the
    // grid through the references; the values follow from row 1.
    auto group = [&](const QString& title, int checkId, const QString& checkText, QCheckBox*& check,
                     QGridLayout*& grid) {
        auto* box = new QGroupBox(title, this);
        grid = new QGridLayout(box);
        check = new QCheckBox(checkText, box);
        check->setObjectName(QString::number(checkId));
        grid->addWidget(check, 0, 0, 1, 4);
        // clicked comes only from the user, so setting the switch while loading does not save.
        // ReadControls goes first because EnableGroups looks at the members, not at the check
        // boxes.
        connect(check, &QCheckBox::clicked, this, [this]() {
            ReadControls();
            EnableGroups();
            SaveProfile();
        });
        top->addWidget(box);
    };
    QGridLayout* g = nullptr;
    // These pointers are used again for each group, so a group's list must be filled before the
    // next AddValue calls overwrite them.
    QLabel *l1, *u1, *l2, *u2, *l3, *u3;
    group(QStringLiteral("Echo Sounder"), 1029, QStringLiteral("Simulate echo sounder"), m_checkSounder, g);
    auto* e1 = AddValue(g, 1, 1006, QStringLiteral("Depth Hi:"), QStringLiteral("meter"), &m_depthHi, 1010, &l1, &u1);
    auto* e2 = AddValue(g, 2, 1007, QStringLiteral("Depth Lo:"), QStringLiteral("meter"), &m_depthLo, 1011, &l2, &u2);
    m_sounderControls = {l1, u1, e1, l2, u2, e2, findChild<QWidget*>(QStringLiteral("1010")),
                         findChild<QWidget*>(QStringLiteral("1011"))};
    group(QStringLiteral("Motion Sensor"), 1030, QStringLiteral("Simulate motion sensor"), m_checkMotion, g);
    auto* e3 = AddValue(g, 1, 1020, QStringLiteral("Roll:"), QStringLiteral("degrees"), &m_roll, 1023, &l1, &u1);
    auto* e4 = AddValue(g, 2, 1021, QStringLiteral("Pitch:"), QStringLiteral("degrees"), &m_pitch, 1024, &l2, &u2);
    auto* e5 = AddValue(g, 3, 1022, QStringLiteral("Heave:"), QStringLiteral("meter"), &m_heave, 1025, &l3, &u3);
    m_motionControls = {l1, u1, e3, l2, u2, e4, l3, u3, e5, findChild<QWidget*>(QStringLiteral("1023")),
                        findChild<QWidget*>(QStringLiteral("1024")), findChild<QWidget*>(QStringLiteral("1025"))};
    group(QStringLiteral("Sound Velocity"), 1031, QStringLiteral("Simulate sound velocity"), m_checkVelocity, g);
    auto* e6 = AddValue(g, 1, 1027, QStringLiteral("Sound Velocity:"), QStringLiteral("meters/second"), &m_velocity,
                        1012, &l1, &u1);
    m_velocityControls = {l1, e6, u1, findChild<QWidget*>(QStringLiteral("1012"))};

    auto* help = new QLabel(QStringLiteral("Click the \"Reset\" button to return to the initial position. When interfering "
                                           "with real hardware, the echo sounder, motion sensor or sound velocity "
                                           "simulator can be disabled."), this);
    help->setWordWrap(true);
    top->addWidget(help);
    auto* link = new QLabel(QStringLiteral("<a href=\"https://www.bathovista.example/manual/plugins/simulator\">"
                                           "Click here to read more on this plugin in the online manual.</a>"), this);
    link->setObjectName(QStringLiteral("1032"));
    link->setOpenExternalLinks(true);
    link->setToolTip(QStringLiteral("https://www.bathovista.example/manual/plugins/simulator"));
    top->addWidget(link);
    top->addStretch(1);
    auto* area = new CValuesArea(this);
    // setWidget makes the values descendants of this window. PublishValues finds the number fields
    // by searching those descendants, so it must not run before this.
    area->setWidget(values);
    window->addWidget(area, 1);

    auto* buttons = new QHBoxLayout();
    m_start = new QPushButton(QStringLiteral("&Start"), this);
    m_start->setObjectName(QStringLiteral("1014"));
    m_stopButton = new QPushButton(QStringLiteral("&Stop"), this);
    m_stopButton->setObjectName(QStringLiteral("1015"));
    // Matches the simulation, which Restart leaves stopped at the end of this constructor.
    m_stopButton->setEnabled(false);
    m_reset = new QPushButton(QStringLiteral("&Reset"), this);
    m_reset->setObjectName(QStringLiteral("1016"));
    for (QPushButton* b : {m_start, m_stopButton, m_reset}) {
        // Push buttons in a QDialog are auto-default, so Enter in a value field would otherwise
        // press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    window->addLayout(buttons);
    connect(m_start, &QPushButton::clicked, this, &CDialogConfig::OnStart);
    connect(m_stopButton, &QPushButton::clicked, this, &CDialogConfig::OnStop);
    connect(m_reset, &QPushButton::clicked, this, &CDialogConfig::OnReset);

    m_longitude->SetFormat(0);
    m_latitude->SetFormat(0);
    // The layout's own size, all values shown (adjustSize would stop at two thirds of the screen):
    // the placement below keeps the window's width and height, and keeps it on the screen.
    resize(sizeHint());
    // Must follow the resize, since it takes the current size as the window's own. EnableGroups
    // then applies the switches just loaded.
    LoadProfile();
    EnableGroups();
    // textEdited is emitted for typing only, not when the program sets the text, so showing a
    // position does not write the profile.
    for (CEditLatLon* e : {m_longitude, m_latitude})
        connect(e, &QLineEdit::textEdited, this, [this]() { SaveProfile(); });
    // The worker reads the values from the simulation: every change goes there at once.
    for (const Value& v : m_values)
        connect(v.edit, &QLineEdit::textChanged, this, [this]() { PublishValues(); });
    for (CEditLatLon* e : {m_longitude, m_latitude})
        connect(e, &QLineEdit::textChanged, this, [this]() { PublishValues(); });
    for (QCheckBox* c : {m_checkSounder, m_checkMotion, m_checkVelocity})
        connect(c, &QCheckBox::toggled, this, [this]() { PublishValues(); });
    connect(m_fix, &QComboBox::currentIndexChanged, this, [this]() { PublishValues(); });
    // The simulation belongs to the app and outlives this window, so an earlier window's position
    // and run state are cleared before the first values go in.
    if (m_app)
        m_app->simulation.Restart();
    PublishValues();
}

CDialogConfig::~CDialogConfig()
{
    // A move made just before the end is kept too.
    if (m_placementSave && m_placementSave->isActive()) {
        // The pending timer would die with the window, so its work is done here at once.
        m_placementSave->stop();
        StorePlacement();
    }
    // Without this the worker would go on stepping with the last values after the window has gone.
    if (m_app)
        m_app->simulation.SetRunning(false);
}

void CDialogConfig::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    PlacementChanged();
}

void CDialogConfig::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlacementChanged();
}

void CDialogConfig::PlacementChanged()
{
    // Only a place the window has been seen at: the placement made while it loads is not one.
    if (m_placementSave && isVisible() && !m_loading)
        m_placementSave->start();
}

// Called by the timer and by the destructor. The name must be the one LoadProfile restores from;
// SaveProfile stores the place under it too.
void CDialogConfig::StorePlacement()
{
    if (m_app)
        SaveWindowPlacement(this, QStringLiteral("Simulator"));
}

// Collects a full set of values each time and hands it over in one call, so a step on the worker
// never sees half of a change. It reads the controls directly and leaves the text members alone.
void CDialogConfig::PublishValues()
{
    if (!m_app || m_loading)
        return;
    CSimulationValues v;
    auto number = [this](int id) {
        const QLineEdit* e = findChild<QLineEdit*>(QString::number(id));
        // An empty field, or an id that no field carries, gives 0.
        return e ? ToDouble(e->text()) : 0.0;
    };
    v.heading = number(1002);
    v.speed = number(1003);
    v.depthHi = number(1006);
    v.depthLo = number(1007);
    v.roll = number(1020);
    v.pitch = number(1021);
    v.heave = number(1022);
    v.elevation = number(1026);
    v.velocity = number(1027);
    v.sounder = m_checkSounder->isChecked();
    v.motion = m_checkMotion->isChecked();
    v.soundVelocity = m_checkVelocity->isChecked();
    // With no entry selected the index is -1 and the fix code is sent as 0.
    v.fix = m_fix->currentIndex() >= 0 ? m_fix->currentData().toInt() : 0;
    v.startLatitude = m_latitude->GetLatitude();
    v.startLongitude = m_longitude->GetLongitude();
    v.device = static_cast<DWORD>(config.id);
    m_app->simulation.SetValues(v);
}

// Adds one row: label, field, optional arrows, unit. The member must live as long as the window,
// because its address is kept in m_values.
QLineEdit* CDialogConfig::AddValue(QGridLayout* grid, int row, int id, const QString& label, const QString& unit,
                                   QString* member, int spinId, QLabel** labelOut, QLabel** unitOut)
{
    auto* l = new QLabel(label);
    auto* e = new QLineEdit();
    // PublishValues looks the field up by this number, so it must be unique in the window and
    // agree with the number used there.
    e->setObjectName(QString::number(id));
    auto* u = new QLabel(unit);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    // Without arrows column 2 stays empty, and the unit still stands in column 3.
    if (spinId) {
        auto* spin = new QWidget();
        spin->setObjectName(QString::number(spinId));
        auto* sl = new QVBoxLayout(spin);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->setSpacing(0);
        auto* up = new QToolButton(spin);
        up->setArrowType(Qt::UpArrow);
        up->setObjectName(QStringLiteral("up"));
        auto* down = new QToolButton(spin);
        down->setArrowType(Qt::DownArrow);
        down->setObjectName(QStringLiteral("down"));
        up->setFixedSize(16, 10);
        down->setFixedSize(16, 10);
        sl->addWidget(up);
        sl->addWidget(down);
        // The upper arrow passes -1, and OnSpin turns a negative delta into an increase.
        connect(up, &QToolButton::clicked, this, [this, spinId]() { OnSpin(spinId, -1); });
        connect(down, &QToolButton::clicked, this, [this, spinId]() { OnSpin(spinId, 1); });
        grid->addWidget(spin, row, 2);
    }
    grid->addWidget(u, row, 3);
    // ReadControls and ShowMembers work through this list, so a field added here is copied both
    // ways without further code.
    m_values.append({e, member});
    connect(e, &QLineEdit::textEdited, this, [this]() { SaveProfile(); });
    if (labelOut)
        *labelOut = l;
    if (unitOut)
        *unitOut = u;
    return e;
}

// Takes the texts exactly as typed, with no check or reformatting. It must run before anything
// that uses the members, such as EnableGroups or the profile writes.
void CDialogConfig::ReadControls()
{
    for (const Value& v : m_values)
        *v.text = v.edit->text();
    m_enableSounder = m_checkSounder->isChecked() ? 1 : 0;
    m_enableMotion = m_checkMotion->isChecked() ? 1 : 0;
    m_enableVelocity = m_checkVelocity->isChecked() ? 1 : 0;
}

// Overwrites every field and switch, so the members must be current. It does not save, since
// setText and setChecked emit neither textEdited nor clicked.
void CDialogConfig::ShowMembers()
{
    for (const Value& v : m_values)
        v.edit->setText(*v.text);
    m_checkSounder->setChecked(m_enableSounder != 0);
    m_checkMotion->setChecked(m_enableMotion != 0);
    m_checkVelocity->setChecked(m_enableVelocity != 0);
}

// Follows the m_enable members, so ReadControls or LoadProfile must have brought them up to date.
void CDialogConfig::EnableGroups()
{
    for (QWidget* w : m_sounderControls)
        if (w) w->setEnabled(m_enableSounder != 0);
    for (QWidget* w : m_motionControls)
        if (w) w->setEnabled(m_enableMotion != 0);
    for (QWidget* w : m_velocityControls)
        if (w) w->setEnabled(m_enableVelocity != 0);
}

void CDialogConfig::SetDisplayStyle(int style)
{
    // The position is taken as numbers before the format changes and set again afterwards, so both
    // fields show the same place in the new style.
    const double lon = m_longitude->GetLongitude();
    const double lat = m_latitude->GetLatitude();
    m_longitude->SetFormat(style);
    m_latitude->SetFormat(style);
    m_longitude->SetLongitude(lon);
    m_latitude->SetLatitude(lat);
}

void CDialogConfig::OnSpin(int spinId, int delta)
{
    // ShowMembers below writes all the fields back, so the members must first hold what the window
    // shows.
    ReadControls();
    // limit 2 wraps the value around the circle, 1 stops it at zero, and 0 leaves it free to go
    // negative. The format fixes the decimals shown after a step.
    struct Rule { int id; QString* value; double step; int limit; const char* format; };
    const Rule rules[] = {
        {1004, &m_heading, 1.0, 2, "%3.1lf"}, {1005, &m_speed, 0.5, 1, "%3.1lf"},
        {1010, &m_depthHi, 0.05, 1, "%3.2lf"}, {1011, &m_depthLo, 0.05, 1, "%3.2lf"},
        {1023, &m_roll, 0.5, 0, "%3.1lf"}, {1024, &m_pitch, 0.5, 0, "%3.1lf"},
        {1025, &m_heave, 0.05, 0, "%3.2lf"}, {1012, &m_velocity, 0.5, 0, "%3.2lf"},
    };
    for (const Rule& r : rules) {
        if (r.id != spinId)
            continue;
        double v = ToDouble(*r.value);
        // With a step of 0.5, delta -1 takes a speed of 3.0 to 3.5 and delta 1 takes it to 2.5.
        v += delta < 0 ? r.step : -r.step;
        // A heading of 359.5 stepped up becomes 360.5 and then 0.5; 0.0 stepped down becomes -1.0
        // and then 359.0.
        if (r.limit == 2) {
            if (v < 0.0)
                v += 360.0;
            else if (v >= 360.0)
                v -= 360.0;
        } else if (r.limit == 1 && v < 0.0) {
            // A depth of 0.02 stepped down by 0.05 would be -0.03 and becomes 0.
            v = 0.0;
        }
        *r.value = QString::asprintf(r.format, v);
    }
    ShowMembers();
    // Needed here because the texts set by ShowMembers do not emit textEdited.
    SaveProfile();
}

void CDialogConfig::OnStart()
{
    if (!m_app)
        return;
    // Published before the run switch goes on, so that the worker's first step uses the values
    // shown.
    PublishValues();
    m_app->simulation.SetRunning(true);
    m_start->setEnabled(false);
    m_stopButton->setEnabled(true);
}

void CDialogConfig::OnStop()
{
    if (!m_app || !m_app->simulation.IsRunning())
        return;
    // The position is kept, so Start goes on from where the vessel stopped; only Reset takes it
    // back.
    m_app->simulation.SetRunning(false);
    m_start->setEnabled(true);
    m_stopButton->setEnabled(false);
}

void CDialogConfig::OnReset()
{
    // Leaves the run switch and the buttons alone: a running simulation carries on from the start
    // position.
    if (m_app)
        m_app->simulation.Reset();
}

void CDialogConfig::OnTimer()
{
    if (!m_app)
        return;
    PublishValues();
    // Step does not look at the run switch, so this moves the vessel even when stopped, and adds a
    // step to the worker's own when running.
    m_app->simulation.Step(m_app->hostWindow.load(), GetTimeSeconds());
}

void CDialogConfig::SaveProfile()
{
    // While loading, the controls hold a mixture of old and new values that must not overwrite the
    // profile.
    if (!m_app || m_loading)
        return;
    ReadControls();
    const double lon = m_longitude->GetLongitude();
    const double lat = m_latitude->GetLatitude();
    CProfile::WriteString(kSection, QStringLiteral("Heading"), m_heading);
    CProfile::WriteString(kSection, QStringLiteral("Speed"), m_speed);
    CProfile::WriteString(kSection, QStringLiteral("DepthL"), m_depthLo);
    CProfile::WriteString(kSection, QStringLiteral("DepthH"), m_depthHi);
    CProfile::WriteString(kSection, QStringLiteral("Roll"), m_roll);
    CProfile::WriteString(kSection, QStringLiteral("Pitch"), m_pitch);
    CProfile::WriteString(kSection, QStringLiteral("Heave"), m_heave);
    CProfile::WriteString(kSection, QStringLiteral("Elevation"), m_elevation);
    CProfile::WriteString(kSection, QStringLiteral("Velocity"), m_velocity);
    CProfile::WriteInt(kSection, QStringLiteral("EnableSounder"), m_enableSounder);
    CProfile::WriteInt(kSection, QStringLiteral("EnableMotion"), m_enableMotion);
    CProfile::WriteInt(kSection, QStringLiteral("EnableVelocity"), m_enableVelocity);
    CProfile::WriteBinary(kSection, QStringLiteral("Lon"), DoubleBytes(lon));
    CProfile::WriteBinary(kSection, QStringLiteral("Lat"), DoubleBytes(lat));
    SaveWindowPlacement(this, QStringLiteral("Simulator"));
    const int fix = m_fix->currentIndex() >= 0 ? m_fix->currentData().toInt() : 0;
    // Code 0 is not written, so the profile keeps the last fix above 0 and the next window starts
    // with that.
    if (fix > 0)
        CProfile::WriteInt(kSection, QStringLiteral("Fix"), fix);
}

void CDialogConfig::LoadProfile()
{
    if (!m_app)
        return;
    // Holds back SaveProfile, PublishValues and the placement timer until every control is filled;
    // it must be cleared again at the end.
    m_loading = true;
    // The values stay texts, so they come back with the decimals the user typed; the defaults
    // apply to keys not yet stored.
    m_heading = CProfile::GetString(kSection, QStringLiteral("Heading"), QStringLiteral("0.0"));
    m_speed = CProfile::GetString(kSection, QStringLiteral("Speed"), QStringLiteral("0.0"));
    m_depthHi = CProfile::GetString(kSection, QStringLiteral("DepthH"), QStringLiteral("0.00"));
    m_depthLo = CProfile::GetString(kSection, QStringLiteral("DepthL"), QStringLiteral("0.00"));
    m_roll = CProfile::GetString(kSection, QStringLiteral("Roll"), QStringLiteral("0.0"));
    m_pitch = CProfile::GetString(kSection, QStringLiteral("Pitch"), QStringLiteral("0.0"));
    m_heave = CProfile::GetString(kSection, QStringLiteral("Heave"), QStringLiteral("0.00"));
    m_elevation = CProfile::GetString(kSection, QStringLiteral("Elevation"), QStringLiteral("0.00"));
    m_velocity = CProfile::GetString(kSection, QStringLiteral("Velocity"), QStringLiteral("1500.00"));
    m_enableSounder = CProfile::GetInt(kSection, QStringLiteral("EnableSounder"), 1);
    m_enableMotion = CProfile::GetInt(kSection, QStringLiteral("EnableMotion"), 1);
    m_enableVelocity = CProfile::GetInt(kSection, QStringLiteral("EnableVelocity"), 1);
    // Taken before the restore changes the size.
    const QSize own = size();
    m_placementRestored = RestoreWindowPlacement(this, QStringLiteral("Simulator"), true);
    if (m_placementRestored && !isMaximized()) {
        // At its own width, and as high as it was when that was lower than its own height (its first
        // place below the main window's bars, or the user, made it lower), never below its minimum.
        const int minimum = std::max(minimumHeight(), minimumSizeHint().height());
        // With an own height of 700 and a minimum of 200, a restored 500 stays 500, 900 becomes
        // 700 and 100 becomes 200.
        const int height = std::max(std::min(this->height(), own.height()), minimum);
        setGeometry(KeepOnScreen(QRect(geometry().topLeft(), QSize(own.width(), height))));
    }
    ShowMembers();
    // The defaults stay unless the profile gives exactly eight bytes, so a missing or damaged
    // entry cannot leave half a number. Each coordinate is decided on its own.
    double lon = kDefaultLongitude, lat = kDefaultLatitude;
    QByteArray b;
    if (CProfile::GetBinary(kSection, QStringLiteral("Lon"), b) && b.size() == 8)
        std::memcpy(&lon, b.constData(), 8);
    if (CProfile::GetBinary(kSection, QStringLiteral("Lat"), b) && b.size() == 8)
        std::memcpy(&lat, b.constData(), 8);
    m_longitude->SetLongitude(lon);
    m_latitude->SetLatitude(lat);
    const int fix = CProfile::GetInt(kSection, QStringLiteral("Fix"), 5);
    // An unknown code is not found, which gives -1 and leaves the box without a selection.
    m_fix->setCurrentIndex(m_fix->findData(fix));
    m_loading = false;
}

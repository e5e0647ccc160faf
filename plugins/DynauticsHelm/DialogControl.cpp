/*
 * Turns clicks, slider and dial moves and heading entries into command records on the queue, and
 * shows the state reported back by the worker. User values are kept in own, which feedback leaves
 * alone; feedback moves the controls and sets the texts instead. Slider and dial moves pass
 * through single-shot timers, while buttons, SET and the spin send at once. Mode reports decide
 * which thrust and heading controls are usable, and records arrive as posted window messages that
 * event() takes ownership of.
 */
#include "DynauticsHelm/DialogControl.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "DynauticsHelm/KnobControlST.h"
#include "foundation/ui/WindowHelpers.h"
#include "platform/Profile.h"
#include "platform/WindowMessage.h"

namespace {

const QString kHelmSection = QStringLiteral("DynauticsHelm");

const QColor kGreen(0, 200, 0);
const QColor kYellow(200, 200, 0);
const QColor kRed(200, 0, 0);

QPushButton* FlatButton(const QString& text, const QString& id, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(id);
    button->setFlat(true);
    // Most styles paint no background for a flat button, so without this the palette colour chosen
    // by SetFace would not show.
    button->setAutoFillBackground(true);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QString ModeName(std::uint32_t mode)
{
    switch (mode) {
    case 0: return QStringLiteral("E-STOP");
    case 1: return QStringLiteral("MANUAL");
    case 2: return QStringLiteral("STEER XY");
    case 3: return QStringLiteral("TRACK");
    case 9: return QStringLiteral("HEADING");
    // Modes 4 to 8 share this name. OnFeedback calls the function only for modes up to 9, so
    // larger values do not end up here.
    default: return QStringLiteral("POS HOLD");
    }
}

} // namespace

CDialogControl::CDialogControl(CControlQueue& queue, QWidget* parent) : QDialog(parent), m_queue(queue)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(kControlPanelCaption);

    thrustTimeout = bvplatform::CProfile::GetInt(kHelmSection, QStringLiteral("SliderTimeoutThrust"), 250);
    headingTimeout = bvplatform::CProfile::GetInt(kHelmSection, QStringLiteral("SliderTimeoutHeading"), 250);
    // Writing the values straight back puts both keys into the profile even when they were absent
    // and the default of 250 ms was used.
    bvplatform::CProfile::WriteInt(kHelmSection, QStringLiteral("SliderTimeoutThrust"), thrustTimeout);
    bvplatform::CProfile::WriteInt(kHelmSection, QStringLiteral("SliderTimeoutHeading"), headingTimeout);

    auto* modeGroup = new QGroupBox(QStringLiteral("Change Mode"), this);
    modeEdit = new QLineEdit(modeGroup);
    modeEdit->setObjectName(QStringLiteral("1027"));
    modeEdit->setReadOnly(true);
    modeEdit->setAlignment(Qt::AlignCenter);
    headingButton = FlatButton(QStringLiteral("HEADING"), QStringLiteral("1001"), modeGroup);
    trackButton = FlatButton(QStringLiteral("TRACK"), QStringLiteral("1002"), modeGroup);
    posHoldButton = FlatButton(QStringLiteral("POS HOLD"), QStringLiteral("1003"), modeGroup);
    // Stays disabled until a capabilities report has bit 0 set; mode reports only change its
    // colour.
    posHoldButton->setEnabled(false);
    estopButton = FlatButton(QStringLiteral("E-STOP"), QStringLiteral("1004"), modeGroup);
    estopButton->setMinimumHeight(2 * headingButton->sizeHint().height());
    auto* modeLayout = new QVBoxLayout(modeGroup);
    modeLayout->addWidget(modeEdit);
    modeLayout->addWidget(headingButton);
    modeLayout->addWidget(trackButton);
    modeLayout->addWidget(posHoldButton);
    modeLayout->addWidget(estopButton);
    modeLayout->addStretch();

    auto* thrustGroup = new QGroupBox(QStringLiteral("Thrust"), this);
    thrustSlider = new QSlider(Qt::Vertical, thrustGroup);
    thrustSlider->setObjectName(QStringLiteral("1026"));
    // The slider holds the negated thrust: position -60 stands for thrust 60, and position 100 for
    // thrust -100.
    thrustSlider->setRange(-100, 100);
    // -100 at the top; Up and Page Up move the handle up (towards -100, more thrust).
    thrustSlider->setInvertedAppearance(true);
    thrustSlider->setInvertedControls(true);
    thrustSlider->setValue(0);
    thrustSlider->setTickPosition(QSlider::TicksBothSides);
    thrustSlider->setTickInterval(25);
    thrustSlider->setMinimumHeight(150);
    thrustEdit = new QLineEdit(m_thrustText, thrustGroup);
    thrustEdit->setObjectName(QStringLiteral("1008"));
    thrustEdit->setReadOnly(true);
    thrustEdit->setAlignment(Qt::AlignCenter);
    thrustEdit->setMaximumWidth(60);
    auto* thrustLayout = new QVBoxLayout(thrustGroup);
    thrustLayout->addWidget(thrustSlider, 1, Qt::AlignHCenter);
    thrustLayout->addWidget(thrustEdit, 0, Qt::AlignHCenter);

    auto* headingGroup = new QGroupBox(QStringLiteral("Heading"), this);
    dial = new CKnobControlST(headingGroup);
    dial->setObjectName(QStringLiteral("1019"));
    dial->setMinimumSize(150, 150);
    headingEdit = new QLineEdit(m_headingText, headingGroup);
    headingEdit->setObjectName(QStringLiteral("1011"));
    headingEdit->setAlignment(Qt::AlignCenter);
    headingEdit->setMaximumWidth(60);
    // Lets eventFilter see Up and Down before the line edit does, so the keys step the heading.
    headingEdit->installEventFilter(this);
    spin = new QWidget(headingGroup);
    spin->setObjectName(QStringLiteral("1023"));
    spinUp = new QToolButton(spin);
    spinUp->setArrowType(Qt::UpArrow);
    spinDown = new QToolButton(spin);
    spinDown->setArrowType(Qt::DownArrow);
    auto* spinLayout = new QVBoxLayout(spin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    spinLayout->addWidget(spinUp);
    spinLayout->addWidget(spinDown);
    setButton = FlatButton(QStringLiteral("SET"), QStringLiteral("1024"), headingGroup);
    auto* entry = new QHBoxLayout;
    entry->addStretch();
    entry->addWidget(headingEdit);
    entry->addWidget(spin);
    entry->addWidget(setButton);
    entry->addStretch();
    auto* headingLayout = new QVBoxLayout(headingGroup);
    headingLayout->addWidget(dial, 1);
    headingLayout->addLayout(entry);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(modeGroup);
    layout->addWidget(thrustGroup);
    layout->addWidget(headingGroup, 1);

    // The dial: 0 to 359, long ticks every 90, short ones every 15.
    dial->setRange(0, 359);
    dial->SetTickIntervals(90, 15);
    dial->setToolTip(QStringLiteral("Select Heading"));
    dial->SetFaceColor(palette().color(QPalette::Button));

    // Starting a running QTimer begins its interval again. With a time-out of 250 ms, moves at 0,
    // 100 and 200 ms lead to a single time-out at 450 ms.
    thrustTimer.setSingleShot(true);
    headingTimer.setSingleShot(true);
    connect(&thrustTimer, &QTimer::timeout, this, &CDialogControl::OnThrustTimer);
    connect(&headingTimer, &QTimer::timeout, this, &CDialogControl::OnHeadingTimer);
    // Every move of the slider or the dial by the user restarts its timer; one command follows
    // when the control has been left still for the time-out.
    connect(thrustSlider, &QSlider::actionTriggered, this, [this] { thrustTimer.start(thrustTimeout); });
    connect(thrustSlider, &QSlider::sliderReleased, this, [this] { thrustTimer.start(thrustTimeout); });
    connect(dial, &CKnobControlST::notified, this, [this] { headingTimer.start(headingTimeout); });

    // HEADING and TRACK are the modes in which OnFeedback enables the thrust slider, so the thrust
    // last set by the user is queued after the mode. The other two buttons queue a mode alone.
    connect(headingButton, &QPushButton::clicked, this, [this] {
        SendModeCommand(9);
        SendThrustCommand();
    });
    connect(trackButton, &QPushButton::clicked, this, [this] {
        SendModeCommand(3);
        SendThrustCommand();
    });
    connect(posHoldButton, &QPushButton::clicked, this, [this] { SendModeCommand(5); });
    connect(estopButton, &QPushButton::clicked, this, [this] { SendModeCommand(0); });
    connect(setButton, &QPushButton::clicked, this, &CDialogControl::OnSet);
    // The sign is that of a spin control's delta: up passes -1, which OnSpinDelta turns into one
    // degree more.
    connect(spinUp, &QToolButton::clicked, this, [this] { OnSpinDelta(-1); });
    connect(spinDown, &QToolButton::clicked, this, [this] { OnSpinDelta(1); });

    // Inert until the first mode report.
    thrustSlider->setEnabled(false);
    SetHeadingControls(false);

    adjustSize();
    RestoreWindowPlacement(this, kHelmSection, false);
}

// The pending messages must be delivered in this body, while event() still dispatches to this
// class. Left to the QObject destructor they would be discarded, and the heap records, known only
// through lParam, would leak.
CDialogControl::~CDialogControl()
{
    // Feedback still on its way is taken now, so each record posted to the panel is freed by it.
    QCoreApplication::sendPostedEvents(this, CWindowMessage::EventType());
    SaveWindowPlacement(this, kHelmSection);
}

void CDialogControl::SendModeCommand(std::uint32_t mode)
{
    m_queue.Queue(CONTROL_MODE, [mode](CControlRecord& r) { r.mode = mode; });
}

void CDialogControl::SendThrustCommand()
{
    // The lambda captures a copy of the value, so it depends neither on the panel nor on later
    // changes of own.
    const float thrust = own.thrust;
    m_queue.Queue(CONTROL_THRUST, [thrust](CControlRecord& r) { r.thrust = thrust; });
}

void CDialogControl::SendHeadingCommand()
{
    const double heading = own.heading;
    m_queue.Queue(CONTROL_HEADING, [heading](CControlRecord& r) { r.heading = heading; });
}

// Sends only a thrust that differs from the last one the user set. Slider position -60 gives 60:
// with own.thrust at 40 it is stored and sent, with own.thrust already at 60 nothing is queued.
void CDialogControl::OnThrustTimer()
{
    thrustTimer.stop();
    const int p = thrustSlider->value();
    if (static_cast<float>(-p) != own.thrust) {
        own.thrust = static_cast<float>(-p);
        SendThrustCommand();
    }
}

void CDialogControl::OnHeadingTimer()
{
    headingTimer.stop();
    const int p = dial->value();
    // The dial knows whole degrees only. If SET stored 90.5, a dial resting at 90 counts as a
    // change and 90 is sent.
    if (static_cast<double>(p) != own.heading) {
        own.heading = p;
        SendHeadingCommand();
    }
}

double CDialogControl::HeadingTextValue() const
{
    return QLocale::c().toDouble(headingEdit->text().trimmed());
}

void CDialogControl::OnSet()
{
    own.heading = HeadingTextValue();
    // The dial takes the whole degrees, while the command keeps the fraction: 123.7 puts the dial
    // at 123 and sends 123.7.
    dial->setValue(static_cast<int>(own.heading));
    // SET stays off until heading feedback arrives or a mode report enables the heading controls
    // again.
    setButton->setEnabled(false);
    SendHeadingCommand();
}

// Steps from the text in the field, not from own.heading or the dial. The field is not rewritten
// here; its text follows when OnFeedback receives the heading.
void CDialogControl::OnSpinDelta(int delta)
{
    double heading = HeadingTextValue();
    heading += delta < 0 ? 1.0 : -1.0;
    // Wraps by one turn, which is enough for a field value from 0 up to 360: 359 plus 1 becomes 0,
    // and 0 minus 1 becomes 359.
    if (heading < 0.0)
        heading += 360.0;
    else if (heading >= 360.0)
        heading -= 360.0;
    own.heading = heading;
    dial->setValue(static_cast<int>(heading));
    SendHeadingCommand();
}

// An invalid colour means inactive and selects the panel's normal button face. The activeFace
// property keeps the colour as passed, so it is invalid for an inactive button.
void CDialogControl::SetFace(QPushButton* button, const QColor& color)
{
    QPalette p = button->palette();
    // The fallback comes from the panel's palette because the button's own palette may still hold
    // the colour of an earlier call.
    p.setColor(QPalette::Button, color.isValid() ? color : palette().color(QPalette::Button));
    button->setPalette(p);
    button->setProperty("activeFace", color);
}

// Gives an invalid colour for a null button, for one SetFace has not touched yet and for an
// inactive one.
QColor CDialogControl::ButtonFace(QPushButton* button) const
{
    return button ? button->property("activeFace").value<QColor>() : QColor();
}

// The field becomes read-only instead of disabled, so its text can still be selected. The arrow
// keys follow the spin's enabled state, which eventFilter checks.
void CDialogControl::SetHeadingControls(bool enabled)
{
    dial->setEnabled(enabled);
    spin->setEnabled(enabled);
    setButton->setEnabled(enabled);
    headingEdit->setReadOnly(!enabled);
}

// Copies the stored texts into the fields, so a caller has to update modeText, m_thrustText or
// m_headingText first.
void CDialogControl::RefreshFields()
{
    modeEdit->setText(modeText);
    thrustEdit->setText(m_thrustText);
    headingEdit->setText(m_headingText);
}

// Each flag is tested on its own, so one record may carry several reports. The connection part
// precedes the mode part, so a mode from 0 to 9 in the same record determines the final mode text.
void CDialogControl::OnFeedback(const CControlRecord& record)
{
    if (record.flags & CONTROL_CONNECTION) {
        // lastModeText is left as it is on a disconnection, which lets a reconnection show the
        // previous mode again until the next report.
        modeText = record.enable ? lastModeText : QStringLiteral("[DISCONNECTED]");
        RefreshFields();
    }
    if (record.flags & CONTROL_CAPABILITIES)
        posHoldButton->setEnabled((record.capabilities & 1u) != 0);
    if (record.flags & CONTROL_MODE) {
        // Green marks a mode controlled by this program, yellow one controlled by someone else. In
        // the latter case thrust and heading are locked, but the mode buttons are not disabled.
        const bool ours = record.controller == kControllerProgram;
        const QColor active = ours ? kGreen : kYellow;
        const std::uint32_t mode = record.mode;
        SetFace(headingButton, mode == 9 ? active : QColor());
        SetFace(trackButton, mode == 3 ? active : QColor());
        SetFace(posHoldButton, mode >= 4 && mode <= 8 ? active : QColor());
        // E-STOP is red whoever has control. Modes 1 and 2 light no button and appear only in the
        // mode text.
        SetFace(estopButton, mode == 0 ? kRed : QColor());
        if (ours) {
            // Under this program's control mode 3 allows thrust only, modes 4 to 8 heading only,
            // and mode 9 both.
            thrustSlider->setEnabled(mode == 3 || mode == 9);
            SetHeadingControls(mode >= 4 && mode <= 9);
        } else {
            thrustSlider->setEnabled(false);
            SetHeadingControls(false);
        }
        // A mode above 9 has no name here and leaves the text unchanged.
        if (mode <= 9)
            modeText = ModeName(mode);
        lastModeText = modeText;
        // The program offers the joystick again after every mode report.
        m_queue.Queue(CONTROL_JOYSTICK, [](CControlRecord& r) { r.enable = 1; });
        RefreshFields();
    }
    if (record.flags & CONTROL_THRUST) {
        m_thrustText = QString::asprintf("%.1f", static_cast<double>(record.thrust));
        // setValue does not emit actionTriggered, so a reported thrust does not start the timer
        // and is not sent back as a command. The position drops the fraction: thrust 45.7 gives
        // -45.
        thrustSlider->setValue(static_cast<int>(-record.thrust));
        RefreshFields();
    }
    if (record.flags & CONTROL_HEADING) {
        m_headingText = QString::asprintf("%.0lf", record.heading);
        // Ends the wait that OnSet began when it switched the button off.
        setButton->setEnabled(true);
        dial->setValue(static_cast<int>(record.heading));
        dial->update();
        RefreshFields();
    }
}

bool CDialogControl::event(QEvent* e)
{
    if (e->type() == CWindowMessage::EventType()) {
        const auto* m = static_cast<CWindowMessage*>(e);
        if (m->message == WM_USER && m->wParam == kControlFeedbackCode && m->lParam) {
            // Takes over the heap record whose address travelled in lParam, so it is freed even if
            // OnFeedback throws.
            std::unique_ptr<CControlRecord> record(reinterpret_cast<CControlRecord*>(m->lParam));
            OnFeedback(*record);
        }
        // Every window message ends here, including those with another code or an empty lParam;
        // QDialog does not see them.
        return true;
    }
    return QDialog::event(e);
}

bool CDialogControl::eventFilter(QObject* watched, QEvent* e)
{
    // The spin takes the arrow keys of its buddy field.
    if (watched == headingEdit && e->type() == QEvent::KeyPress && spin->isEnabled()) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            OnSpinDelta(key == Qt::Key_Up ? -1 : 1);
            // Returning true keeps the key from the line edit; other keys reach it as usual.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void CDialogControl::closeEvent(QCloseEvent* e)
{
    // The panel lives as long as the plug-in runs: closing it minimises it.
    e->ignore();
    showMinimized();
}

// QDialog calls this for Escape and would hide the panel; minimising keeps it within the user's
// reach.
void CDialogControl::reject()
{
    showMinimized();
}

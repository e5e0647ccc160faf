/*
 * Draws a round dial and turns mouse, wheel and key input into a value between the slider's
 * minimum and maximum. Mouse points go through ValueAt, which looks only at their angle around the
 * centre, and then, like the keys, to UserSetValue, which sets, repaints and emits notified(); the
 * wheel is left to the base class and compared afterwards. A plain setValue() from outside emits
 * valueChanged() but not notified(), so a listener can tell user input from program updates.
 */
#include "DynauticsHelm/KnobControlST.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kKnobPi = 3.14159265358979323846;

} // namespace

CKnobControlST::CKnobControlST(QWidget* parent) : QAbstractSlider(parent), m_face(palette().color(QPalette::Button))
{
    // With 0 to 359 a value can serve directly as degrees, which the arrow's rotation in
    // paintEvent relies on.
    setRange(0, 359);
    setPageStep(m_smallTicks);
    setSingleStep(1);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the background, so paintEvent must cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

void CKnobControlST::SetTickIntervals(int large, int small)
{
    m_largeTicks = large;
    m_smallTicks = small;
    setPageStep(small);
    update();
}

void CKnobControlST::SetFaceColor(const QColor& color)
{
    m_face = color;
    update();
}

// The square sits at the top left and is not centred: a 200 by 100 control gives a dial from (10,
// 10) to (90, 90) with its centre at (50, 50).
QRectF CKnobControlST::DialRect() const
{
    const double d = std::min(width(), height());
    return QRectF(0.1 * d, 0.1 * d, 0.8 * d, 0.8 * d);
}

QPointF CKnobControlST::Centre() const
{
    return DialRect().center();
}

// One common step keeps the differences between the channels: (30, 200, 200) lowered by 55 becomes
// (0, 170, 170).
QColor CKnobControlST::Darken(const QColor& color, int amount)
{
    // The same amount off every channel, limited so that none drops below zero.
    const int step = std::min({amount, color.red(), color.green(), color.blue()});
    return QColor(color.red() - step, color.green() - step, color.blue() - step);
}

// atan covers only -90 to 90 degrees, so each half of the dial has its own offset. A point level
// with the centre on the right gives 0 + 90 = 90 degrees, and 359 * 90 / 360 = 89.75 is cut to 89.
int CKnobControlST::ValueAt(const QPointF& point) const
{
    const QPointF c = Centre();
    double a = 0.0;
    if (point.x() > c.x())
        a = std::atan((point.y() - c.y()) / (point.x() - c.x())) * 180.0 / kKnobPi + 90.0;
    else
        a = std::atan((c.y() - point.y()) / (c.x() - point.x())) * 180.0 / kKnobPi + 270.0;
    const int value = static_cast<int>((maximum() - minimum()) * a / 360.0);
    return std::clamp(value, minimum(), maximum());
}

bool CKnobControlST::InsideDial(const QPointF& point) const
{
    return DialRect().contains(point);
}

// The comparison comes after clamping, so dragging on at a limit or within the same degree stays
// silent.
void CKnobControlST::UserSetValue(int value)
{
    value = std::clamp(value, minimum(), maximum());
    if (value == this->value())
        return;
    setValue(value);
    update();
    emit notified();
}

void CKnobControlST::paintEvent(QPaintEvent*)
{
    QImage frame(size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(m_face);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF dial = DialRect();
    const QPointF c = dial.center();
    const double radius = dial.width() / 2.0;

    QLinearGradient gradient(dial.topLeft(), dial.bottomLeft());
    gradient.setColorAt(0.0, Darken(m_face, 55));
    gradient.setColorAt(1.0, Darken(m_face, 110));
    p.setBrush(gradient);
    p.setPen(QPen(m_face, 1.0));
    p.drawEllipse(dial);

    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Darken(m_face, 40), 1.0, Qt::DashLine));
        p.drawEllipse(dial.adjusted(-3, -3, 3, 3));
    }

    // Ticks just outside the rim: short ones every small interval, long ones every large one.
    const int span = maximum() - minimum();
    // Qt's y axis points down and angle 0 points right, hence the 270 that puts the minimum at the
    // top. For v = 90 the integer division 32400 / 359 gives 90, so the tick points right.
    auto tick = [&](int v, double length) {
        const double angle = ((v * 360) / std::max(span, 1) + 270) * kKnobPi / 180.0;
        const QPointF dir(std::cos(angle), std::sin(angle));
        p.drawLine(c + dir * (radius + 1.0), c + dir * (radius + 1.0 + length));
    };
    p.setPen(QPen(Qt::black, 1.0));
    // The test also keeps an interval of 0 from looping forever.
    if (m_smallTicks > 0)
        for (int v = minimum(); v <= maximum(); v += m_smallTicks)
            tick(v, 3.0);
    if (m_largeTicks > 0)
        for (int v = minimum(); v <= maximum(); v += m_largeTicks)
            tick(v, 5.0);

    // The arrowhead, drawn pointing up and turned clockwise by the value in degrees.
    const double s = dial.height();
    QPainterPath arrow;
    arrow.moveTo(c.x(), dial.top() + 0.2 * s);
    arrow.lineTo(c.x() + 0.15 * s, dial.top() + 0.7 * s);
    arrow.lineTo(c.x(), c.y());
    arrow.lineTo(c.x() - 0.15 * s, dial.top() + 0.7 * s);
    arrow.closeSubpath();
    // Moving the origin to the centre and back makes the rotation pivot there instead of at the
    // image's corner.
    p.translate(c);
    p.rotate(value());
    p.translate(-c);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 255));
    p.drawPath(arrow);
    p.end();

    QPainter window(this);
    window.drawImage(0, 0, frame);
}

// A press only starts the drag; the value follows with the first move or the release.
void CKnobControlST::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && InsideDial(e->position())) {
        m_dragging = true;
        setFocus(Qt::MouseFocusReason);
    }
}

void CKnobControlST::mouseMoveEvent(QMouseEvent* e)
{
    if (m_dragging)
        UserSetValue(ValueAt(e->position()));
}

// Releasing outside the dial ends the drag and keeps the last value it reached.
void CKnobControlST::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    if (InsideDial(e->position()))
        UserSetValue(ValueAt(e->position()));
}

void CKnobControlST::wheelEvent(QWheelEvent* e)
{
    const int before = value();
    QAbstractSlider::wheelEvent(e);
    update();
    if (value() != before)
        emit notified();
}

void CKnobControlST::keyPressEvent(QKeyEvent* e)
{
    int target = value();
    switch (e->key()) {
    case Qt::Key_PageUp:
        target = std::min(value() + 15, maximum());
        break;
    case Qt::Key_PageDown:
        target = std::max(value() - 15, minimum());
        break;
    case Qt::Key_End:
        target = minimum();
        break;
    case Qt::Key_Home:
        target = maximum();
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        target = value() - 1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Right:
        target = value() + 1;
        break;
    default:
        QAbstractSlider::keyPressEvent(e);
        return;
    }
    // A key that would not change the value is consumed without effect.
    e->accept();
    // The arrow keys are not limited above, so this test stops them at the ends: 359 + 1 = 360 is
    // refused, not wrapped to 0.
    if (target >= minimum() && target <= maximum())
        UserSetValue(target);
}

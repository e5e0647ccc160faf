/*
 * Builds the small widgets of a control panel and turns typed text into bounded numbers. The
 * makers give the caller's parent ownership and name each widget by its identifier. The number
 * functions keep no state, so a panel can chain them: text is read, stepped within limits, then
 * cut to a whole number.
 */
#include "framework/sounder/ui/PanelControls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bvsounder::panel {

QWidget* MakeArrows(QWidget* parent, int id, std::function<void(int)> step)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QString::number(id));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(box);
    up->setObjectName(QStringLiteral("up"));
    up->setArrowType(Qt::UpArrow);
    up->setFixedSize(16, 11);
    auto* down = new QToolButton(box);
    down->setObjectName(QStringLiteral("down"));
    down->setArrowType(Qt::DownArrow);
    down->setFixedSize(16, 11);
    layout->addWidget(up);
    layout->addWidget(down);
    // The box is the context of both connections, so they end with it; each lambda holds its own
    // copy of step.
    QObject::connect(up, &QToolButton::clicked, box, [step] { step(1); });
    QObject::connect(down, &QToolButton::clicked, box, [step] { step(-1); });
    return box;
}

QLineEdit* MakeEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setMaximumWidth(80);
    return edit;
}

QComboBox* MakeList(QWidget* parent, int id)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::number(id));
    list->setPlaceholderText(QStringLiteral("N/A"));
    return list;
}

double TextNumber(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    const double value = std::strtod(bytes.constData(), nullptr);
    // strtod yields infinity for "inf" or "1e999" and also reads "nan"; these all become 0.
    return std::isfinite(value) ? value : 0.0;
}

long Truncate(double value)
{
    // Device values are 32-bit: a larger typed number is kept at the limit.
    constexpr double kLimit = 2147483647.0;
    if (!std::isfinite(value))
        return 0;
    // Clamping precedes the cast because converting an out-of-range double is undefined; -2.7
    // gives -2.
    return static_cast<long>(std::clamp(value, -kLimit, kLimit));
}

long TextInteger(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    const long value = std::strtol(bytes.constData(), nullptr, 10);
    return std::clamp(value, -2147483647L, 2147483647L);
}

double StepValue(double value, int direction, double step, double low, double high)
{
    // With value 9.5, direction 1, step 1 and high 10 the result is 10; low must not exceed high.
    return std::clamp(value + direction * step, low, high);
}

} // namespace bvsounder::panel

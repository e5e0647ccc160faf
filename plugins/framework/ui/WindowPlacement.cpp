/*
 * Reads a stored placement record from the profile and applies its position and maximised state to
 * a window. The result tells whether a record was found, not whether it was applied.
 */
#include "framework/ui/WindowPlacement.h"

#include <QByteArray>
#include <QWidget>
#include <QtEndian>

#include "foundation/ui/KeepOnScreen.h"
#include "platform/Profile.h"

namespace {

constexpr int kPlacementSize = 44;
// Three words and two points come first, 12 + 16 bytes; the rectangle's 16 bytes then end the
// record at 44.
constexpr int kNormalPositionOffset = 28;
constexpr quint32 kShowMaximized = 3;

qint32 WordAt(const QByteArray& data, int offset)
{
    return qFromLittleEndian<qint32>(data.constData() + offset);
}

} // namespace

int RestoreWindowPlacement(QWidget* window, const QString& section)
{
    if (!window || section.isEmpty())
        return 0;
    QByteArray placement;
    if (!bvplatform::CProfile::GetBinary(section, QStringLiteral("WindowPlacement"), placement))
        return 0;
    // Anything but a whole placement record is refused, as an invalid placement would be.
    if (placement.size() != kPlacementSize)
        return 1;
    const qint32 left = WordAt(placement, kNormalPositionOffset);
    const qint32 top = WordAt(placement, kNormalPositionOffset + 4);
    const quint32 showCommand = static_cast<quint32>(WordAt(placement, 8));
    // The present size goes into the fitted rectangle, so a caller that sizes the window itself
    // does so before this call.
    window->move(KeepOnScreen(QRect(QPoint(left, top), window->size())).topLeft());
    if (showCommand == kShowMaximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return 1;
}

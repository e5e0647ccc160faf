// A plug-in window goes back to its stored position and keeps its current size.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>
#include <QtEndian>

#include "platform/Profile.h"
#include "framework/ui/WindowPlacement.h"

namespace {

// Writes binary placement records into the profile and checks what RestoreWindowPlacement makes of
// them: position and maximised state are applied, the size is not. Its result tells whether a
// record was found, not whether it was used. Placement builds a record like the Win32
// WINDOWPLACEMENT structure, eleven little-endian 32-bit words with the rectangle in the last
// four. With size 40 it stops after ten words, because an eleventh would end at byte 44, while the
// first word still says 44.
QByteArray Placement(quint32 showCommand, qint32 left, qint32 top, qint32 right, qint32 bottom, int size = 44)
{
    QByteArray data(size, '\0');
    const qint32 words[11] = {44, 0, static_cast<qint32>(showCommand), -1, -1, -1, -1, left, top, right, bottom};
    for (int i = 0; i < 11 && (i + 1) * 4 <= size; ++i)
        qToLittleEndian<qint32>(words[i], data.data() + i * 4);
    return data;
}

TEST(PluginWindowPlacement, RestoresPositionKeepsSize)
{
    QWidget window;
    window.resize(300, 200);
    window.move(5, 6);

    // No window, no section name and an unknown section each give 0.
    EXPECT_EQ(RestoreWindowPlacement(nullptr, QStringLiteral("Playback")), 0);
    EXPECT_EQ(RestoreWindowPlacement(&window, QString()), 0);
    EXPECT_EQ(RestoreWindowPlacement(&window, QStringLiteral("NoSuchSection")), 0);

    // A record of the wrong length is found but not applied.
    ASSERT_TRUE(bvplatform::CProfile::WriteBinary(QStringLiteral("Short"), QStringLiteral("WindowPlacement"),
                                                  Placement(1, 120, 80, 900, 700, 40)));
    EXPECT_EQ(RestoreWindowPlacement(&window, QStringLiteral("Short")), 1);
    EXPECT_EQ(window.pos(), QPoint(5, 6));

    ASSERT_TRUE(bvplatform::CProfile::WriteBinary(QStringLiteral("Playback"), QStringLiteral("WindowPlacement"),
                                                  Placement(1, 120, 80, 900, 700)));
    EXPECT_EQ(RestoreWindowPlacement(&window, QStringLiteral("Playback")), 1);
    // The stored rectangle is 780 x 620, but only its corner (120, 80) is taken.
    EXPECT_EQ(window.pos(), QPoint(120, 80));
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);

    ASSERT_TRUE(bvplatform::CProfile::WriteBinary(QStringLiteral("Simulator"), QStringLiteral("WindowPlacement"),
                                                  Placement(3, 10, 20, 30, 40)));
    // Show command 3 asks for a maximised window. This comes last because the checks of position
    // and size above need the normal state.
    EXPECT_EQ(RestoreWindowPlacement(&window, QStringLiteral("Simulator")), 1);
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
}

// A placement stored for a screen that is gone puts the window back on the screen there is.
TEST(PluginWindowPlacement, StaysOnAScreen)
{
    QWidget window;
    window.resize(300, 200);
    const QRect screen = window.screen()->availableGeometry();
    struct Case { qint32 left, top; };
    // The third case starts on the screen but hangs over: 300 wide from right - 100, it would end
    // 199 pixels beyond the right edge, and 149 below the bottom. It must be pulled in completely,
    // like the two that lie outside.
    for (const Case& c : {Case{5000, 4000}, Case{-2000, 30}, Case{screen.right() - 100, screen.bottom() - 50}}) {
        ASSERT_TRUE(bvplatform::CProfile::WriteBinary(QStringLiteral("Away"), QStringLiteral("WindowPlacement"),
                                                      Placement(1, c.left, c.top, c.left + 300, c.top + 200)));
        EXPECT_EQ(RestoreWindowPlacement(&window, QStringLiteral("Away")), 1);
        EXPECT_TRUE(screen.contains(QRect(window.pos(), window.size()))) << c.left << "," << c.top;
        EXPECT_EQ(window.size(), QSize(300, 200));
    }
}

} // namespace

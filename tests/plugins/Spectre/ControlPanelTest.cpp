// The helm control panel driven as a user would, with its command queue as the worker sees it:
// the slider and the dial send one command once left still, the heading field's spin wraps, the
// buttons queue their modes, feedback records set colours, texts and what is enabled, and the
// dial is drawn where its geometry says.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "DynauticsHelm/DialogControl.h"
#include "DynauticsHelm/KnobControlST.h"
#include "platform/Messages.h"
#include "platform/Profile.h"
#include "platform/WindowMessage.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

CControlRecord ModeReport(std::uint32_t mode, std::int32_t controller)
{
    CControlRecord r;
    r.flags = CONTROL_MODE;
    r.mode = mode;
    r.controller = controller;
    return r;
}

// Posts a feedback record as the worker does and lets the panel handle it.
void PostFeedback(CDialogControl& panel, const CControlRecord& record)
{
    ASSERT_TRUE(PostWindowMessage(&panel, WM_USER, kControlFeedbackCode, reinterpret_cast<LPARAM>(new CControlRecord(record))));
    QCoreApplication::processEvents();
}

struct PanelFixture {
    CControlQueue queue;
    int wakes = 0;
    CDialogControl panel{queue};
    PanelFixture()
    {
        queue.wake = [this] { ++wakes; };
        panel.show();
    }
    // Records queued so far, then forgotten.
    std::vector<CControlRecord> Take()
    {
        std::vector<CControlRecord> out = queue.Records();
        queue.Clear();
        return out;
    }
};

} // namespace

TEST(SpectrePanel, TimeOutsComeFromTheProfile)
{
    const QString section = QStringLiteral("DynauticsHelm");
    bvplatform::CProfile::DeleteSection(section);
    {
        PanelFixture f;
        EXPECT_EQ(f.panel.thrustTimeout, 250);
        EXPECT_EQ(f.panel.headingTimeout, 250);
    }
    // Written back at once, so they can be edited there.
    EXPECT_EQ(bvplatform::CProfile::GetInt(section, QStringLiteral("SliderTimeoutThrust"), -1), 250);
    EXPECT_EQ(bvplatform::CProfile::GetInt(section, QStringLiteral("SliderTimeoutHeading"), -1), 250);
    bvplatform::CProfile::WriteInt(section, QStringLiteral("SliderTimeoutHeading"), 400);
    PanelFixture f;
    EXPECT_EQ(f.panel.headingTimeout, 400);
    bvplatform::CProfile::DeleteSection(section);
}

TEST(SpectrePanel, ThrustSliderSendsOnceWhenLeftStill)
{
    PanelFixture f;
    PostFeedback(f.panel, ModeReport(9, kControllerProgram));
    f.Take();
    ASSERT_TRUE(f.panel.thrustSlider->isEnabled());
    EXPECT_EQ(f.panel.thrustTimeout, 250);

    // Moves closer together than the time-out send nothing until the last one has settled. Up
    // moves the handle towards -100 at the top: more thrust.
    f.panel.thrustSlider->setFocus();
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(f.panel.thrustSlider, Qt::Key_Up);
        QTest::qWait(60); // 60 ms apart, inside the time-out: nothing is sent between the moves
        EXPECT_TRUE(f.queue.Records().empty()) << i;
    }
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !f.queue.Records().empty(); }, 10000));
    bvtest::PumpFor(400); // no second command within 400 ms: the moves went as one
    std::vector<CControlRecord> sent = f.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].flags, CONTROL_THRUST);
    EXPECT_FLOAT_EQ(sent[0].thrust, 4.0f);   // slider -4 is thrust 4
    EXPECT_EQ(sent[0].operationId, 0u);
    EXPECT_EQ(sent[0].controller, kControllerProgram);

    // Back to where it was when the last command went: nothing new.
    QTest::keyClick(f.panel.thrustSlider, Qt::Key_Down);
    QTest::keyClick(f.panel.thrustSlider, Qt::Key_Up);
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !f.panel.thrustTimer.isActive(); }, 10000));
    EXPECT_TRUE(f.Take().empty());

    // The acknowledged thrust comes back as text and slider position.
    CControlRecord echo;
    echo.flags = CONTROL_THRUST;
    echo.thrust = -37.5f;
    PostFeedback(f.panel, echo);
    EXPECT_EQ(f.panel.thrustEdit->text(), QStringLiteral("-37.5"));
    EXPECT_EQ(f.panel.thrustSlider->value(), 37);
}

TEST(SpectrePanel, HeadingSetSpinAndDialTimer)
{
    PanelFixture f;
    PostFeedback(f.panel, ModeReport(9, kControllerProgram));
    f.Take();
    ASSERT_TRUE(f.panel.setButton->isEnabled());

    // SET sends the typed heading as it is; the dial stops at its end.
    f.panel.headingEdit->setText(QStringLiteral("370"));
    QTest::mouseClick(f.panel.setButton, Qt::LeftButton);
    std::vector<CControlRecord> sent = f.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].flags, CONTROL_HEADING);
    EXPECT_DOUBLE_EQ(sent[0].heading, 370.0);
    EXPECT_EQ(f.panel.dial->value(), 359);
    EXPECT_FALSE(f.panel.setButton->isEnabled());

    // The spin wraps at north both ways, from the reported heading.
    struct Step {
        double reported;
        QToolButton* button;
        double sent;
    } steps[] = {{359.0, f.panel.spinUp, 0.0}, {0.0, f.panel.spinDown, 359.0}, {90.0, f.panel.spinUp, 91.0}};
    for (const Step& s : steps) {
        CControlRecord report;
        report.flags = CONTROL_HEADING;
        report.heading = s.reported;
        PostFeedback(f.panel, report);
        EXPECT_TRUE(f.panel.setButton->isEnabled());
        QTest::mouseClick(s.button, Qt::LeftButton);
        sent = f.Take();
        ASSERT_EQ(sent.size(), 1u) << s.reported;
        EXPECT_DOUBLE_EQ(sent[0].heading, s.sent) << s.reported;
        EXPECT_EQ(f.panel.dial->value(), static_cast<int>(s.sent));
        // The field changes only with the next report.
        EXPECT_EQ(f.panel.headingEdit->text(), QString::number(s.reported));
    }
    // The field's arrow keys step the spin.
    f.panel.headingEdit->setFocus();
    QTest::keyClick(f.panel.headingEdit, Qt::Key_Up);
    sent = f.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_DOUBLE_EQ(sent[0].heading, 91.0);

    // The dial sends one heading command once left still.
    f.panel.dial->setFocus();
    QTest::keyClick(f.panel.dial, Qt::Key_PageUp);
    QTest::keyClick(f.panel.dial, Qt::Key_Right);
    EXPECT_TRUE(f.queue.Records().empty());
    ASSERT_TRUE(bvtest::PumpUntil([&] { return !f.queue.Records().empty(); }, 2000));
    sent = f.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_DOUBLE_EQ(sent[0].heading, 91.0 + 15.0 + 1.0);
}

TEST(SpectrePanel, ModeButtonsQueueTheirCommands)
{
    PanelFixture f;
    CControlRecord caps;
    caps.flags = CONTROL_CAPABILITIES;
    caps.capabilities = 1;
    PostFeedback(f.panel, caps);
    ASSERT_TRUE(f.panel.posHoldButton->isEnabled());
    f.panel.own.thrust = 12.0f;
    struct Case {
        QPushButton* button;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> records;   // flags, mode
    } cases[] = {
        {f.panel.headingButton, {{CONTROL_MODE, 9}, {CONTROL_THRUST, 9}}},
        {f.panel.trackButton, {{CONTROL_MODE, 3}, {CONTROL_THRUST, 3}}},
        {f.panel.posHoldButton, {{CONTROL_MODE, 5}}},
        {f.panel.estopButton, {{CONTROL_MODE, 0}}},
    };
    for (const Case& c : cases) {
        const int wakes = f.wakes;
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_TRUE(f.queue.TakePending());
        const std::vector<CControlRecord> sent = f.Take();
        ASSERT_EQ(sent.size(), c.records.size()) << c.button->text().toStdString();
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].flags, c.records[i].first);
            EXPECT_EQ(sent[i].mode, c.records[i].second);
        }
        if (sent.size() == 2) {
            EXPECT_FLOAT_EQ(sent[1].thrust, 12.0f);
        }
        EXPECT_EQ(f.wakes - wakes, static_cast<int>(sent.size()));
    }
}

TEST(SpectrePanel, FeedbackByFlags)
{
    PanelFixture f;
    // Inert until the first mode report.
    EXPECT_FALSE(f.panel.thrustSlider->isEnabled());
    EXPECT_FALSE(f.panel.dial->isEnabled());
    EXPECT_FALSE(f.panel.posHoldButton->isEnabled());
    EXPECT_TRUE(f.panel.headingEdit->isReadOnly());

    const QColor green(0, 200, 0), yellow(200, 200, 0), red(200, 0, 0);
    struct Case {
        std::uint32_t mode;
        std::int32_t controller;
        const char* text;
        QPushButton* lit;
        QColor colour;
        bool slider;
        bool heading;
    } cases[] = {
        {9, kControllerProgram, "HEADING", f.panel.headingButton, green, true, true},
        {9, 2, "HEADING", f.panel.headingButton, yellow, false, false},
        {3, kControllerProgram, "TRACK", f.panel.trackButton, green, true, false},
        {6, kControllerProgram, "POS HOLD", f.panel.posHoldButton, green, false, true},
        {0, kControllerProgram, "E-STOP", f.panel.estopButton, red, false, false},
        {1, kControllerProgram, "MANUAL", nullptr, QColor(), false, false},
        {2, kControllerProgram, "STEER XY", nullptr, QColor(), false, false},
    };
    QPushButton* buttons[] = {f.panel.headingButton, f.panel.trackButton, f.panel.posHoldButton, f.panel.estopButton};
    for (const Case& c : cases) {
        PostFeedback(f.panel, ModeReport(c.mode, c.controller));
        EXPECT_EQ(f.panel.modeEdit->text(), QString::fromLatin1(c.text));
        for (QPushButton* b : buttons)
            EXPECT_EQ(f.panel.ButtonFace(b), b == c.lit ? c.colour : QColor()) << c.mode << " " << b->text().toStdString();
        EXPECT_EQ(f.panel.thrustSlider->isEnabled(), c.slider) << c.mode;
        EXPECT_EQ(f.panel.dial->isEnabled(), c.heading) << c.mode;
        EXPECT_EQ(f.panel.spin->isEnabled(), c.heading) << c.mode;
        EXPECT_EQ(f.panel.setButton->isEnabled(), c.heading) << c.mode;
        EXPECT_EQ(f.panel.headingEdit->isReadOnly(), !c.heading) << c.mode;
        // Every mode report offers the joystick.
        const std::vector<CControlRecord> sent = f.Take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].flags, CONTROL_JOYSTICK);
        EXPECT_EQ(sent[0].enable, 1);
    }
    // An unknown mode keeps the text but still offers the joystick.
    PostFeedback(f.panel, ModeReport(12, kControllerProgram));
    EXPECT_EQ(f.panel.modeEdit->text(), QStringLiteral("STEER XY"));
    EXPECT_EQ(f.Take().size(), 1u);

    // Connection lost and back.
    CControlRecord link;
    link.flags = CONTROL_CONNECTION;
    link.enable = 0;
    PostFeedback(f.panel, link);
    EXPECT_EQ(f.panel.modeEdit->text(), QStringLiteral("[DISCONNECTED]"));
    link.enable = 1;
    PostFeedback(f.panel, link);
    EXPECT_EQ(f.panel.modeEdit->text(), QStringLiteral("STEER XY"));

    // Capabilities switch position hold; a heading report sets the field and the dial.
    CControlRecord caps;
    caps.flags = CONTROL_CAPABILITIES;
    caps.capabilities = 1;
    PostFeedback(f.panel, caps);
    EXPECT_TRUE(f.panel.posHoldButton->isEnabled());
    caps.capabilities = 2;
    PostFeedback(f.panel, caps);
    EXPECT_FALSE(f.panel.posHoldButton->isEnabled());
    CControlRecord heading;
    heading.flags = CONTROL_HEADING;
    heading.heading = 123.6;
    PostFeedback(f.panel, heading);
    EXPECT_EQ(f.panel.headingEdit->text(), QStringLiteral("124"));
    EXPECT_EQ(f.panel.dial->value(), 123);
    // Other message codes are ignored.
    EXPECT_TRUE(PostWindowMessage(&f.panel, WM_USER, 1046, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.queue.Records().empty());

    // Closing minimises the panel instead.
    f.panel.close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.panel.isVisible());
    EXPECT_TRUE(f.panel.isMinimized());
}

TEST(SpectrePanel, DialKeysStayWithinItsRange)
{
    CKnobControlST dial;
    dial.resize(100, 100);
    int notified = 0;
    QObject::connect(&dial, &CKnobControlST::notified, [&] { ++notified; });
    struct Case {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {100, Qt::Key_PageUp, 115}, {350, Qt::Key_PageUp, 359}, {100, Qt::Key_PageDown, 85}, {10, Qt::Key_PageDown, 0},
        {100, Qt::Key_End, 0},      {100, Qt::Key_Home, 359},   {100, Qt::Key_Left, 99},     {100, Qt::Key_Down, 99},
        {100, Qt::Key_Up, 101},     {100, Qt::Key_Right, 101},  {359, Qt::Key_Up, 359},      {0, Qt::Key_Down, 0},
        {359, Qt::Key_Home, 359},
    };
    for (const Case& c : cases) {
        dial.setValue(c.from);
        notified = 0;
        QTest::keyClick(&dial, c.key);
        EXPECT_EQ(dial.value(), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(notified, c.to != c.from ? 1 : 0) << c.from << " key " << c.key;
    }
}

TEST(SpectrePanel, DialFollowsTheMouseInsideItsSquare)
{
    CKnobControlST dial;
    dial.resize(100, 100);
    dial.show();
    int notified = 0;
    QObject::connect(&dial, &CKnobControlST::notified, [&] { ++notified; });
    // Outside the square (side 80 at 10, 10) a press starts nothing.
    QTest::mousePress(&dial, Qt::LeftButton, {}, QPoint(5, 50));
    QTest::mouseMove(&dial, QPoint(80, 50));
    QTest::mouseRelease(&dial, Qt::LeftButton, {}, QPoint(5, 50));
    EXPECT_EQ(dial.value(), 0);
    EXPECT_EQ(notified, 0);
    // A drag from the right (89) to the bottom (179), let go at the left (269).
    QTest::mousePress(&dial, Qt::LeftButton, {}, QPoint(80, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 80), QPointF(50, 80), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dial, &move);
    EXPECT_EQ(dial.value(), 179);
    QTest::mouseRelease(&dial, Qt::LeftButton, {}, QPoint(20, 50));
    EXPECT_EQ(dial.value(), 269);
    EXPECT_EQ(notified, 2);
}

TEST(SpectrePanel, DialGeometryAndPicture)
{
    CKnobControlST dial;
    dial.resize(120, 100);
    dial.SetFaceColor(QColor(240, 240, 240));
    // The square: side 80 at (10, 10); centre (50, 50).
    EXPECT_EQ(dial.DialRect(), QRectF(10, 10, 80, 80));
    // Points around the centre: right is 90, below 180, left 270; values truncate.
    EXPECT_EQ(dial.ValueAt(QPointF(80, 50)), 89);   // 359 * 90 / 360 = 89.75
    EXPECT_EQ(dial.ValueAt(QPointF(50, 80)), 179);
    EXPECT_EQ(dial.ValueAt(QPointF(20, 50)), 269);
    EXPECT_EQ(dial.ValueAt(QPointF(80, 20)), 44);   // 45 degrees
    EXPECT_EQ(CKnobControlST::Darken(QColor(30, 200, 100), 55), QColor(0, 170, 70));

    // The arrowhead: tip 20 % down the square (y 26), wings at 70 % (y 66, x 38 and 62), notch at
    // the centre; turned clockwise by the value.
    const QColor blue(0, 0, 255);
    auto gray = [](const QColor& c) { return c.red() == c.green() && c.green() == c.blue(); };
    dial.setValue(0);
    QImage up = dial.grab().toImage();
    bvtest::SaveScreen(up, QStringLiteral("spectre_dial_0"));
    EXPECT_EQ(up.pixelColor(50, 35), blue);
    EXPECT_EQ(up.pixelColor(50, 45), blue);
    EXPECT_NE(up.pixelColor(65, 50), blue);
    // Outside the dial the face; inside, the gradient from face - 55 (top) to face - 110 (bottom):
    // at y 80, 7/8 of the way, about 137.
    EXPECT_EQ(up.pixelColor(3, 3), QColor(240, 240, 240));
    EXPECT_EQ(up.pixelColor(110, 50), QColor(240, 240, 240));
    const QColor low = up.pixelColor(50, 80);
    EXPECT_TRUE(gray(low));
    EXPECT_NEAR(low.red(), 137, 3);
    // The long tick of 0 above the rim (y 4 to 9), drawn black.
    EXPECT_LT(std::min(up.pixelColor(49, 6).red(), up.pixelColor(50, 6).red()), 160);

    dial.setValue(90);
    QImage right = dial.grab().toImage();
    bvtest::SaveScreen(right, QStringLiteral("spectre_dial_90"));
    EXPECT_EQ(right.pixelColor(65, 50), blue);
    EXPECT_EQ(right.pixelColor(55, 50), blue);
    EXPECT_NE(right.pixelColor(50, 35), blue);
}

TEST(SpectrePanel, PictureInHeadingMode)
{
    PanelFixture f;
    CControlRecord caps;
    caps.flags = CONTROL_CAPABILITIES;
    caps.capabilities = 1;
    PostFeedback(f.panel, caps);
    PostFeedback(f.panel, ModeReport(9, kControllerProgram));
    CControlRecord values;
    values.flags = CONTROL_THRUST | CONTROL_HEADING;
    values.thrust = 40.0f;
    values.heading = 135.0;
    PostFeedback(f.panel, values);
    f.panel.resize(f.panel.sizeHint());
    const QImage picture = bvtest::SaveScreen(&f.panel, QStringLiteral("spectre_panel"));
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(f.panel.windowTitle(), QStringLiteral("Dynautics Spectre Autopilot Control Dialog"));
    EXPECT_EQ(f.panel.thrustSlider->value(), -40);
    EXPECT_EQ(f.panel.dial->value(), 135);
}

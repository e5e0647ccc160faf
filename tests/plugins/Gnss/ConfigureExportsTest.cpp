// The configuration exports of the staged heading and orientation sensor plug-ins, answered as a
// user would: OK hands the edited settings back, Cancel leaves them as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "foundation/DeviceConfig.h"
#include "platform/PlatformPaths.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

// Runs 'answer' on the modal dialog the export opens, once it shows.
void AnswerModal(std::function<void(QWidget*)> answer)
{
    // Must be called before ConfigurePlugin, which does not return until its dialog closes: the
    // timer then fires inside the dialog's own event loop. It has no parent and deletes itself
    // once it has answered.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        // The dialog is not up yet; the next tick, 20 ms later, looks again.
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the answer runs, since clicks and screenshots can process events and a
        // further tick would answer the dialog twice. It is deleteLater and not delete because the
        // timer is still emitting the signal that this lambda handles.
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

// A program root holding the one staged plug-in; the manager made afterwards scans it.
bool StageAlone(const char* so, const QString& file)
{
    // The part before the first dot names the folder: "YostOrientation.so" gives
    // "YostOrientationcfg".
    const QString root = bvtest::NewTempFolder(file.section(QLatin1Char('.'), 0, 0) + QStringLiteral("cfg"));
    QDir().mkpath(root + QStringLiteral("/Plugins"));
    if (!QFile::copy(QString::fromLatin1(so), root + QStringLiteral("/Plugins/") + file))
        return false;
    bvplatform::SetProgramRootOverride(root);
    return true;
}

} // namespace

TEST(ConfigureExports, OrientationSensorLatency)
{
    ASSERT_TRUE(StageAlone(BV_YOST_SO, QStringLiteral("YostOrientation.so")));
    CPluginManager manager;
    // Declared after the manager, so the plug-in is destroyed before the manager that created it.
    std::unique_ptr<CPlugin> plugin(manager.CreatePlugin(QStringLiteral("Yost Labs 3-Space Sensor plugin for Bathovista")));
    ASSERT_NE(plugin, nullptr);
    CDeviceConfig config;
    config.latency = 40;
    plugin->PutConfig(&config);
    AnswerModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Yost Labs 3-Space Sensor Plugin"));
        auto* latency = dialog->findChild<QLineEdit*>(QStringLiteral("latency"));
        ASSERT_NE(latency, nullptr);
        EXPECT_EQ(latency->text(), QStringLiteral("40"));
        // Without the selection the typed digits would join the 40 already there instead of
        // replacing it.
        latency->selectAll();
        QTest::keyClicks(latency, QStringLiteral("250"));
        bvtest::SaveScreen(dialog, QStringLiteral("yost_config"));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Blocks until the answer above closes the dialog, and gives 0 for OK and -1 for Cancel. The
    // settings are therefore read back only after it returns.
    EXPECT_EQ(plugin->ConfigurePlugin(), 0);
    CDeviceConfig after;
    plugin->GetConfig(&after);
    EXPECT_EQ(after.latency, 250);

    // The second round starts from the accepted 250. Its 999 must be gone after Cancel, so 250 and
    // not 40 is the value expected below.
    AnswerModal([](QWidget* dialog) {
        auto* latency = dialog->findChild<QLineEdit*>(QStringLiteral("latency"));
        latency->setText(QStringLiteral("999"));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_EQ(plugin->ConfigurePlugin(), -1);
    plugin->GetConfig(&after);
    EXPECT_EQ(after.latency, 250);
}

TEST(ConfigureExports, HeadingCancelKeepsSettings)
{
    ASSERT_TRUE(StageAlone(BV_DUALANTENNA_SO, QStringLiteral("DualAntennaHeading.so")));
    CPluginManager manager;
    std::unique_ptr<CPlugin> plugin(manager.CreatePlugin(QStringLiteral("RTK heading plugin for Bathovista")));
    ASSERT_NE(plugin, nullptr);
    CDeviceConfig config;
    // The text is deliberately not in the form the dialog writes: it lacks most keys and the last
    // semicolon. Any rewrite during the cancelled round would show in the exact comparison below.
    config.advancedOptions = QStringLiteral("Smoothing=10;Offset=2.500");
    plugin->PutConfig(&config);
    // Changing B's connection saves into the dialog's copy at once; Cancel drops the copy.
    AnswerModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("GPS/RTK Heading Plugin Configuration"));
        // The offset is shown with one decimal but stored with three, so 2.500 appears as 2.5.
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("offset"))->text(), QStringLiteral("2.5"));
        auto* connectionB = dialog->findChild<QWidget*>(QStringLiteral("connectionB"));
        connectionB->setFocus();
        // Down moves the box to its next entry as a user's key press would, so the dialog's own
        // change handling runs.
        QTest::keyClick(connectionB, Qt::Key_Down);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    });
    EXPECT_EQ(plugin->ConfigurePlugin(), -1);
    CDeviceConfig after;
    plugin->GetConfig(&after);
    EXPECT_EQ(after.advancedOptions, QStringLiteral("Smoothing=10;Offset=2.500"));

    // OK without an edit writes the full set of keys, including ones that the given text did not
    // have.
    AnswerModal([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    });
    EXPECT_EQ(plugin->ConfigurePlugin(), 0);
    plugin->GetConfig(&after);
    EXPECT_TRUE(after.advancedOptions.contains(QStringLiteral("Smoothing=10;")));
    EXPECT_TRUE(after.advancedOptions.contains(QStringLiteral("Offset=2.500")));
    // The 0 also shows that the connection chosen in the cancelled round did not reach this one.
    EXPECT_TRUE(after.advancedOptions.contains(QStringLiteral("ConnectionB=0;")));
}

// A private X server for the OpenGL tests.
#include "SoftwareGl.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/TestSupport.h"

namespace {

// A test needing real OpenGL is run a second time in a child process whose display is a private
// Xvfb. The parent starts that server on first use, keeps it in these two variables for later
// tests, and stops it at exit. The child gets the display and the Qt platform through its
// environment, and its exit code and output decide the parent's result.
QProcess* g_xserver = nullptr;
QString g_display;

void StopXServer()
{
    if (g_xserver) {
        g_xserver->terminate();
        g_xserver->waitForFinished(3000);
        delete g_xserver;
        g_xserver = nullptr;
    }
}

// Starts Xvfb once for this process; the display name, or empty.
QString XServerDisplay()
{
    // Failure is remembered too: after one unsuccessful attempt, later calls return the empty name
    // at once.
    static bool tried = false;
    if (tried)
        return g_display;
    tried = true;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return {};
    // The process id spreads test processes over first numbers 200 to 499; id 1234 starts at 234
    // and tries up to 283.
    for (int n = 200 + getpid() % 300, tries = 0; tries < 50; ++n, ++tries) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (QFileInfo::exists(socket) || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        auto* server = new QProcess;
        server->setProgram(xvfb);
        server->setArguments({QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        server->setProcessChannelMode(QProcess::MergedChannels);
        server->start();
        if (!server->waitForStarted(5000)) {
            delete server;
            return {};
        }
        // The socket's appearance shows that the server can be reached; the wait for it is capped
        // at 100 x 50 ms, or 5 seconds.
        for (int wait = 0; wait < 100 && !QFileInfo::exists(socket) && server->state() == QProcess::Running; ++wait)
            QThread::msleep(50);
        if (!QFileInfo::exists(socket)) {
            server->kill();
            server->waitForFinished(2000);
            delete server;
            continue;
        }
        g_xserver = server;
        std::atexit(StopXServer);
        g_display = QStringLiteral(":%1").arg(n);
        return g_display;
    }
    return {};
}

} // namespace

QString SoftwareGlDisplay()
{
    return XServerDisplay();
}

bool InXServer()
{
    // RunSelfInXServer sets this platform for the child, which therefore runs the test body
    // instead of starting yet another child.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void RunSelfInXServer()
{
    const QString display = XServerDisplay();
    if (display.isEmpty()) {
        // FAIL returns from the function, so the skip is reached only when peers are not required.
        if (bvtest::PeersRequired())
            FAIL() << "Xvfb is needed for the OpenGL tests";
        GTEST_SKIP() << "no Xvfb";
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter names just the running test, so the child repeats nothing else.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool finished = child.waitForFinished(180000);
    const QByteArray output = child.readAll();
    if (!finished)
        child.kill();
    EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) << output.toStdString();
    // An exit code of 0 is not enough: googletest also returns it when the test was skipped or the
    // filter matched nothing.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

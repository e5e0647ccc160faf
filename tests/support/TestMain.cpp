// Test main shared by every suite. Each test executable gets its own temporary folder that holds
// the data folder, HOME and the settings, so tests never touch a user's files.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

#ifdef BV_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include "platform/PlatformPaths.h"

namespace bvtest {
extern QString g_tempRoot;
}

int main(int argc, char** argv)
{
    // Declared before the application object, so it is destroyed after it: the folder is removed
    // when main returns, once nothing in the application uses it any more.
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/bvtest-XXXXXX"));
    if (!temp.isValid())
        return 2;
    const QString root = temp.path();
    bvtest::g_tempRoot = root;
    const QByteArray rootBytes = root.toLocal8Bit();

    QDir().mkpath(root + QStringLiteral("/data"));
    QDir().mkpath(root + QStringLiteral("/home/.config"));
    QDir().mkpath(root + QStringLiteral("/home/.local/share"));
    QDir().mkpath(root + QStringLiteral("/home/Documents"));
    QDir().mkpath(root + QStringLiteral("/runtime"));
    // The XDG rules want a runtime folder that its owner alone can enter.
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The environment is set before the application object exists, so whatever reads these
    // variables while Qt starts already sees the temporary folders.
    setenv("BATHOVISTA_DATA", (rootBytes + "/data").constData(), 1);
    setenv("HOME", (rootBytes + "/home").constData(), 1);
    setenv("XDG_CONFIG_HOME", (rootBytes + "/home/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (rootBytes + "/home/.local/share").constData(), 1);
    setenv("XDG_DOCUMENTS_DIR", (rootBytes + "/home/Documents").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (rootBytes + "/runtime").constData(), 1);
#ifdef BV_TEST_GUI
    // A platform chosen by the caller is kept; otherwise the windows are drawn offscreen and no
    // display is needed.
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    // Must follow the application object: on Unix its constructor takes the locale from the
    // environment, which could bring a decimal comma into number texts.
    std::setlocale(LC_NUMERIC, "C");
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR_FOR_MAIN));

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

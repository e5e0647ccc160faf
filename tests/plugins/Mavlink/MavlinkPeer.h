#pragma once
// The npm package node-mavlink, the MAVLink peer of these tests, installed once into the build
// tree at the version the comparisons were made with.
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QString>

#include "support/TestSupport.h"

namespace bvtest {

// The package folder (for require()); empty when npm cannot have it.
inline QString NodeMavlinkModule()
{
    const QString folder = QStringLiteral(BV_NPM_PEERS_DIR);
    const QString module = folder + QStringLiteral("/node_modules/node-mavlink");
    // The tests of this suite run as parallel processes: one installs while the others wait.
    QDir().mkpath(folder);
    QLockFile installing(folder + QStringLiteral("/.install.lock"));
    installing.setStaleLockTime(0);
    installing.lock();
    if (!QFileInfo::exists(module + QStringLiteral("/package.json")) && HaveProgram(QStringLiteral("npm"))) {
        RunProgram(QStringLiteral("npm"), {QStringLiteral("install"), QStringLiteral("--prefix"), folder,
                                           QStringLiteral("--no-audit"), QStringLiteral("--no-fund"),
                                           QStringLiteral("node-mavlink@2.3.0")});
    }
    return QFileInfo::exists(module + QStringLiteral("/package.json")) ? module : QString();
}

} // namespace bvtest

#define BV_REQUIRE_NODE_MAVLINK(module)                                                                \
    BV_REQUIRE_PEER("node");                                                                           \
    const QString module = bvtest::NodeMavlinkModule();                                                \
    do {                                                                                               \
        if (module.isEmpty()) {                                                                        \
            if (bvtest::PeersRequired())                                                               \
                GTEST_FAIL() << "npm package node-mavlink could not be installed";                     \
            GTEST_SKIP() << "npm package node-mavlink is missing";                                     \
        }                                                                                              \
    } while (0)

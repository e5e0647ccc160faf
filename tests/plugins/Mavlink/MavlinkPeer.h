#pragma once
// The npm package node-mavlink, the MAVLink peer of these tests, at the version the comparisons
// were made with: scripts/test.sh installs tests/npm-peers into the build tree before the tests run.
#include <QFileInfo>
#include <QString>

#include "support/TestSupport.h"

namespace bvtest {

// The package folder (for require()); empty when it is not installed.
inline QString NodeMavlinkModule()
{
    const QString module = QStringLiteral(BV_NPM_PEERS_DIR "/node_modules/node-mavlink");
    return QFileInfo::exists(module + QStringLiteral("/package.json")) ? module : QString();
}

} // namespace bvtest

#define BV_REQUIRE_NODE_MAVLINK(module)                                                                \
    BV_REQUIRE_PEER("node");                                                                           \
    const QString module = bvtest::NodeMavlinkModule();                                                \
    do {                                                                                               \
        if (module.isEmpty()) {                                                                        \
            if (bvtest::PeersRequired())                                                               \
                GTEST_FAIL() << "npm package node-mavlink is missing (scripts/test.sh installs it)";   \
            GTEST_SKIP() << "npm package node-mavlink is missing";                                     \
        }                                                                                              \
    } while (0)

#pragma once
// Shared helpers of the configuration store tests.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace cfgtest {

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The default configuration written by hand from the section tables.
inline QByteArray Golden()
{
    return ReadAll(bvtest::FixturePath(QStringLiteral("config/default-config.xml")));
}

// A configuration file made of the given section elements.
inline QByteArray ConfigText(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<configuration>\n" + body + "\n</configuration>\n";
}

// Each test starts with an empty Config folder and records the log.
class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(ConfigDir()).removeRecursively();
        QDir().mkpath(ConfigDir());
    }

    static QString ConfigDir() { return GetConfigFolder(); }
    static QString MainPath() { return GetConfigFolder() + QStringLiteral("config.xml"); }
    static QString BackupPath() { return GetConfigFolder() + QStringLiteral("config.bak"); }
    QString TempFile(const QString& name)
    {
        return bvtest::NewTempFolder() + QLatin1Char('/') + name;
    }

    bvtest::CLogCapture services;   // every log entry and error report of the test
};

} // namespace cfgtest

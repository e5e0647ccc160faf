#pragma once
// Shared helpers of the configuration store tests.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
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

// Records every log entry and error report while installed.
class RecordingServices : public IAppServices {
public:
    void WriteLog(double, int level, const QString& category, const QString& text) override
    {
        logged.append(text);
    }
    void ReportError(int flags, int, const QString& text) override
    {
        reported.append(text);
        reportFlags.append(flags);
    }
    QStringList logged;
    QStringList reported;
    QList<int> reportFlags;
};

// Each test starts with an empty Config folder and records the log.
class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(ConfigDir()).removeRecursively();
        QDir().mkpath(ConfigDir());
        SetAppServices(&services);
    }
    void TearDown() override { SetAppServices(nullptr); }

    static QString ConfigDir() { return GetConfigFolder(); }
    static QString MainPath() { return GetConfigFolder() + QStringLiteral("config.xml"); }
    static QString BackupPath() { return GetConfigFolder() + QStringLiteral("config.bak"); }
    QString TempFile(const QString& name)
    {
        return bvtest::NewTempFolder() + QLatin1Char('/') + name;
    }

    RecordingServices services;
};

} // namespace cfgtest

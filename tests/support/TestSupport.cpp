#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <clocale>
#include <cstdlib>

namespace bvtest {

QString g_tempRoot;   // set by the test main

QString TempRoot() { return g_tempRoot; }

QString NewTempFolder(const QString& name)
{
    const QString leaf = (name.isEmpty() ? QStringLiteral("t") : name) + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    const QString path = g_tempRoot + QStringLiteral("/cases/") + leaf;
    QDir().mkpath(path);
    return path;
}

QString FixturePath(const QString& relative)
{
    return QStringLiteral(BV_SOURCE_DIR_FOR_SUPPORT "/tests/data/") + relative;
}

QString SharedTestData(const QString& relative)
{
    const QString base = QDir::cleanPath(QStringLiteral(BV_SOURCE_DIR_FOR_SUPPORT "/../shared/testdata"));
    if (!QFileInfo(base).isDir())
        return QString();
    return relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
}

QString StageDir() { return QStringLiteral(BV_STAGE_DIR_FOR_MAIN); }

QByteArray RunProgram(const QString& program, const QStringList& args, const QByteArray& input, int* exitCode)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted(10000)) {
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(300000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

bool HaveProgram(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool PeersRequired()
{
    const char* v = std::getenv("BV_REQUIRE_PEERS");
    return v && v[0] == '1';
}

CDecimalCommaLocale::CDecimalCommaLocale(int category) : m_category(category)
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) {
        if (std::setlocale(m_category, name)) {
            m_active = true;
            return;
        }
    }
    if (!HaveProgram(QStringLiteral("localedef")))
        return;
    // Built once per test executable into its temporary folder.
    const QString folder = g_tempRoot + QStringLiteral("/locales");
    if (!QFileInfo::exists(folder + QStringLiteral("/de_DE.UTF-8"))) {
        QDir().mkpath(folder);
        RunProgram(QStringLiteral("localedef"),
                   {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                    folder + QStringLiteral("/de_DE.UTF-8")});
    }
    setenv("LOCPATH", QFile::encodeName(folder).constData(), 1);
    m_locpathSet = true;
    m_active = std::setlocale(m_category, "de_DE.UTF-8") != nullptr;
    if (!m_active)
        Restore();
}

CDecimalCommaLocale::~CDecimalCommaLocale()
{
    Restore();
}

void CDecimalCommaLocale::Restore()
{
    std::setlocale(m_category, "C");
    std::setlocale(LC_NUMERIC, "C");
    if (m_locpathSet)
        unsetenv("LOCPATH");
    m_locpathSet = false;
    m_active = false;
}

} // namespace bvtest

#pragma once
// Small catalogue files written into a temporary folder for one test.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

class CEncFixtureDir {
public:
    QString Path() const { return m_dir.path() + QLatin1Char('/'); }
    QString Write(const QString& name, const QByteArray& text) const
    {
        const QString path = Path() + name;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
        return path;
    }

private:
    QTemporaryDir m_dir;
};

// The staged catalogue folder and the public source files.
QString StagedPresLib();
QString S52Source(const QString& name);

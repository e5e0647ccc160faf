// Fuzz target: reading a channel template file from arbitrary bytes, then writing what was read
// and reading it again: the second file must equal the first, byte for byte.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "project/Sections.h"

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString base = QDir::tempPath() + QStringLiteral("/fuzz_channel_template_%1").arg(QCoreApplication::applicationPid());
    static const QString path = base + QStringLiteral(".in");
    static const QString first = base + QStringLiteral(".1.tpl");
    static const QString second = base + QStringLiteral(".2.tpl");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    CSection section(0, 0, 0, 40);
    if (section.LoadProfile(path) != 0)
        return 0;
    if (section.SaveProfile(first) != 0)
        return 0;
    CSection reread;
    if (reread.LoadProfile(first) != 0 || reread.GetProfileCount() != section.GetProfileCount())
        std::abort();
    if (reread.SaveProfile(second) != 0 || FileBytes(first) != FileBytes(second))
        std::abort();
    section.FitProfileToLength();
    return 0;
}

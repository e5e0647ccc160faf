// Fuzz target: reading a vessel shape file from arbitrary bytes.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>

#include "canvas/Shapes.h"
#include "project/FileVessel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_vessel_%1").arg(QCoreApplication::applicationPid());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    std::vector<CShapes*> sets;
    CFileVessel reader;
    reader.Load(path, sets);
    CShapes outline;
    CFileVessel::CopyViewShapes(sets, &outline, 1);
    for (CShapes* s : sets)
        delete s;
    return 0;
}

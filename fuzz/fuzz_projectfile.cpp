// Fuzz target: the project file reader and writer on arbitrary bytes. A file that reads is written,
// and what was written reads back into the same objects: written once more it gives the same
// bytes. A difference is data that a save and a reopen change or lose.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "FuzzSupport.h"
// The application's project objects, as the project tests set them up.
#include "../tests/project/ProjectTestSupport.h"

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString input = bvfuzz::WriteScratch("input.bvp", data, size);
    const QString first = bvfuzz::ScratchFolder() + QStringLiteral("/first.bvp");
    const QString second = bvfuzz::ScratchFolder() + QStringLiteral("/second.bvp");
    {
        SAppProject project;
        if (CFileProject().Load(input) != 0)
            return 0;
        BV_FUZZ_CHECK(CFileProject().Save(first) == 0);
    }
    {
        SAppProject again;
        BV_FUZZ_CHECK(CFileProject().Load(first) == 0);
        BV_FUZZ_CHECK(CFileProject().Save(second) == 0);
    }
    const QByteArray once = ReadAll(first), twice = ReadAll(second);
    if (once != twice) {
        std::fprintf(stderr, "--- written from the input:\n%s\n--- written from that file:\n%s\n", once.constData(),
                     twice.constData());
        BV_FUZZ_CHECK(once == twice);
    }
    return 0;
}

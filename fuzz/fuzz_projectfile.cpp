// Fuzz target: the built-in project file reader (the projection's grid id) on arbitrary bytes.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/mainframe/ProjectFileBasic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int grid = 12345;
    const int result = CProjectFileBasic::ParseGrid(text, grid);
    // A rejected file never hands back a coordinate system.
    if (result != 0 && grid != 0)
        std::abort();
    return 0;
}

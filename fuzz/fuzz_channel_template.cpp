// Fuzz target: reading a channel template file from arbitrary bytes, then writing what was read
// and reading it again: the second file must equal the first, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "project/Sections.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString path = bvfuzz::WriteScratch("template.in", data, size);
    static const QString first = bvfuzz::ScratchFolder() + QStringLiteral("/template.1.tpl");
    static const QString second = bvfuzz::ScratchFolder() + QStringLiteral("/template.2.tpl");
    CSection section(0, 0, 0, 40);
    if (section.LoadProfile(path) != 0)
        return 0;
    if (section.SaveProfile(first) != 0)
        return 0;
    CSection reread;
    if (reread.LoadProfile(first) != 0 || reread.GetProfileCount() != section.GetProfileCount())
        std::abort();
    if (reread.SaveProfile(second) != 0 || bvfuzz::ReadScratch(first) != bvfuzz::ReadScratch(second))
        std::abort();
    section.FitProfileToLength();
    return 0;
}

// Fuzz target: reading a colour-set file from arbitrary bytes. Whatever is read must save, and
// the saved file must read back into the same file again.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "map/ColorSets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString path = bvfuzz::WriteScratch("colorsets.xml", data, size);
    CColorSets sets;
    if (sets.Load(path) != 0)
        return 0;
    const QString first = bvfuzz::ScratchFolder() + QStringLiteral("/first.xml");
    const QString second = bvfuzz::ScratchFolder() + QStringLiteral("/second.xml");
    BV_FUZZ_CHECK(sets.Save(first) == 0);
    CColorSets back;
    BV_FUZZ_CHECK(back.Load(first) == 0);
    BV_FUZZ_CHECK(back.GetCount() == sets.GetCount());
    BV_FUZZ_CHECK(back.Save(second) == 0);
    BV_FUZZ_CHECK(bvfuzz::ReadScratch(first) == bvfuzz::ReadScratch(second));
    return 0;
}

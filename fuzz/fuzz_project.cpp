// Fuzz target: reading a project file from arbitrary bytes. Whatever was read must save into a
// file that reads back without error.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
// The application's project objects, as the project tests set them up.
#include "../tests/project/ProjectTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString input = bvfuzz::WriteScratch("input.bvp", data, size);
    const QString saved = bvfuzz::ScratchFolder() + QStringLiteral("/saved.bvp");
    {
        SAppProject project;
        if (CFileProject().Load(input) != 0)
            return 0;
        BV_FUZZ_CHECK(CFileProject().Save(saved) == 0);
    }
    SAppProject again;
    BV_FUZZ_CHECK(CFileProject().Load(saved) == 0);
    return 0;
}

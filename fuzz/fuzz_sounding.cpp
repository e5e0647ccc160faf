// Fuzz target: reading a sounding file from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "project/Soundings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString path = bvfuzz::WriteScratch("sounding.snd", data, size);
    CSounding set;
    set.Load(path);
    set.Serialize();
    return 0;
}

// Fuzz target: reading a tide file from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "project/Tides.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString path = bvfuzz::WriteScratch("tide.txt", data, size);
    CTides tides;
    tides.LoadFile(path);
    return 0;
}

// Fuzz target of the BIN reader: arbitrary bytes as a BIN file, read record by record into
// columns of every channel, each converted for a metre and a foot project and looked up at a
// spread of depths, resampled where short.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "FuzzSupport.h"
#include "acquisition/RawDataFile.h"
#include "echogram/EchoBin.h"
#include "echogram/EchoGramColumn.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bvfuzz::CQuietServices quiet;
    SetAppServices(&quiet);
    if (size == 0)
        return 0;
    CRawDataFile file;
    for (int channel : {1, 2, 5}) {
        for (int unit : {9001, 9002}) {
            std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
            if (!stream)
                return 0;
            ReadBinColumns(stream, QStringLiteral("fuzz"), &file, channel, unit,
                           [](std::unique_ptr<CEchoGramColumn> c) {
                               for (int i = -2; i < 40; ++i)
                                   (void)c->SampleAtDepth(c->draft + c->offset + i * (c->range + 1.0) / 32.0);
                               if (c->count < 100)
                                   c->Resample(4);
                               (void)c->SampleAtDepth(c->range / 2.0);
                           });
            std::fclose(stream);
        }
    }
    return 0;
}

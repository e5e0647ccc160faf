// The settings store: any bytes as a configuration file to import. Whatever it takes from the
// file, it writes a file that it reads back to the very same settings (the second save gives
// the same bytes as the first).
#include "FuzzSupport.h"
#include "foundation/Configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString input = bvfuzz::WriteScratch("config-in.xml", data, size);
    const QString once = bvfuzz::ScratchFolder() + QStringLiteral("/config-once.xml");
    const QString twice = bvfuzz::ScratchFolder() + QStringLiteral("/config-twice.xml");

    CConfiguration store;
    (void)store.LoadFile(input);
    BV_FUZZ_CHECK(store.SaveFile(once) == 0);

    CConfiguration reread;
    BV_FUZZ_CHECK(reread.LoadFile(once) == 0);
    BV_FUZZ_CHECK(reread.SaveFile(twice) == 0);
    const QByteArray first = bvfuzz::ReadScratch(once);
    const QByteArray second = bvfuzz::ReadScratch(twice);
    if (first != second) {
        std::fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", first.constData(), second.constData());
        BV_FUZZ_CHECK(!"a saved configuration reads back to the same settings");
    }
    return 0;
}

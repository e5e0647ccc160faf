// The text file reader of the ASCII import: any bytes (with or without a byte-order mark),
// decoded and read by lines of any buffer size.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "foundation/FileAscii.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    FuzzedDataProvider in(data, size);
    const int capacity = in.ConsumeIntegralInRange<int>(-1, 70);
    const std::vector<uint8_t> content = in.ConsumeRemainingBytes<uint8_t>();

    CFileAscii file;
    const QString path = bvfuzz::WriteScratch("fileascii.txt", content.data(), content.size());
    if (!file.Open(path)) {
        BV_FUZZ_CHECK(content.empty());
        return 0;
    }
    BV_FUZZ_CHECK(file.GetLength() == file.GetText().size());
    (void)file.IsText();

    std::vector<char16_t> line(static_cast<size_t>(capacity > 0 ? capacity : 1) + 1, u'#');
    QString joined;
    for (int64_t calls = 0; calls <= file.GetLength() + 2; ++calls) {
        const int64_t before = file.GetPosition();
        const bool whole = file.ReadLine(line.data(), capacity);
        if (capacity > 0)
            BV_FUZZ_CHECK(line[static_cast<size_t>(capacity)] == u'#');
        if (file.GetPosition() == before) {
            BV_FUZZ_CHECK(!whole);
            BV_FUZZ_CHECK(capacity <= 0 || file.GetPosition() >= file.GetLength());
            break;
        }
        BV_FUZZ_CHECK(file.GetPosition() > before && file.GetPosition() <= file.GetLength());
        if (capacity > 1) {
            // Not fromUtf16: it would take a U+FEFF starting a piece for a byte-order mark.
            joined += QString(reinterpret_cast<const QChar*>(line.data()),
                              static_cast<qsizetype>(std::char_traits<char16_t>::length(line.data())));
            if (whole && file.GetPosition() <= file.GetLength() && file.GetText().at(file.GetPosition() - 1) == u'\n')
                joined += QLatin1Char('\n');
        }
        file.ReportProgress();
    }
    if (capacity > 0)
        BV_FUZZ_CHECK(file.GetPosition() == file.GetLength());
    // Pieces and lines put together give the text back (up to NUL characters, which end a
    // terminated piece early).
    if (capacity > 1 && !file.GetText().contains(QChar(0)))
        BV_FUZZ_CHECK(joined == file.GetText());
    return 0;
}

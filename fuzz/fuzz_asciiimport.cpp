// ASCII point files as the raw data import reads them: separator detection, numbers in several
// locales, hemisphere letters, degree formats, chosen columns and skipped lines.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <cmath>

#include "FuzzSupport.h"
#include "formats/FileAsciiImport.h"
#include "foundation/FieldSeparator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    FuzzedDataProvider in(data, size);
    static const char* const kLocales[] = {"en-US", "de-DE", "fr-FR", "C", "ar-EG", ""};
    static const char kSeparators[] = {'?', 0, ',', ';', ' ', '\t', '|', 'x'};
    CFileAsciiImport reader;
    reader.settings.localeName = QString::fromLatin1(kLocales[in.ConsumeIntegralInRange<int>(0, 5)]);
    reader.settings.separator = static_cast<std::uint8_t>(kSeparators[in.ConsumeIntegralInRange<int>(0, 7)]);
    reader.settings.coordinateFormat = in.ConsumeIntegralInRange<std::uint8_t>(0, 3);
    reader.settings.linesToSkip = in.ConsumeIntegralInRange<std::uint8_t>(0, 3);
    reader.settings.xColumn = in.ConsumeIntegralInRange<std::uint8_t>(0, 6);
    reader.settings.yColumn = in.ConsumeIntegralInRange<std::uint8_t>(0, 6);
    reader.settings.zColumn = in.ConsumeIntegralInRange<std::uint8_t>(0, 6);
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    if (!reader.ApplySettings()) {
        if (reader.settings.coordinateFormat <= 2)
            __builtin_trap();   // every listed locale exists
        return 0;
    }
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const bool read = reader.ReadPoints(text);
    if (read != !reader.Points().empty())
        __builtin_trap();
    if (reader.Points().size() > static_cast<std::size_t>(text.count(QLatin1Char('\n'))) + 1)
        __builtin_trap();   // at most one point per line
    for (const CFileAsciiImport::Point& p : reader.Points())
        if (!std::isfinite(p.z) || !(std::fabs(p.x) <= 180.0) || !(std::fabs(p.y) <= 90.0))
            __builtin_trap();   // every point is a place on earth with a depth
    if (read && reader.settings.separator == '?' && !QStringLiteral("\t ,;|").contains(reader.Separator()) &&
        reader.Separator() != QChar(fieldseparator::kTabRuns))
        __builtin_trap();   // a found separator is one of the five, or runs of TABs (aligned text)
    return 0;
}

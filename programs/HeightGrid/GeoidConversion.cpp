/*
 * Turns a format id into a reader or writer through two switches, where an id without a case gives
 * nullptr. A read is checked after the reader returns, so a result of 0 means the grid holds
 * exactly count heights. A write goes straight to the writer, whose result is passed back. The
 * caller's grid carries everything between the two calls.
 */
#include "GeoidConversion.h"

#include "GeoidBinaryFormats.h"
#include "GeoidFileType.h"
#include "GeoidTextFormats.h"

namespace {

using Reader = int (*)(const QString&, GeoidGridData&, const GeoidReport&);
using Writer = int (*)(const QString&, GeoidGridData&, const GeoidReport&);

Reader ReaderOf(int id)
{
    switch (id) {
    case kGeoidFormatGeo: return ReadGeoGrid;
    case kGeoidFormatTrimble: return ReadTrimbleGrid;
    case kGeoidFormatCarlson: return ReadCarlsonGrid;
    case kGeoidFormatNrcan: return ReadNrcanGrid;
    case kGeoidFormatNgs: return ReadNgsGrid;
    case kGeoidFormatAscii: return ReadAsciiGrid;
    case kGeoidFormatXyz: return ReadXyzGrid;
    case kGeoidFormatYxz: return ReadYxzGrid;
    case kGeoidFormatSurfer: return ReadSurferGrid;
    case kGeoidFormatVdatum: return ReadVdatumGrid;
    case kGeoidFormatAusGeoid: return ReadAusGeoidGrid;
    case kGeoidFormatSideris: return ReadSiderisGrid;
    case kGeoidFormatFrench: return ReadFrenchGrid;
    default: return nullptr;
    }
}

Writer WriterOf(int id)
{
    // AusGeoid, Sideris and French have no case here, and that alone makes them read-only for both
    // WriteGeoidFile and GeoidFormatWritable.
    switch (id) {
    case kGeoidFormatGeo: return WriteGeoGrid;
    case kGeoidFormatTrimble: return WriteTrimbleGrid;
    case kGeoidFormatCarlson: return WriteCarlsonGrid;
    case kGeoidFormatNrcan: return WriteNrcanGrid;
    case kGeoidFormatNgs: return WriteNgsGrid;
    case kGeoidFormatAscii: return WriteAsciiGrid;
    case kGeoidFormatXyz: return WriteXyzGrid;
    case kGeoidFormatYxz: return WriteYxzGrid;
    case kGeoidFormatSurfer: return WriteSurferGrid;
    case kGeoidFormatVdatum: return WriteVdatumGrid;
    default: return nullptr;
    }
}

} // namespace

int ReadGeoidFile(int id, const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    int told = 0;
    // Counts messages even when report is empty, so a reader that failed silently can be told from
    // one that gave its reason.
    const GeoidReport counting = [&](int message) {
        ++told;
        if (report)
            report(message);
    };
    const Reader reader = ReaderOf(id);
    const int result = reader ? reader(path, grid, counting) : -1;
    if (result != 0) {
        // An unknown id lands here too: no reader ran, so told is still 0.
        if (told == 0)
            counting(kMsgNotThisFormat);
        return -1;
    }
    // Ruling out a count of 0 or less also protects the casts below, where a negative count would
    // become a huge size.
    if (grid.heights.empty() || grid.count <= 0) {
        counting(kMsgNoValues);
        return -1;
    }
    // A file that ends before its grid does is refused: a writer would put the heights it has
    // at the wrong nodes or write a file shorter than its header says.
    if (grid.heights.size() < static_cast<std::size_t>(grid.count)) {
        // Values that were no number are why heights are missing, not the file's end.
        counting(grid.notNumbers > 0 ? kMsgNotANumber : kMsgUnexpectedEnd);
        return -1;
    }
    // This can only cut: with count 12 and 15 heights, the last 3 go.
    grid.heights.resize(static_cast<std::size_t>(grid.count));
    return 0;
}

int WriteGeoidFile(int id, const QString& path, GeoidGridData& grid, const GeoidReport& report)
{
    const Writer writer = WriterOf(id);
    if (!writer) {
        if (report)
            report(kMsgNoWriter);
        return -1;
    }
    return writer(path, grid, report);
}

bool GeoidFormatWritable(int id)
{
    return WriterOf(id) != nullptr;
}

/*
 * Collects mount point names from a caster's reply: Line tracks the start and end of the table and
 * hands each record between them to ParseRecord, which keeps no state.
 */
#include "RtkCorrections/SourceTableReader.h"

bool CSourceTableReader::ParseRecord(std::string_view line, std::string& mountPoint)
{
    constexpr std::size_t kFields = 18;
    std::size_t fields = 1;
    std::size_t firstEnd = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ';')
            continue;
        if (fields == 1)
            firstEnd = i;
        ++fields;
    }
    // Fields are separators plus one, so a record needs 17 semicolons. "STR;AB;..." puts firstEnd
    // at 3, and the name AB is read from position 4.
    if (fields < kFields || firstEnd == std::string_view::npos)
        return false;
    const std::size_t begin = firstEnd + 1;
    const std::size_t end = line.find(';', begin);
    mountPoint.assign(line.substr(begin, end - begin));
    return true;
}

bool CSourceTableReader::Line(std::string_view line)
{
    if (ended)
        return false;
    if (line.find("ENDSOURCETABLE") != std::string_view::npos) {
        ended = true;
        return false;
    }
    if (!started && line.find("SOURCETABLE 200 OK") != std::string_view::npos)
        started = true;
    if (started && line.substr(0, 3) == "STR") {
        std::string mountPoint;
        if (ParseRecord(line, mountPoint))
            mountPoints.push_back(std::move(mountPoint));
    }
    return true;
}

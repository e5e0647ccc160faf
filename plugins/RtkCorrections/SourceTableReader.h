#pragma once
// Reads a caster's source table reply line by line: from the line holding "SOURCETABLE 200 OK"
// on, every "STR" record with at least 18 ";"-separated fields gives its mount point (field 1);
// a line holding "ENDSOURCETABLE" ends the table. Other lines ("CAS", "NET", headers, empty
// lines) are skipped.
#include <string>
#include <string_view>
#include <vector>

class CSourceTableReader {
public:
    // One reply line without its line end. False once the end of the table was seen.
    bool Line(std::string_view line);

    // The mount point of one "STR" record; false for a record with fewer than 18 fields.
    static bool ParseRecord(std::string_view line, std::string& mountPoint);

    std::vector<std::string> mountPoints;   // in the order received
    bool started = false;
    bool ended = false;
};

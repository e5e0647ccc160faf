#pragma once
// The settings of an import that the readers need, copied by value into them.
#include <QString>
#include <cstdint>

struct CImportSettings {
    std::uint8_t separator = '?';       // field separator; '?' finds it in the data
    std::uint8_t coordinateFormat = 0;  // 0 decimal, 1 degrees and decimal minutes, 2 degrees, minutes, seconds
    std::uint8_t linesToSkip = 0;       // lines dropped at the start of an ASCII file
    std::uint8_t xColumn = 1;           // 1-based fields of easting/longitude, northing/latitude, depth
    std::uint8_t yColumn = 2;
    std::uint8_t zColumn = 3;
    double draft = 0.0;                 // metres, added to depths
    double timeStep = 1.0;              // seconds between the points of an ASCII file
    std::int64_t startDate = 0;         // seconds since 1970 of local midnight of the sounding date
    QString localeName = QStringLiteral("en-US");   // the numeric format of the numbers
};

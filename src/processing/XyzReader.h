#pragma once
// Reader of XYZ text files: one point a line, fields split at a delimiter that is found in the file
// (tab, space, ",", ";" or "|": the first character that follows a number other than 0), numbers
// written with the decimal separator of a chosen locale, an optional tide column, and projected or
// geographic coordinates (decimal degrees with "W"/"S", or degrees and minutes and seconds).
#include <QString>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "canvas/ShapeVertex.h"
#include "foundation/ReadRefusals.h"

class CXyzReader {
public:
    // Longest line read, without its line feed; a longer one ends the reading.
    static constexpr int kMaxLine = 2047;

    enum { MODE_PROJECTED = 1, MODE_GEOGRAPHIC = 2 };

    // Field numbers count from 1; a tide field of 0 is not read.
    int xField = 1, yField = 2, zField = 3, tideField = 0;
    int mode = MODE_PROJECTED;
    // Geographic coordinates: 0 decimal degrees, 1 degrees and minutes, 2 degrees, minutes, seconds.
    int coordinateFormat = 0;
    bool inverseSign = false;
    // The decimal separator of the numeric locale.
    char decimal = '.';
    // The field delimiter once found (0 before); it stays for later reads.
    char delimiter = 0;

    // The decimal separator of a locale name such as "en-US" or "de_DE"; false when the name is no
    // locale this system knows.
    static bool DecimalOfLocale(const QString& name, char& decimal);
    // Reads a number in the reader's locale at p (blanks before it skipped); the end of the number,
    // or null when there is none.
    const char* ParseNumber(const char* p, const char* end, double& value) const;

    // One line without its line feed (a CR before it is no part of it). True with a point. False
    // for a line skipped: no delimiter found yet, or nothing but blanks and delimiters; refusal
    // is then empty. False for a line refused, with the reason in refusal ("with a depth that is
    // no number"): an x, y or depth field missing, empty or not read whole as a number of the
    // locale (geographic: with a hemisphere letter, within 90 and 180 degrees; degrees and minutes
    // through the one reader of angle texts), or a tide field that is there but no number.
    // Runs of blanks count as one delimiter; any other delimiter ends a field each time.
    bool ParseLine(const char* begin, const char* end, CShapeVertex& point);

    // Reads every line; the last one needs no line feed. A line longer than kMaxLine ends the
    // reading and is counted as refused. progress receives 0..100 by bytes read and returns false
    // to stop. 0 on success, -1 when the file cannot be read, -2 when stopped. The lines refused
    // are counted by reason in refusals (a file that cannot be read is told there too).
    int ReadFile(const QString& path, std::vector<CShapeVertex>& points,
                 const std::function<bool(int percent)>& progress = {});

    // Why the last line ParseLine refused gave no point.
    QString refusal;
    // The lines ReadFile refused, by reason.
    SReadRefusals refusals;

private:
    bool ReadCoordinate(const char* begin, const char* end, bool isX, double& value, QString& why) const;
    QString FieldName(bool isX) const;
    static QString DecodeField(std::string_view field);
};

#pragma once
// One line of a delimited text file of points: fields split at a separator (an empty field keeps
// its column; only runs of blanks, and runs of TABs with fieldseparator::kTabRuns, count as one
// separator), a number of leading fields skipped, then the two coordinates in the chosen order and
// format and the depth. Numbers are read with the decimal separator of a locale.
#include <QString>
#include <QStringView>

#include "canvas/ShapeVertex.h"
#include "processing/XyzReader.h"

// Separator choices: 0 found in the file, else the character of the entry.
enum EAsciiImportSeparator {
    ASCII_SEPARATOR_AUTO = 0, ASCII_SEPARATOR_COMMA = 1, ASCII_SEPARATOR_TAB = 2, ASCII_SEPARATOR_SPACE = 3,
    ASCII_SEPARATOR_PIPE = 4, ASCII_SEPARATOR_SEMICOLON = 5,
};
// Coordinate field orders: the first field holds y (latitude or northing) for 2 and 4.
enum EAsciiImportOrder {
    ASCII_ORDER_LON_LAT = 1, ASCII_ORDER_LAT_LON = 2, ASCII_ORDER_EAST_NORTH = 3, ASCII_ORDER_NORTH_EAST = 4,
};
// Coordinate formats: decimal in the locale, degrees and decimal minutes, degrees, minutes and
// decimal seconds.
enum EAsciiImportFormat { ASCII_FORMAT_DECIMAL = 0, ASCII_FORMAT_DDMM = 1, ASCII_FORMAT_DDMMSS = 2 };

// Why a line gave no point.
enum EAsciiLineResult {
    ASCII_LINE_POINT = 0,     // read
    ASCII_LINE_BLANK,         // nothing but separators and blanks: no record to refuse
    ASCII_LINE_FIELDS,        // fewer fields than the two coordinates need
    ASCII_LINE_COORDINATE,    // a coordinate field that is no number
    ASCII_LINE_DEPTH,         // a depth field with more than a number
    ASCII_LINE_NO_DEPTH,      // a depth required, its field empty or missing
};

// One line of the file into a point of the file's system.
class CAsciiLineParser {
public:
    static constexpr int kLineBuffer = 2048;

    char separator = ',';
    int skipFields = 0;
    int order = ASCII_ORDER_EAST_NORTH;
    int format = ASCII_FORMAT_DECIMAL;
    // The depth is required: a line whose depth field is empty or missing gives no point, nor
    // does a third field that holds no number. Without it such a line gives the depth 0 (a name
    // written after the coordinates of a waypoint).
    bool depthRequired = false;
    // The locale's decimal separator.
    void SetDecimal(char decimal) { m_numbers.decimal = decimal; }

    // The separator of "Auto": the first of TAB, ";", ",", "|" and a blank that stands in the line
    // and splits it into fields that read as a point in the chosen order and format (blanks may
    // stand inside an angle, "N50 29 22.8,W104 41 2.3"). When none does, the character right
    // after the number that starts the line; false when the line starts with no number, ends
    // there or goes on with a character beyond ASCII.
    bool DetectSeparator(const QString& line, char& separator) const;
    // The first of TAB, ";", ",", "|" and a blank (a space or a TAB) that stands in the line and
    // splits it into fields that read as a point in the chosen order and format; 0 when none does.
    char SeparatorThatReads(QStringView line) const;
    // x (easting or longitude), y and z of the line; false when the line lacks either coordinate.
    // z is 0 when the line has no depth.
    bool ParseLine(const QString& line, CShapeVertex& point) const;
    bool ParseLine(const char16_t* line, qsizetype length, CShapeVertex& point) const;
    // The same, with the reason a line gave no point (EAsciiLineResult). A field is read whole,
    // with blanks around it. Latitudes and longitudes go through the one reader of angle texts
    // as the file holds them: degree, minute and second marks (whatever encoding the file was
    // decoded from), blanks between the parts, a sign or a hemisphere letter for the whole
    // value; decimal degrees written as a plain number of the locale are taken as they are.
    // Grid coordinates are numbers of the locale with an optional hemisphere letter. A third
    // field without a number (a name) gives the depth 0 unless depthRequired; a number with more
    // after it gives no point. A line with two fields (a trailing separator and nothing after it
    // included) or an empty depth field gives the depth 0, unless depthRequired: then no point
    // (ASCII_LINE_NO_DEPTH), never a sounding of 0.
    int ReadLine(const char16_t* line, qsizetype length, CShapeVertex& point) const;

private:
    bool ParseCoordinate(QStringView field, bool isX, double& value) const;
    CXyzReader m_numbers;
};


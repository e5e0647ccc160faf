#pragma once
// Reader of XYZ text files: one point a line, fields split at a delimiter found in the file (tab,
// ";", ",", "|" or blank: the one whose fields read as points), numbers written with the decimal
// separator of a chosen locale, an optional tide column, and projected or geographic coordinates
// (angle texts in decimal degrees, degrees and minutes, or degrees, minutes and seconds).
#include <QString>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "canvas/ShapeVertex.h"
#include "foundation/FieldSeparator.h"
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
    // The field delimiter: the one ReadFile decided on for the file it read last; for ParseLine,
    // 0 decides it on the first line that gives a point.
    char delimiter = 0;

    // The decimal separator of a locale name such as "en-US" or "de_DE"; false when the name is no
    // locale this system knows.
    static bool DecimalOfLocale(const QString& name, char& decimal);
    // Reads a number in the reader's locale at p (blanks before it skipped); the end of the number,
    // or null when there is none.
    const char* ParseNumber(const char* p, const char* end, double& value) const;

    // One line without its line feed (a CR before it is no part of it), UTF-8 or Windows-1252.
    // True with a point. False for a line skipped: no delimiter decided yet (with delimiter 0,
    // the first of tab, ";", ",", "|" and blank the line holds whose fields read as a point is
    // taken), or nothing but blanks and delimiters; refusal is then empty. False for a line
    // refused, with the reason in refusal ("with a depth that is no number"): an x, y or depth
    // field missing, empty or not read whole as a number of the locale (geographic: the whole
    // field through the one reader of angle texts, ReadAngleText, in the coordinate format), or
    // a tide field that is there but no number. Runs of blanks (and of TABs, with
    // fieldseparator::kTabRuns) count as one delimiter; any other delimiter (a TAB included) ends
    // a field each time.
    bool ParseLine(const char* begin, const char* end, CShapeVertex& point);

    // Reads every line of a file through the one reader of text files (CFileAscii: a byte-order
    // mark, UTF-16 and Windows-1252 are decoded); the last line needs no line feed. The delimiter
    // is decided on the file first: of those its lines hold, the one that gives the most points
    // over its first 100 lines with a point, the earlier in the order tab, ";", ",", "|", blank
    // of equals; where a data line holds a TAB, a TAB and a blank both split every line as the
    // data lines of the whole file decide (fieldseparator::DecideTabSplit: at TAB, or at runs of
    // TABs where they prove the columns aligned, which refusals.note then tells). Lines without
    // a digit above the first point (column names) pass silently; every other line that gives no
    // point is refused, and in a file where no delimiter gives a point every line is refused with
    // its reason as split at the first delimiter it holds. A line
    // longer than kMaxLine ends the reading and is counted as refused. progress receives 0..100
    // by text read and returns false to stop. 0 on success, -1 when the file cannot be read (the
    // reason in refusals.fileFault), -2 when stopped. The lines refused are counted by reason in
    // refusals.
    int ReadFile(const QString& path, std::vector<CShapeVertex>& points,
                 const std::function<bool(int percent)>& progress = {});

    // Why the last line ParseLine refused gave no point.
    QString refusal;
    // The lines ReadFile refused, by reason.
    SReadRefusals refusals;

private:
    // The fields of a line split at separator, read as a point; false with the reason in why
    // (empty for a line of nothing but blanks and delimiters).
    bool ReadFields(const char* begin, const char* end, char separator, CShapeVertex& point, QString& why) const;
    // Decides delimiter for a text; false when no delimiter gives a point.
    bool DecideDelimiter(const char* begin, const char* end);
    bool ReadCoordinate(const char* begin, const char* end, bool isX, double& value, QString& why) const;
    QString FieldName(bool isX) const;
    static QString DecodeField(std::string_view field);

    // How "Auto" split the TABs of the file read last.
    fieldseparator::STabSplit m_tabSplit;

};

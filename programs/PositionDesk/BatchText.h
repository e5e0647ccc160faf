#pragma once
// Reading coordinate texts and delimited lines of the batch conversion's text files.
#include <QString>
#include <string_view>
#include <vector>

namespace batchtext {

// Signed decimal degrees of a latitude or longitude text in one of the five formats:
// 0 "DDD.DDDDDD", 1 "DDD MM.MMM", 2 "DDDMM.MMM", 3 "DDD MM SS.SS", 4 "DDDMMSS.SS". A leading "-"
// or a hemisphere letter S or W makes it negative, N and E are allowed; any other letter, or a
// text the format cannot read, is unreadable: ok false and 0.
double ParseCoordinateText(std::string_view text, int format, bool& ok);

// A plain decimal number (easting, northing, height) filling the whole trimmed field.
bool ParseNumber(std::string_view text, double& value);

// Splits a line (without its line end) at the separator (the first character of delimiters) into
// trimmed fields, as every text reader splits its lines (foundation/FieldSeparator.h): every
// separator, a TAB included, ends a field, so an empty field keeps its column; with a blank as
// the separator, columns are aligned with blanks: a run of them counts as one and leading ones
// as none; with fieldseparator::kTabRuns, columns are aligned with TABs: a run of them counts as
// one, a blank between two words is none. A line of nothing but blanks has no field.
void SplitFields(std::string_view line, std::string_view delimiters, std::vector<std::string_view>& fields);

// Whether the line split at separator has two fields that read as coordinates (a plain number or
// a latitude or longitude text in one of the five formats).
bool SplitsIntoCoordinates(std::string_view line, char separator);

// The separator "Autodetect" finds in a line: the first of TAB, ";", ",", "|" and a blank (a
// space or a TAB) that stands in the line and splits it into coordinates (SplitsIntoCoordinates).
// Empty when none does (column names, a blank line). Where a TAB stands in a file's data lines,
// those lines decide whether a TAB or a blank found splits it at TAB or at runs of TABs
// (textconversion::ReadFieldNames).
QString DetectSeparator(std::string_view line);

// The text of a separator choice 1-5; empty for 0 and unknown choices.
QString SeparatorOfChoice(int choice);

} // namespace batchtext

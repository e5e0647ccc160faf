#pragma once
// Batch conversion of a delimited text file of coordinates into a new text file: the X, Y and
// altitude fields are replaced by their converted values, every other field passes through. The
// source is read through the one reader of text files (a byte-order mark, UTF-16 and Windows-1252
// decoded); the new file is written in the source's encoding, with its mark.
#include "PositionDesk/WzdSettings.h"
#include <QStringList>
#include <vector>

namespace textconversion {

// Runs the conversion of the settings' source file into its destination. The destination is
// written to a temporary file beside it and takes its name only when the run completes: a
// cancelled or failed run leaves any earlier file of that name as it was. A line whose X or Y
// field cannot be read, or whose point cannot be converted, fails the run with a message naming
// the line; blank lines pass through.
EBatchEnd Run(const SBatchRun& run);

// The first fields of the source for the layout page: the separator (for choice 0 detected on the
// first lines and stored into the settings, with whether TABs found align the columns, the lines
// then split at their blanks) and the fields of the first line as every line is split. False when
// the file cannot be read or has no separator.
bool ReadFieldNames(SWzdSettings& settings, QStringList& names);

// Up to 'limit' rows for the preview: the raw X, Y and (when set) altitude fields, split as the
// field page lists them.
std::vector<QStringList> ReadPreview(const SWzdSettings& settings, int limit = 26);

} // namespace textconversion

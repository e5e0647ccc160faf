#pragma once
// One conversion of the geoid converter: the reader of the source format fills a grid, the writer
// of the destination format writes it.
#include <QString>

#include "GeoidGridData.h"

// Reads 'path' in format 'id'. A read that yields no heights, or fewer than rows x cols, fails;
// surplus values are dropped, so every writer writes a file that agrees with its own header.
// 0 on success, -1 after a report.
int ReadGeoidFile(int id, const QString& path, GeoidGridData& grid, const GeoidReport& report);

// Writes 'grid' to 'path' in format 'id' (writers may reorder the grid). The read-only formats
// (AusGeoid, Sideris, French) fail with a report. 0 on success.
int WriteGeoidFile(int id, const QString& path, GeoidGridData& grid, const GeoidReport& report);

// True when the format has a writer.
bool GeoidFormatWritable(int id);

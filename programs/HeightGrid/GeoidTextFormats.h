#pragma once
// Readers and writers of the converter's text grid formats: Carlson ".gsf", the ASCII height grid,
// XYZ and YXZ point lists, and the read-only AusGeoid, Sideris and French grids. Each returns 0 on
// success and -1 on failure (after reporting why, where there is something to say).
#include <QString>

#include "GeoidGridData.h"

int ReadCarlsonGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int ReadAsciiGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int ReadXyzGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int ReadYxzGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int ReadAusGeoidGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int ReadSiderisGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int ReadFrenchGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);

// The ASCII grid writer turns the rows of 'grid' round before writing.
int WriteCarlsonGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int WriteAsciiGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int WriteXyzGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int WriteYxzGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);

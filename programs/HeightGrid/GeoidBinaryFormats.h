#pragma once
// Readers and writers of the converter's binary grid formats: ".geo", Trimble ".ggf", NRCan
// ".byn", NGS ".bin", Surfer 6 binary ".grd" and NOAA VDatum ".gtx". Each returns 0 on success and
// -1 on failure (after reporting why, where there is something to say).
#include <QString>

#include "GeoidGridData.h"

int ReadGeoGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int ReadTrimbleGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int ReadNrcanGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int ReadNgsGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int ReadSurferGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int ReadVdatumGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);

// Writers of north-first formats turn the rows of 'grid' round before writing; the NGS writer
// moves negative longitudes by 360 in 'grid'.
int WriteGeoGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int WriteTrimbleGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int WriteNrcanGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int WriteNgsGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int WriteSurferGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);
int WriteVdatumGrid(const QString& path, GeoidGridData& grid, const GeoidReport& report);

#pragma once
// The readers of side-scan sources that fill a side-scan file (CSideScanFile::Import): installed
// once by the program before the first import.
#include <QString>

class CSideScanFile;

// Installs the readers of every side-scan format built (2 XTF, 9 side-imaging recordings, 16 sonar
// logs, 17 SportScan, 18 YellowFin).
void RegisterSideScanReaders();

// XTF side-scan pings into the file: one port and one starboard ping per sonar ping, samples from
// the transducer outward. Positions the file stores projected are turned into WGS 84 degrees with
// the file's coordinate system (which must name a grid). False when the reader fails.
bool ImportSideScanXtf(CSideScanFile& file, const QString& path);

// The side-imaging recording of a DAT file (its B002 and B003 channels), ranges from the file's
// sound velocity. False when the DAT file cannot be read.
bool ImportSideScanHumminbird(CSideScanFile& file, const QString& path);
// The combined side-scan channel of a sonar log (".sl2", ".sl3"). False when the file cannot be
// read or is not such a log.
bool ImportSideScanLowrance(CSideScanFile& file, const QString& path);
// SportScan (".81s") and YellowFin (".872") recordings; false when they give no ping.
bool ImportSideScan81S(CSideScanFile& file, const QString& path);
bool ImportSideScan872(CSideScanFile& file, const QString& path);

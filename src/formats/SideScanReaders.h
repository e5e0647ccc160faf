#pragma once
// The readers of side-scan sources that fill a side-scan file (CSideScanFile::Import): installed
// once by the program before the first import.
#include <QString>

class CSideScanFile;

// Installs the readers of every side-scan format built (2 XTF).
void RegisterSideScanReaders();

// XTF side-scan pings into the file: one port and one starboard ping per sonar ping, samples from
// the transducer outward. Positions the file stores projected are turned into WGS 84 degrees with
// the file's coordinate system (which must name a grid). False when the reader fails.
bool ImportSideScanXtf(CSideScanFile& file, const QString& path);

#include "formats/SideScanReaders.h"

#include <QFile>
#include <algorithm>
#include <cstdio>

#include "echogram/SideScanFile.h"
#include "formats/FileXtf.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"

void RegisterSideScanReaders()
{
    CSideScanFile::RegisterReader(2, &ImportSideScanXtf);
}

bool ImportSideScanXtf(CSideScanFile& file, const QString& path)
{
    CFileXtf reader;
    CCfg* cfg = file.GetCfg();
    const CCoordSys wgs84;
    bool projected = false;
    bool refused = false;
    auto take = [&](CXtfSideScanPing&& ping) {
        if (refused)
            return;
        double x = ping.longitude, y = ping.latitude;
        if (projected) {
            if (!cfg || file.coordinateSystem.gridId == 0) {
                refused = true;
                return;
            }
            if (cfg->Transform(x, y, file.coordinateSystem, wgs84) != 0)
                return;
        }
        SSideScanNav nav;
        nav.time = ping.time;
        nav.x = x;
        nav.y = y;
        nav.speed = static_cast<float>(ping.speed);
        nav.heading = static_cast<float>(ping.heading);
        nav.shipHeading = static_cast<float>(ping.secondHeading);
        // XTF stores the port side outermost sample first; the reader has turned it round, so both
        // channels run from the transducer outward as the side-scan file holds them.
        nav.altitude = ping.port.altitude;
        file.AddPing(nav, ECHO_CHANNEL_PORT, static_cast<float>(ping.port.slantRange), ping.port.samples);
        if (ping.hasStarboard) {
            nav.altitude = ping.starboard.altitude;
            file.AddPing(nav, ECHO_CHANNEL_STARBOARD, static_cast<float>(ping.starboard.slantRange), ping.starboard.samples);
        }
    };
    // The navigation units are known once the header is read, before the first ping.
    CXtfReader probe;
    if (std::FILE* in = std::fopen(QFile::encodeName(path).constData(), "rb")) {
        if (probe.ReadFileHeader(in))
            projected = probe.NavigationUnits() != 3;
        std::fclose(in);
    }
    if (reader.ImportSideScan(path, take) != 0)
        return false;
    if (refused) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[XTF-Import] The positions of the file are projected and no projection was chosen for them; the file is not "
                  "imported (%s).",
                  qUtf8Printable(path));
        return false;
    }
    return true;
}

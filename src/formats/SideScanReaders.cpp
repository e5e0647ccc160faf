/*
 * Fills a side-scan file from five kinds of sonar recording. Registration puts the import
 * functions into the table of CSideScanFile under their format codes, and an import reaches them
 * through it. Four of them have a decoder collect the whole recording into a vector of CSonarPing
 * and pass that to AddSonarPings, so a decode that fails adds nothing to the file. XTF works
 * differently: its pings arrive one by one through a callback, which may have to transform their
 * positions before adding them.
 */
#include "formats/SideScanReaders.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstdio>

#include "echogram/SideScanFile.h"
#include "formats/FileHumminbird.h"
#include "formats/FileImagenex.h"
#include "formats/FileLow.h"
#include "formats/EchoRecordOut.h"
#include "formats/FileXtf.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"

void RegisterSideScanReaders()
{
    CSideScanFile::RegisterReader(2, &ImportSideScanXtf);
    CSideScanFile::RegisterReader(9, &ImportSideScanHumminbird);
    CSideScanFile::RegisterReader(16, &ImportSideScanLowrance);
    CSideScanFile::RegisterReader(17, &ImportSideScan81S);
    CSideScanFile::RegisterReader(18, &ImportSideScan872);
}

namespace {

// Hands decoded pings to the side-scan file (positions in WGS84 degrees, samples from the
// transducer outward).
void AddSonarPings(CSideScanFile& file, const std::vector<CSonarPing>& pings)
{
    // The longitude goes into x and the latitude into y. A channel other than SONAR_SIDE_PORT ends
    // up on starboard, so 6 gives port and 7 gives starboard, but a ping left at the default 0
    // would also count as starboard.
    for (const CSonarPing& p : pings) {
        SSideScanNav nav;
        nav.pingNumber = p.pingNumber;
        nav.time = p.time;
        nav.altitude = p.altitude;
        nav.x = p.longitude;
        nav.y = p.latitude;
        nav.speed = p.speed;
        nav.heading = p.heading;
        nav.shipHeading = p.shipHeading;
        nav.sourceFlagA = p.flagA;
        nav.sourceFlagB = p.flagB;
        file.AddPing(nav, p.channel == SONAR_SIDE_PORT ? ECHO_CHANNEL_PORT : ECHO_CHANNEL_STARBOARD, p.range, p.samples);
    }
}

} // namespace

bool ImportSideScanHumminbird(CSideScanFile& file, const QString& path)
{
    std::vector<CSonarPing> pings;
    CFileHumminbird reader;
    if (reader.Import(path, file.SoundVelocity, pings) != 0)
        return false;
    AddSonarPings(file, pings);
    // Sorting has to wait until the pings are in the file, because AddSonarPings appends them in
    // the order the decoder delivered them. The other formats here keep that order.
    file.SortPingsByTime();
    return true;
}

bool ImportSideScanLowrance(CSideScanFile& file, const QString& path)
{
    WriteLogF(GetTimeSeconds(), LOG_INFO, "Processing", "[Lowrance-Import] Starting import of Lowrance data file: [%s].",
              qUtf8Printable(path));
    QByteArray bytes;
    // The decoder below works on a memory block, so the whole log is read first. This also lets
    // the log tell an unreadable file from one with the wrong format.
    if (!ReadWholeFile(path, bytes)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[Lowrance-Import] Failed to import Lowrance data file: The specified data file could not be found or is "
                  "inaccessible: [%s].",
                  qUtf8Printable(path));
        return false;
    }
    std::vector<CSonarPing> pings;
    CFileLow reader;
    if (!reader.ReadSideScan(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()), pings)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[Lowrance-Import] Failed to import Lowrance data file: The specified data file contains an invalid data format "
                  "(not SL2,SL3 or SLG compatible): [%s].",
                  qUtf8Printable(path));
        return false;
    }
    AddSonarPings(file, pings);
    // A warning means the log was decoded only in part. The pings found are already in the file
    // and the result is still true, so the caller learns of the gap only from the log.
    if (!reader.Warning().isEmpty()) {
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing",
                  "[Lowrance-Import] The file [%s] has been imported as sidescan image in part. %s", qUtf8Printable(path),
                  qUtf8Printable(reader.Warning()));
        return true;
    }
    WriteLogF(GetTimeSeconds(), LOG_SUCCESS, "Processing",
              "[Lowrance-Import] Successfully imported Lowrance data file as sidescan image: [%s].", qUtf8Printable(path));
    return true;
}

bool ImportSideScan81S(CSideScanFile& file, const QString& path)
{
    std::vector<CSonarPing> pings;
    if (CFileImagenex::Import81S(path, pings) != 0)
        return false;
    AddSonarPings(file, pings);
    return true;
}

bool ImportSideScan872(CSideScanFile& file, const QString& path)
{
    std::vector<CSonarPing> pings;
    // The pings are collected locally and added only on a zero result, so a failure leaves the
    // side-scan file as it was.
    if (CFileImagenex::Import872(path, pings) != 0)
        return false;
    AddSonarPings(file, pings);
    return true;
}

bool ImportSideScanXtf(CSideScanFile& file, const QString& path)
{
    CFileXtf reader;
    CCfg* cfg = file.GetCfg();
    const CCoordSys wgs84;
    bool projected = false;
    bool refused = false;
    // Runs once for each ping the reader delivers. It returns nothing and so cannot stop the
    // reader; once refused is set, the remaining pings are skipped here and the function fails
    // after the reader is done. It captures projected by reference, which is why that flag can
    // still be set further down, before ImportSideScan starts.
    auto take = [&](CXtfSideScanPing&& ping) {
        if (refused)
            return;
        double x = ping.longitude, y = ping.latitude;
        if (projected) {
            if (!cfg || file.coordinateSystem.gridId == 0) {
                refused = true;
                return;
            }
            // Transform overwrites x and y in place, from the file's coordinate system to WGS 84.
            // A ping that cannot be transformed is left out on both channels, and the import goes
            // on.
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
        // The same nav record serves both sides. Only the altitude differs, so it must be set
        // again before the starboard ping is added.
        if (ping.hasStarboard) {
            nav.altitude = ping.starboard.altitude;
            file.AddPing(nav, ECHO_CHANNEL_STARBOARD, static_cast<float>(ping.starboard.slantRange), ping.starboard.samples);
        }
    };
    // The navigation units are known once the header is read, before the first ping.
    CXtfReader probe;
    if (std::FILE* in = std::fopen(QFile::encodeName(path).constData(), "rb")) {
        // Units of 3 are taken as degrees and any other value as projected. If the file does not
        // open or its header cannot be read, projected stays false and the outcome is left to
        // ImportSideScan.
        if (probe.ReadFileHeader(in))
            projected = probe.NavigationUnits() != 3;
        std::fclose(in);
    }
    if (reader.ImportSideScan(path, take) != 0)
        return false;
    // Tested only after the reader has succeeded. The flag is raised by a ping, so a projected
    // file that delivers no ping is not refused here.
    if (refused) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[XTF-Import] The positions of the file are projected and no projection was chosen for them; the file is not "
                  "imported (%s).",
                  qUtf8Printable(path));
        return false;
    }
    return true;
}

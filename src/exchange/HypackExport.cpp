/*
 * Exports selected raw data files as HYPACK files, in the project's map system or in a detected
 * UTM zone, and lists the written ones in a catalogue. A selection is a string of names separated
 * by semicolons, which Matching resolves to files in that order. DetectProjection may be called
 * first to set the target; Export then names each file, has ExportFile convert and write a copy of
 * it, and writes the catalogue last. OutputPaths gives the same paths beforehand, because both
 * number the files alike.
 */
#include "exchange/HypackExport.h"

#include <QFile>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataPosition.h"
#include "formats/FileHypack.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"
#include "geodesy/Cfg.h"
#include "processing/SoundingExport.h"

namespace {

void HypackLog(int level, const QString& text)
{
    WriteLogText(GetTimeSeconds(), level, QStringLiteral("Processing"), text);
}

} // namespace

// Names are compared exactly and the result follows the selection, not the collection: "B;A;"
// gives B, then A. Unknown names are passed over, a name given twice yields its file twice, and
// files sharing a name are all returned.
std::vector<CRawDataFile*> CHypackExport::Matching(const QString& selection) const
{
    std::vector<CRawDataFile*> out;
    if (!files)
        return out;
    for (const QString& name : selection.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        for (CRawDataFile* file : files->Files())
            if (file->name == name)
                out.push_back(file);
    return out;
}

bool CHypackExport::DetectProjection(const QString& selection)
{
    if (!cfg || !files || selection.isEmpty() || selection.contains(QLatin1Char('<'))
        || selection.contains(QLatin1Char('>')))
        return false;
    HypackLog(LOG_INFO, QStringLiteral("[HYPACK-Export] Detecting best map projection for the selected raw data..."));
    // The bounds start reversed so that the first real coordinate replaces them. lowest() is
    // needed because min() of a double is the smallest positive value, which would be wrong for
    // negative coordinates.
    double minE = std::numeric_limits<double>::max(), minN = minE;
    double maxE = std::numeric_limits<double>::lowest(), maxN = maxE;
    bool any = false;
    for (CRawDataFile* file : Matching(selection))
        any = file->GetGridExtent(minE, minN, maxE, maxN) || any;
    if (!any) {
        // Without positions there is no centre to place: the positions (none) stay as they are.
        HypackLog(LOG_WARNING, QStringLiteral("[HYPACK-Export] No positions found in the selected raw data, the map "
                                              "projection could not be detected."));
        return false;
    }
    HypackLog(LOG_INFO, FormatText("[HYPACK-Export] Projected boundaries of the selected raw data files detected: "
                                   "[%.3lf, %.3lf, %.3lf, %.3lf].",
                                   minE, minN, maxE, maxN));
    double latitude = 0.0, longitude = 0.0;
    // Northing goes in first and latitude comes out first; 0 means success.
    if (cfg->MapToWGS84((minN + maxN) / 2.0, (minE + maxE) / 2.0, latitude, longitude) != 0)
        return false;
    HypackLog(LOG_INFO, FormatText("[HYPACK-Export] Geographic center position of the data to export: [Lon: %.8lf "
                                   "deg, Lat: %.8lf deg].",
                                   longitude, latitude));
    // Zones are 6 degrees wide, counted from 180 degrees west. Longitude 4.5 gives 184.5 / 6 + 1 =
    // 31.75, so zone 31, and with a northern latitude code 32631; longitude 151.2 in the south
    // gives zone 56 and 32756.
    const int z = static_cast<int>((longitude + 180.0) / 6.0 + 1.0);
    const int code = (latitude >= 0.0 ? 32600 : 32700) + z;
    HypackLog(LOG_INFO, FormatText("[HYPACK-Export] Detected best projection for selected raw data: [UTM Zone %d%c].", z,
                                   latitude >= 0.0 ? 'N' : 'S'));
    HypackLog(LOG_INFO, FormatText("[HYPACK-Export] Loading projection from database [EPSG#:%d].", code));
    // Loaded into a local first, so a failure leaves target and any earlier detection as they
    // were.
    CCoordSys loaded;
    if (cfg->LoadGrid(code, loaded) != 0)
        return false;
    target = loaded;
    zone = z;
    epsg = code;
    detected = true;
    return true;
}

// Sequence 7 with a first record at 14:05 local time gives "007_1405.raw". The sequence keeps
// files apart that start in the same minute.
QString CHypackExport::FileName(int sequence, const CRawDataFile& file)
{
    if (file.records.empty())
        return QString();
    const double time = file.records.front()->time;
    const bool usable = time > -1e12 && time < 1e12;   // NaN fails both
    // The range test keeps the conversion to time_t defined; a time outside it is named as time 0.
    // floor() rounds times before 1970 down as well, where a plain cast would round towards zero.
    const std::time_t t = usable ? static_cast<std::time_t>(std::floor(time)) : 0;
    std::tm parts{};
    // A time that has no local form is named by its UTC time instead.
    if (!localtime_r(&t, &parts) && !gmtime_r(&t, &parts))
        parts = std::tm{};
    return QString::asprintf("%03d_%02d%02d.raw", sequence, parts.tm_hour, parts.tm_min);
}

QString CHypackExport::PathOf(const QString& name) const
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + name;
}

QStringList CHypackExport::OutputPaths(const QString& selection) const
{
    QStringList paths;
    int sequence = 0;
    for (CRawDataFile* file : Matching(selection)) {
        // The sequence advances for a file without records too, as it does in Export, so the paths
        // match the names written there.
        const QString name = FileName(++sequence, *file);
        paths << (name.isEmpty() ? QString() : PathOf(name));
    }
    return paths;
}

QString CHypackExport::CataloguePath() const
{
    return PathOf(SafeExportFileName(projectName) + QStringLiteral(".log"));
}

// Works on a clone because the positions are overwritten with target coordinates; the project's
// own records stay in the map system. Needs cfg, which Export checks beforehand.
bool CHypackExport::ExportFile(CRawDataFile* file, const QString& path)
{
    std::unique_ptr<CRawDataFile> copy(file->Clone());
    if (!copy) {
        HypackLog(LOG_WARNING, QStringLiteral("[HYPACK-Export] Skipping a file because the software was unable to clone "
                                              "the data (out of memory?)."));
        return false;
    }
    const CCoordSys map = cfg->GetMapCoordSys();
    if (!map.IsEqual(target)) {
        for (CRawData* r : copy->records) {
            // Flag 2 marks a position that has grid coordinates; those without it have nothing to
            // convert.
            if (r->type != RAWDATA_POSITION || !(r->flags & 2))
                continue;
            auto* p = static_cast<CRawDataPosition*>(r);
            double x = p->easting, y = p->northing;
            if (cfg->Transform(x, y, map, target) == 0) {
                p->easting = x;
                p->northing = y;
            } else {
                p->flags &= static_cast<WORD>(~2);   // no false grid coordinates in the target system
            }
        }
    }
    CFileHypack writer;
    return writer.Export(path, copy.get(), target, cfg) == 0;
}

CHypackExport::Result CHypackExport::Export(const QString& selection)
{
    Result result;
    // Without cfg nothing can be converted, so each matching file is reported as failed under its
    // raw data name.
    if (!cfg) {
        for (CRawDataFile* file : Matching(selection))
            result.failed << file->name;
        return result;
    }
    // Without a detection the map system is taken anew on every run, so a later change of it is
    // followed and a target set by hand is replaced.
    if (!detected)
        target = cfg->GetMapCoordSys();
    int sequence = 0;
    for (CRawDataFile* file : Matching(selection)) {
        const QString name = FileName(++sequence, *file);
        if (name.isEmpty()) {
            HypackLog(LOG_WARNING, FormatText("[HYPACK-Export] Skipping raw data file [%s], it holds no records.",
                                              qUtf8Printable(file->name)));
            result.failed << file->name;
            continue;
        }
        // A failed file does not end the run; the others are still written and catalogued.
        if (ExportFile(file, PathOf(name)))
            result.written << name;
        else
            result.failed << PathOf(name);
    }
    HypackLog(LOG_INFO, QStringLiteral("[HYPACK-Export] Writing HYPACK catalog file..."));
    // With nothing written there is no catalogue, and catalogueFailed stays false: that flag is
    // for a catalogue that was tried and could not be written.
    if (result.written.isEmpty()) {
        HypackLog(LOG_ERROR, QStringLiteral("[HYPACK-Export] Failed to write catalog file. No raw data files were "
                                            "created in this run."));
        return result;
    }
    const QString path = CataloguePath();
    QByteArray text;
    for (const QString& name : result.written)
        text += name.toUtf8() + "\r\n";
    QString why;
    if (!WriteWholeFile(path, text, &why)) {
        HypackLog(LOG_ERROR, FormatText("[HYPACK-Export] Failed to write catalog file [%s] (%s); a file that was there is "
                                        "left as it was.",
                                        qUtf8Printable(path), qUtf8Printable(why)));
        result.catalogueFailed = true;
        return result;
    }
    result.catalogue = path;
    HypackLog(LOG_SUCCESS, FormatText("[HYPACK-Export] Successfully written %ld entries to the catalog file: [%s].",
                                      static_cast<long>(result.written.size()), qUtf8Printable(path)));
    return result;
}

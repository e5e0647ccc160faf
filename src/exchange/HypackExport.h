#pragma once
// Raw data files exported as HYPACK raw files in the UTM zone of their positions, with a
// catalogue listing the files written. The files are named "NNN_HHMM.raw" after their place in
// the selection and the local time of their first record.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "geodesy/CoordSys.h"

class CCfg;
class CRawDataFile;
class CRawDataFiles;

class CHypackExport {
public:
    CRawDataFiles* files = nullptr;
    CCfg* cfg = nullptr;
    QString folder;
    QString projectName;   // names the catalogue "<project>.log"

    // The system the positions are written in; the project's map system until a detection
    // found a zone.
    CCoordSys target;
    bool detected = false;
    int zone = 0;
    int epsg = 0;

    // The files of the collection named in a selection ("NAME;NAME;"), in its order.
    std::vector<CRawDataFile*> Matching(const QString& selection) const;

    // Picks the UTM zone (WGS 84, EPSG 326zz north of the equator, 327zz south) of the centre of
    // the grid extent of the selected files. False, with the target left as it was, when no
    // selected file has more than two positions or the zone's system cannot be loaded.
    bool DetectProjection(const QString& selection);

    // "NNN_HHMM.raw" for the sequence number and the local time of the first record; empty for
    // a file without records.
    static QString FileName(int sequence, const CRawDataFile& file);
    // The output paths of the selection, in order, with an empty entry for a file without records.
    QStringList OutputPaths(const QString& selection) const;

    struct Result {
        QStringList written;   // file names, as the catalogue lists them
        QStringList failed;    // paths (or raw data file names when nothing could be named)
        QString catalogue;     // path of the catalogue; empty when none was written
        bool catalogueFailed = false;
    };
    // Exports every selected file and writes the catalogue of those written.
    Result Export(const QString& selection);
    // The catalogue's path: the project's name (made safe as a file name) with ".log".
    QString CataloguePath() const;

private:
    QString PathOf(const QString& name) const;
    bool ExportFile(CRawDataFile* file, const QString& path);
};

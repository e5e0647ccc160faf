#pragma once
// Sounding sets written as delimited text: the column catalogue of the text exports, the rules of
// a field list, the geographic text formats and the writer of one CSV file per set or of one
// merged file.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "foundation/UnitConverter.h"
#include "geodesy/CoordSys.h"

class CCfg;
class CSounding;
struct CSoundingRecord;
class CSoundings;
class QIODevice;

// One column a text export understands: a single identifier bit and its name.
struct CExportField {
    int bit = 0;
    QString name;
    std::uint64_t Id() const { return std::uint64_t(1) << bit; }
};

namespace ExportFields {
// Catalogue kinds: which export's columns.
enum Kind { Matrix = 1, Records = 4, Waypoints = 8, Comments = 16, Boundary = 32, Route = 128, Envelope = 256 };
// The columns of a kind in the order the chooser lists them; empty for an unknown kind.
std::vector<CExportField> Catalogue(int kind);
// The names of a field list: split at "," (runs count as one), each trimmed; the list ends at the
// first name that is empty after trimming.
QStringList Tokens(const QString& fieldList);
} // namespace ExportFields

// Text of a geographic coordinate in degrees: 0 "DDD.DDDDDDDDD", 1 "D MM.MMM", 2 "D MM S.SSSS".
// Rounded to the digits printed, minutes and seconds carry into the next unit; the sign is kept
// for any value that does not round to zero, and zero is never written with a minus.
QString FormatGeographic(double degrees, int format);

// A sounding set name as a file name of the output folder: path separators, characters that file
// systems refuse, control characters and leading dots become "_" (an empty name is "_"), so that a
// name never leads outside the folder nor makes a hidden file.
QString SafeExportFileName(const QString& setName);

struct CSoundingExportSettings {
    QString folder;
    QString fieldList = QStringLiteral("Easting,Northing,Corrected Depth (Hi)");
    char separator = ',';
    bool header = true;
    bool merge = false;
    CCoordSys destination;          // of the grid columns
    std::int32_t unit = 0;          // of depths, heights, tide, draft and corrections
    int geographicFormat = 0;
    bool reversed = false;          // elevation mode ("Reversed" survey option)
};

// Separator choices of the export dialog, in order: Space, Comma, Tab, Pipe, SemiColon.
char ExportSeparator(int index);

class CSoundingExporter {
public:
    // cfg gives the project's map system, the transformations and the date texts; units the
    // conversion from the map system's vertical unit. Either may be null (no conversion then).
    CSoundingExporter(const CSoundingExportSettings& settings, CCfg* cfg, const CUnitConverter* units);

    // The complaint about the field list for the destination system, empty when it suits.
    QString CheckFields() const;
    bool WantsGeographic() const { return m_wantsGeographic; }
    bool WantsGrid() const { return m_wantsGrid; }

    // The header line (without line end).
    QByteArray HeaderLine() const;
    // Appends one record's line with its CR LF.
    void AppendRecord(QByteArray& out, const CSoundingRecord& record);
    // Header (when asked) and every record of the sets, to the device; false on a write error.
    bool Write(QIODevice& device, const std::vector<const CSounding*>& sets);

    // The sets of a selection ("NAME;NAME;"), each name once, in selection order; sets of the same
    // name in list order.
    static std::vector<const CSounding*> SelectedSets(const CSoundings& soundings, const QString& selection);
    // The files the export would write for a selection.
    QStringList OutputFiles(const CSoundings& soundings, const QString& selection) const;

    struct Result {
        QStringList written;   // file paths
        QStringList failed;    // file paths that could not be written completely
        QStringList reasons;   // why, one for each of failed
    };
    // Writes the files of the selection into the folder. Sets whose safe names coincide go to
    // "NAME_2.csv", "NAME_3.csv"... so that none overwrites another.
    Result Export(const CSoundings& soundings, const QString& selection);

private:
    void ComputePositions(double easting, double northing);

    CSoundingExportSettings m_settings;
    CCfg* m_cfg;
    CCoordSys m_project;
    CCoordSys m_wgs84;
    bool m_haveProject = false;
    bool m_transformGrid = false;
    bool m_wantsGeographic = false;
    bool m_wantsGrid = false;
    CUnitConversion m_unit;
    std::vector<int> m_columns;   // catalogue bit per token, -1 for an unknown name
    QStringList m_tokens;
    double m_easting = 0, m_northing = 0, m_longitude = 0, m_latitude = 0;
};

/*
 * Turns sounding records into lines of delimited text and writes them to one CSV file per set or
 * to a single merged file. The constructor resolves the field list once into catalogue bits and
 * notes which coordinate pairs are needed. HeaderLine and AppendRecord both walk that column list,
 * so header and data cells line up. AppendRecord leaves the position of the current record in
 * members, so one exporter must not format records on two threads at once. Export ties it
 * together: SelectedSets picks the sets, OutputFiles names the files, and Write fills each one in
 * chunks.
 */
#include "processing/SoundingExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"
#include "geodesy/Cfg.h"
#include "project/Soundings.h"

namespace {

// kinds is a sum of ExportFields::Kind flags, so one row can serve several exports: 1 | 32 | 256
// offers a column to Matrix, Boundary and Envelope. The bit also selects the case in AppendRecord,
// so the two must change together.
struct CatalogueRow {
    int bit;
    const char* name;
    int kinds;
};

// Every column of the text exports with the kinds that know it, in bit order.
const CatalogueRow kSndExportColumns[] = {
    {0, "Easting", 1 | 4 | 8 | 16 | 32 | 128},
    {1, "Northing", 1 | 4 | 8 | 16 | 32 | 128},
    {2, "Longitude", 1 | 4 | 8 | 16 | 32 | 128},
    {3, "Latitude", 1 | 4 | 8 | 16 | 32 | 128},
    {4, "Raw Depth (Hi)", 4},
    {5, "Corrected Depth (Hi)", 4},
    {6, "Elevation (Hi)", 4},
    {7, "Raw Depth (Lo)", 4},
    {8, "Corrected Depth (Lo)", 4},
    {9, "Elevation (Lo)", 4},
    {10, "Z-Value", 1 | 32 | 256},
    {11, "Ellipsoidal Height", 4},
    {12, "Orthometric Height", 4},
    {13, "Date (short)", 4 | 256},
    {14, "Date (long)", 4 | 256},
    {15, "Time", 4 | 256},
    {16, "Tide", 4},
    {17, "Draft", 4},
    {18, "Heading", 4},
    {19, "Speed", 4},
    {20, "S/V Correction", 4},
    {21, "Sensor Value #1", 4},
    {22, "Sensor Value #2", 4},
    {23, "Sensor Value #3", 4},
    {26, "Comment", 16},
    {27, "Object Name", 1 | 8 | 128},
    {28, "Bottom Loss (Hi)", 4},
    {29, "Bottom Loss (Lo)", 4},
    {30, "Reflectivity (Hi)", 4},
    {31, "Reflectivity (Lo)", 4},
    {32, "Density (Hi)", 4},
    {33, "Density (Lo)", 4},
    {34, "Porosity (Hi)", 4},
    {35, "Porosity (Lo)", 4},
    {36, "Ping#", 256},
    {37, "Channel", 256},
    {38, "Range (min)", 256},
    {39, "Range (max)", 256},
    {40, "Index (offset)", 256},
    {41, "Number of samples", 256},
};

const char* SndExportColumnName(int bit)
{
    for (const CatalogueRow& row : kSndExportColumns)
        if (row.bit == bit)
            return row.name;
    return "";
}

// Fixed-point text of a value; a value that rounds to zero is written without a minus.
void AppendFixed(QByteArray& out, double value, int precision)
{
    // Room for ordinary values at the precisions used here. A huge one such as 1e300 does not fit,
    // to_chars reports an error, and the QByteArray fallback writes it instead.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (error != std::errc()) {
        out += QByteArray::number(value, 'f', precision);
        return;
    }
    const char* begin = buffer;
    // Only a text made up wholly of zeros and the point loses its sign: -0.0004 at precision 3
    // gives "-0.000" and is written "0.000", while -0.0006 stays "-0.001".
    if (*begin == '-') {
        bool zero = true;
        for (const char* c = begin + 1; c < end && zero; ++c)
            zero = *c == '0' || *c == '.';
        if (zero)
            ++begin;
    }
    out.append(begin, end - begin);
}

// Not-a-number and infinities count as absent along with the kNoData marker, so they end up as
// empty cells rather than as text such as "nan".
bool IsAbsent(double value)
{
    return value == kNoData || !std::isfinite(value);
}

} // namespace

std::vector<CExportField> ExportFields::Catalogue(int kind)
{
    std::vector<CExportField> result;
    if (kind == Envelope) {
        // The envelope columns have an order of their own, ping and channel first, which the
        // bit-ordered table cannot give.
        for (int bit : {36, 37, 13, 14, 15, 10, 38, 39, 40, 41})
            result.push_back({bit, QString::fromLatin1(SndExportColumnName(bit))});
        return result;
    }
    // Exactly one known kind is accepted. Without this test a sum such as Matrix | Records would
    // pass the mask below and mix the columns of both.
    if (kind != Matrix && kind != Records && kind != Waypoints && kind != Comments && kind != Boundary && kind != Route)
        return result;
    for (const CatalogueRow& row : kSndExportColumns)
        if (row.kinds & kind)
            result.push_back({row.bit, QString::fromLatin1(row.name)});
    return result;
}

QStringList ExportFields::Tokens(const QString& fieldList)
{
    QStringList tokens;
    // SkipEmptyParts drops only parts with no characters at all; a part of blanks survives the
    // split and stops the loop. "Easting,,Northing" gives both names, "Easting, ,Northing" gives
    // only Easting.
    for (const QString& part : fieldList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString token = part.trimmed();
        if (token.isEmpty())
            break;
        tokens << token;
    }
    return tokens;
}

QString FormatGeographic(double degrees, int format)
{
    if (!std::isfinite(degrees))
        return QString();
    // The whole-number formats split the magnitude and put the sign in front themselves, because
    // dividing a negative total would give every part a minus.
    const double magnitude = std::fabs(degrees);
    const bool negative = degrees < 0;
    QByteArray out;
    switch (format) {
    case 0:
        AppendFixed(out, degrees, 9);
        return QString::fromLatin1(out);
    case 1: {
        // Thousandths of a minute, rounded once: the carry follows.
        const long long total = std::llround(magnitude * 60000.0);
        // The sign depends on the rounded total: -0.000001 degrees is 0.06 thousandths of a
        // minute, rounds to 0 and is written "0 00.000". For the carry, 9.99999999 degrees rounds
        // to 600000 and becomes "10 00.000", not "9 60.000".
        if (negative && total != 0)
            out += '-';
        out += QByteArray::number(total / 60000);
        out += ' ';
        const long long rest = total % 60000;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%02lld.%03lld", rest / 1000, rest % 1000);
        out += buffer;
        return QString::fromLatin1(out);
    }
    case 2: {
        // Ten-thousandths of a second.
        const long long total = std::llround(magnitude * 36000000.0);
        if (negative && total != 0)
            out += '-';
        // A degree holds 36000000 units, a minute 600000 and a second 10000. For 12.5125 degrees
        // the total is 450450000: 12 degrees, rest 18450000, which is 30 minutes and 450000 units,
        // so the text is "12 30 45.0000". Minutes are padded to two digits, whole seconds are not.
        out += QByteArray::number(total / 36000000);
        const long long rest = total % 36000000;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, " %02lld %lld.%04lld", rest / 600000, (rest % 600000) / 10000,
                      rest % 10000);
        out += buffer;
        return QString::fromLatin1(out);
    }
    default: return QString();
    }
}

QString SafeExportFileName(const QString& setName)
{
    QString name;
    name.reserve(setName.size());
    for (const QChar c : setName) {
        const bool refused = c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c);
        name += refused ? QLatin1Char('_') : c;
    }
    // Trimmed before the dots are looked at, since a blank in front would hide them from the loop
    // below: " ../x" is " .._x" after the replacement, then ".._x", then "___x".
    name = name.trimmed();
    // Leading dots would make "." or ".." or a hidden file.
    for (int i = 0; i < name.size() && name[i] == QLatin1Char('.'); ++i)
        name[i] = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("_");
    return name;
}

char ExportSeparator(int index)
{
    // The order must match the choices of the dialog, as the index is all that is passed. An index
    // outside 0 to 4 falls back to the comma.
    static const char kSeparators[] = {' ', ',', '\t', '|', ';'};
    return index >= 0 && index < 5 ? kSeparators[index] : ',';
}

CSoundingExporter::CSoundingExporter(const CSoundingExportSettings& settings, CCfg* cfg, const CUnitConverter* units)
    : m_settings(settings), m_cfg(cfg)
{
    if (m_cfg) {
        m_project = m_cfg->GetMapCoordSys();
        m_haveProject = true;
    }
    m_tokens = ExportFields::Tokens(settings.fieldList);
    const std::vector<CExportField> catalogue = ExportFields::Catalogue(ExportFields::Records);
    for (const QString& token : m_tokens) {
        // Names are compared exactly, case included. An unknown name keeps its place as -1, giving
        // an empty cell in the header and in every record, so the columns after it do not shift.
        int bit = -1;
        for (const CExportField& field : catalogue)
            if (field.name == token) {
                bit = field.bit;
                break;
            }
        m_columns.push_back(bit);
        m_wantsGeographic = m_wantsGeographic || bit == 2 || bit == 3;
        m_wantsGrid = m_wantsGrid || bit == 0 || bit == 1;
    }
    // A destination without a projection method leaves the grid columns in the project's own
    // system, and equal systems need no work. Because m_haveProject is part of the test, a true
    // flag also guarantees that m_cfg is not null.
    m_transformGrid = m_haveProject && settings.destination.projectionMethod != 0 &&
                      !settings.destination.IsEqual(m_project);
    if (units)
        m_unit = units->Resolve(m_haveProject ? m_project.verticalUnit : 0, settings.unit);
}

// A projection method of 0 stands for a geographic destination here. Export does not call this
// check, so the caller has to do so before it starts.
QString CSoundingExporter::CheckFields() const
{
    const bool projected = m_settings.destination.projectionMethod != 0;
    if (!m_wantsGrid && projected)
        return QStringLiteral("When the destination projection is projected, for instance UTM, please make sure the "
                              "Easting and Northing fields are selected.");
    if (!m_wantsGeographic && !projected)
        return QStringLiteral("When the destination projection is geographic, for instance WGS84, please make sure "
                              "the Latitude and Longitude fields are selected.");
    return QString();
}

QByteArray CSoundingExporter::HeaderLine() const
{
    QByteArray line;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (i > 0)
            line += m_settings.separator;
        if (m_columns[i] >= 0)
            line += SndExportColumnName(m_columns[i]);
    }
    return line;
}

// Each pair starts again from the record's project coordinates, so the geographic transformation
// never feeds the grid one. A pair no column asks for is skipped and keeps its old member values.
// Without a configuration the input passes through unchanged, even into longitude and latitude.
void CSoundingExporter::ComputePositions(double easting, double northing)
{
    if (m_wantsGeographic) {
        m_longitude = easting;
        m_latitude = northing;
        if (m_cfg)
            m_cfg->Transform(m_longitude, m_latitude, m_project, m_wgs84);
    }
    if (m_wantsGrid) {
        m_easting = easting;
        m_northing = northing;
        if (m_transformGrid)
            m_cfg->Transform(m_easting, m_northing, m_project, m_settings.destination);
    }
}

void CSoundingExporter::AppendRecord(QByteArray& out, const CSoundingRecord& r)
{
    ComputePositions(r.easting, r.northing);
    // Absence is passed in rather than tested on the value, because corrected and reduced depths
    // are computed from the raw depth: the raw depth decides whether their cells stay empty.
    const auto unit = [&](double value, bool absent) {
        if (!absent)
            AppendFixed(out, m_unit.Apply(value), 3);
    };
    const auto plain = [&](double value, int precision) {
        if (!IsAbsent(value))
            AppendFixed(out, value, precision);
    };
    const bool noHi = IsAbsent(r.depthHi);
    const bool noLo = IsAbsent(r.depthLo);
    QString text;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        // The separator goes out before the value is looked at, so an absent value or unknown
        // column still takes up its cell.
        if (i > 0)
            out += m_settings.separator;
        switch (m_columns[i]) {
        case 0: AppendFixed(out, m_easting, 3); break;
        case 1: AppendFixed(out, m_northing, 3); break;
        case 2: out += FormatGeographic(m_longitude, m_settings.geographicFormat).toLatin1(); break;
        case 3: out += FormatGeographic(m_latitude, m_settings.geographicFormat).toLatin1(); break;
        case 4: unit(r.depthHi, noHi); break;
        case 5: unit(r.GetCorrectedDepthHi(), noHi); break;
        case 6: unit(r.GetReducedDepthHi(m_settings.reversed ? 1 : 0), noHi); break;
        case 7: unit(r.depthLo, noLo); break;
        case 8: unit(r.GetCorrectedDepthLo(), noLo); break;
        case 9: unit(r.GetReducedDepthLo(m_settings.reversed ? 1 : 0), noLo); break;
        case 11: unit(r.ellipsoidHeight, IsAbsent(r.ellipsoidHeight)); break;
        // A stored orthometric height of its own is only meaningful beside the ellipsoidal one.
        case 12: unit(r.orthoHeight, IsAbsent(r.ellipsoidHeight) || IsAbsent(r.orthoHeight)); break;
        case 13:
            // Without a configuration there is nothing to format dates or times with, and the cell
            // stays empty. Both date columns get whole seconds, while the time column gets the
            // fraction too.
            if (m_cfg)
                out += m_cfg->FormatDateShort(static_cast<std::int64_t>(std::trunc(r.time)), text, true).toUtf8();
            break;
        case 14:
            if (m_cfg)
                out += m_cfg->FormatDateLong(static_cast<std::int64_t>(std::trunc(r.time)), text, true).toUtf8();
            break;
        case 15:
            if (m_cfg)
                out += m_cfg->FormatTimeMs(r.time, text, true).toUtf8();
            break;
        case 16: unit(r.tide, IsAbsent(r.tide)); break;
        case 17: unit(r.draft, IsAbsent(r.draft)); break;
        case 18: plain(r.heading, 1); break;
        case 19: plain(r.speed, 2); break;
        case 20: unit(r.svCorrHi, IsAbsent(r.svCorrHi)); break;
        case 21: plain(r.value1, 3); break;
        case 22: plain(r.value2, 3); break;
        case 23: plain(r.value3, 3); break;
        case 28: plain(r.bottomLossHi, 0); break;
        case 29: plain(r.bottomLossLo, 0); break;
        case 30: plain(r.reflectivityHi, 0); break;
        case 31: plain(r.reflectivityLo, 0); break;
        case 32: plain(r.densityHi, 2); break;
        case 33: plain(r.densityLo, 2); break;
        case 34: plain(r.porosityHi, 0); break;
        case 35: plain(r.porosityLo, 0); break;
        default: break;
        }
    }
    out += "\r\n";
}

// The sets are dereferenced unchecked, so the list must hold no null pointers; SelectedSets leaves
// them out.
bool CSoundingExporter::Write(QIODevice& device, const std::vector<const CSounding*>& sets)
{
    QByteArray buffer;
    if (m_settings.header)
        buffer = HeaderLine() + "\r\n";
    constexpr qsizetype kChunk = 1 << 20;
    buffer.reserve(kChunk + 4096);
    for (const CSounding* set : sets) {
        for (int i = 0; i < set->GetRecordCount(); ++i) {
            AppendRecord(buffer, *set->GetRecord(i));
            // Tested after each whole record, so a chunk always ends at a line end and may pass
            // 1048576 bytes by part of a line. The extra 4096 bytes reserved leave room for that.
            // A device that takes fewer bytes than offered counts as failed.
            if (buffer.size() >= kChunk) {
                if (device.write(buffer) != buffer.size())
                    return false;
                buffer.clear();
            }
        }
    }
    // An empty buffer is a success: either the last chunk went out exactly at the end, or there
    // was neither header nor record.
    return buffer.isEmpty() || device.write(buffer) == buffer.size();
}

std::vector<const CSounding*> CSoundingExporter::SelectedSets(const CSoundings& soundings, const QString& selection)
{
    std::vector<const CSounding*> sets;
    // The outer loop over names gives selection order, and the search through the result drops
    // repeats, so "A;A;" yields A once. Names are not trimmed: "A; B" looks for " B". The result
    // holds plain pointers, so the sets must outlive its use.
    for (const QString& name : selection.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        for (const CSounding* set : soundings.Elements())
            if (set && !set->name.isEmpty() && set->name == name &&
                std::find(sets.begin(), sets.end(), set) == sets.end())
                sets.push_back(set);
    return sets;
}

namespace {

// The file of each set, in order: safe names, later sets of a taken name numbered from 2.
std::vector<QString> SndExportFileNames(const std::vector<const CSounding*>& sets)
{
    std::vector<QString> names;
    QSet<QString> taken;
    for (const CSounding* set : sets) {
        const QString base = SafeExportFileName(set->name);
        QString name = base + QStringLiteral(".csv");
        // Names are compared in lower case, so "Line" and "LINE" stay apart on file systems that
        // ignore case. Numbered names are checked as well: sets A, A_2 and A become A.csv, A_2.csv
        // and A_3.csv.
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name = QStringLiteral("%1_%2.csv").arg(base).arg(n);
        taken.insert(name.toLower());
        names.push_back(name);
    }
    return names;
}

} // namespace

QStringList CSoundingExporter::OutputFiles(const CSoundings& soundings, const QString& selection) const
{
    const QDir folder(m_settings.folder);
    // The merged file is named even when the selection matches no set, so Export can take the
    // first entry without a check.
    if (m_settings.merge)
        return {folder.filePath(QStringLiteral("soundings.csv"))};
    QStringList files;
    for (const QString& name : SndExportFileNames(SelectedSets(soundings, selection)))
        files << folder.filePath(name);
    return files;
}

CSoundingExporter::Result CSoundingExporter::Export(const CSoundings& soundings, const QString& selection)
{
    Result result;
    const std::vector<const CSounding*> sets = SelectedSets(soundings, selection);
    // Derived from the same selection as sets, so without merging files[i] is the path of sets[i].
    // Both lists must keep the same order and length.
    const QStringList files = OutputFiles(soundings, selection);
    const auto writeFile = [&](const QString& path, const std::vector<const CSounding*>& content) {
        // Written whole: a file of that name is replaced only by a complete export.
        CWholeFileDevice file(path);
        bool ok = file.Device() && Write(*file.Device(), content);
        QString why;
        if (!ok)
            why = file.Device() ? QString::fromLocal8Bit(std::strerror(errno)) : file.Error();
        else if (!file.Finish()) {
            ok = false;
            why = file.Error();
        }
        if (!ok)
            WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                         QStringLiteral("[Soundings] The export file [%1] could not be written (%2); a file that was there is "
                                        "left as it was.").arg(path, why));
        (ok ? result.written : result.failed) << path;
        // Added only on failure, which keeps reasons parallel to result.failed.
        if (!ok)
            result.reasons << why;
    };
    if (m_settings.merge) {
        writeFile(files.first(), sets);
        return result;
    }
    // A file that fails does not stop the ones after it; the caller learns of it from the result.
    for (size_t i = 0; i < sets.size(); ++i)
        writeFile(files[static_cast<int>(i)], {sets[i]});
    return result;
}

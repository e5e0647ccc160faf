/*
 * Keeps the records of one recording in memory, answers questions about their times and extent,
 * filters depths and positions in place, and copies or deletes the recording's files on disk. The
 * methods share one vector of owned pointers and tell the class of a record by its type code
 * before casting. Time queries take the first match in vector order, so they give the earliest
 * time only once the records are sorted. The companion files are found from the path text alone,
 * by BinPathOf and SiblingPathOf, which CopyToBackups and DeleteFiles build on.
 */
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataRescue.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/WholeFile.h"

CRawDataFile::CRawDataFile() = default;

CRawDataFile::~CRawDataFile()
{
    for (CRawData* r : records)
        delete r;
    // The name claim ends with the file; a file that never claimed a name has nothing to release.
    if (!m_claimedPath.isEmpty())
        CRawDataFiles::ReleaseFilePath(m_claimedPath);
}

// ---------------------------------------------------------------------------------------------
// Records

CRawData* CRawDataFile::AddRecord(CRawData* record)
{
    // The return value does not tell whether the record was stored: an echo-sample record comes
    // back too, with modified unchanged and still the caller's to delete.
    if (!record || record->type == RAWDATA_BIN)
        return record;
    records.push_back(record);
    modified = 1;
    return record;
}

CRawData* CRawDataFile::GetFirstRecord()
{
    // The cursor is the index of the record GetNextRecord hands out next. It becomes 1 even for an
    // empty file, where the next call then finds 1 >= 0 and returns null.
    cursor = 1;
    return records.empty() ? nullptr : records.front();
}

CRawData* CRawDataFile::GetNextRecord()
{
    if (cursor >= records.size())
        return nullptr;
    return records[cursor++];
}

void CRawDataFile::ClearRecords(bool setModified)
{
    for (CRawData* r : records)
        delete r;
    records.clear();
    cursor = 0;
    if (setModified)
        modified = 1;
}

void CRawDataFile::PurgeMarkedRecords()
{
    // Compacts in place: kept never runs ahead of the record being read, so no unread pointer is
    // overwritten. The cursor is not adjusted, so a walk has to start again with GetFirstRecord
    // afterwards.
    auto kept = records.begin();
    for (CRawData* r : records) {
        if (r->word & RAWDATA_WORD_DELETED)
            delete r;
        else
            *kept++ = r;
    }
    // The slots from kept on hold pointers that were moved forward or deleted, so they are dropped
    // without another delete.
    records.erase(kept, records.end());
    modified = 1;
}

void CRawDataFile::SortByTime()
{
    std::stable_sort(records.begin(), records.end(),
                     [](const CRawData* a, const CRawData* b) { return a->time < b->time; });
    modified = 1;
}

bool CRawDataFile::HasRecordType(WORD type) const
{
    return std::any_of(records.begin(), records.end(), [type](const CRawData* r) { return r->type == type; });
}

CRawDataFile* CRawDataFile::Clone() const
{
    // The name claim is not copied: the destructor releases it, so a copy holding it would free
    // the name while the original still used it. Cursor and selection start at their defaults.
    auto* copy = new CRawDataFile;
    copy->path = path;
    copy->name = name;
    copy->comment = comment;
    copy->visible = visible;
    // The header the file was recorded with, so that the copy is written with it too.
    copy->geoidText = geoidText;
    copy->build = build;
    copy->version = version;
    copy->timeZone = timeZone;
    copy->geoidModel = geoidModel;
    copy->draft = draft;
    copy->antennaHeight = antennaHeight;
    copy->horizontalUnit = horizontalUnit;
    copy->verticalUnit = verticalUnit;
    copy->projection = projection;
    copy->datum = datum;
    copy->ellipsoid = ellipsoid;
    copy->primeMeridian = primeMeridian;
    copy->ownHeader = ownHeader;
    copy->deviceLines = deviceLines;
    copy->records.reserve(records.size());
    for (const CRawData* r : records) {
        // AddRecord stores no echo-sample records, but the vector is public, so they are filtered
        // here as well.
        if (r->type == RAWDATA_BIN)
            continue;
        if (CRawData* c = r->Clone())
            copy->records.push_back(c);
    }
    copy->modified = 1;
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Times and extents

std::int64_t CRawDataFile::GetFirstTime() const
{
    for (const CRawData* r : records)
        if (r->time > 0.0)
            return static_cast<std::int64_t>(r->time);
    return 0;
}

double CRawDataFile::GetStartOfDay() const
{
    for (const CRawData* r : records) {
        if (r->time > 0.0) {
            if (r->time <= 86400.0)
                return 86400.0;
            // Rounds down to a whole day: 200000 / 86400 is 2.31, which gives 2 * 86400 = 172800.
            return std::floor(r->time / 86400.0) * 86400.0;
        }
    }
    return 0.0;
}

double CRawDataFile::GetEchoTimeBase(double base, double firstMilliseconds) const
{
    double first = 0.0;
    for (const CRawData* r : records) {
        if (r->type == RAWDATA_DEPTH && r->time > 0.0) {
            first = r->time;
            break;
        }
    }
    // The base cancels out apart from rounding. With the first depth at 1000, base 900 and 5000
    // ms, the result is 1000 - 905 + 900 = 995, and 995 plus 5 s is 1000 again.
    return first - (firstMilliseconds / 1000.0 + base) + base;
}

bool CRawDataFile::GetGridExtent(double& minEasting, double& minNorthing, double& maxEasting,
                                 double& maxNorthing) const
{
    // This count includes positions without grid coordinates, so three position records of which
    // one has bit 0x2 are enough for true.
    std::size_t positions = 0;
    for (const CRawData* r : records)
        if (r->type == RAWDATA_POSITION)
            ++positions;
    if (positions <= 2)
        return false;
    bool any = false;
    for (const CRawData* r : records) {
        if (r->type != RAWDATA_POSITION || !(r->flags & 0x2))
            continue;
        const auto* p = static_cast<const CRawDataPosition*>(r);
        // The bounds are only widened, so the caller must set them beforehand, and one call per
        // file can gather the extent of several files.
        minEasting = std::min(minEasting, p->easting);
        maxEasting = std::max(maxEasting, p->easting);
        minNorthing = std::min(minNorthing, p->northing);
        maxNorthing = std::max(maxNorthing, p->northing);
        any = true;
    }
    return any;
}

// ---------------------------------------------------------------------------------------------
// The file on disk

std::uint64_t CRawDataFile::GetFileSize() const
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() ? static_cast<std::uint64_t>(info.size()) : 0;
}

std::uint32_t CRawDataFile::GetFileNumber() const
{
    QString digits = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    KeepNumericCharacters(digits);
    digits = digits.trimmed();
    // Read as an unsigned decimal number: an optional "+", then the leading digits.
    qsizetype i = 0;
    // A leading minus sign or point stops the loop below at once and gives 0; in "12.5" the point
    // ends the number at 12.
    if (i < digits.size() && digits[i] == QLatin1Char('+'))
        ++i;
    std::uint64_t value = 0;
    bool any = false;
    for (; i < digits.size() && digits[i].isDigit(); ++i) {
        value = value * 10 + static_cast<std::uint64_t>(digits[i].digitValue());
        // Checking after each digit keeps the value within 32 bits before the next multiplication,
        // so the 64-bit sum cannot overflow however long the name is.
        if (value > 0xFFFFFFFFull)
            return 0;
        any = true;
    }
    return any ? static_cast<std::uint32_t>(value) : 0;
}

QString CRawDataFile::BinPathOf(const QString& rawPath)
{
    const qsizetype slash = rawPath.lastIndexOf(QLatin1Char('/'));
    QString fileName = rawPath.mid(slash + 1);
    // The match is case-sensitive and replaces each "RAW" in the name. A name without it gives
    // back the RAW path itself, which callers must check before they delete or write.
    fileName.replace(QLatin1String("RAW"), QLatin1String("BIN"));
    return rawPath.left(slash + 1) + fileName;
}

QString CRawDataFile::SiblingPathOf(const QString& filePath, const QString& from, const QString& to)
{
    // The slashes on both sides make only a whole folder name match, so "/p/RawData/a.RAW" becomes
    // "/p/Backups/a.RAW" while "/p/RawData2/a.RAW" gives an empty string.
    const QString folder = QLatin1Char('/') + from + QLatin1Char('/');
    const qsizetype at = filePath.lastIndexOf(folder);
    if (at < 0)
        return QString();
    QString result = filePath;
    // One is added to step over the leading slash of the match.
    result.replace(at + 1, from.size(), to);
    return result;
}

int CRawDataFile::CopyToBackups()
{
    const QString backup = SiblingPathOf(path, QStringLiteral("RawData"), QStringLiteral("Backups"));
    if (backup.isEmpty() || backup == path) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General", "[Survey] No backup folder for raw data file [%s]",
                  qUtf8Printable(path));
        return -1;
    }
    if (CRawDataRescue::IsRescued(backup)) {
        // A rescued recording is never replaced; it waits to be brought back into RawData.
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
                  "[Survey] No backup copy of raw data file [%s]: [%s] holds a rescued recording",
                  qUtf8Printable(path), qUtf8Printable(backup));
        return -1;
    }
    QDir().mkpath(QFileInfo(backup).absolutePath());
    // The older copy is replaced only by a whole new one.
    QString why;
    if (!CopyFileReplacing(path, backup, &why)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "General",
                  "[Survey] Failed to copy raw data file [%s] to [%s]: %s; the copy that was there is left as it was.",
                  qUtf8Printable(path), qUtf8Printable(backup), qUtf8Printable(why));
        return -1;
    }
    return 0;
}

bool CRawDataFile::DeleteFiles(QString* why)
{
    if (why)
        why->clear();
    // The RAW file goes first: while it stays, its echo samples and edited copy stay with it.
    QString reason;
    if (!RemoveFile(path, &reason)) {
        if (why)
            *why = QStringLiteral("[%1] could not be deleted: %2").arg(path, reason);
        return false;
    }
    // Cleared as soon as the RAW file is gone, even if a companion file then stays behind.
    modified = 0;
    QStringList left;
    const QString bin = BinPathOf(path);
    const QString edited = SiblingPathOf(path, QStringLiteral("RawData"), QStringLiteral("Modified"));
    // The edited path is empty outside a RawData folder, and the BIN path equals the RAW path when
    // the name holds no "RAW"; neither is a companion to remove.
    for (const QString& companion : {bin, edited})
        if (!companion.isEmpty() && companion != path && !RemoveFile(companion, &reason))
            left << QStringLiteral("[%1] (%2)").arg(companion, reason);
    if (why && !left.isEmpty())
        *why = QStringLiteral("[%1] was deleted, but %2 could not be deleted and %3 left on disk")
                   .arg(path, left.join(QStringLiteral(" and ")),
                        QLatin1String(left.size() == 1 ? "is" : "are"));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Filters

void MedianFilter(double* values, std::uint32_t count, unsigned window)
{
    // With a window of at least 3, count < window also turns away an empty series, so values[0]
    // and values[count - 1] exist below.
    if (!values || window < 3 || window > 255 || (window % 2) == 0 || count < window)
        return;
    const std::uint32_t h = (window - 1) / 2;
    // The padded copy also keeps the original values, since results overwrite the input. For 5, 1,
    // 9 and window 3 it holds 5, 5, 1, 9, 9, and the medians are 5, 5, 9.
    std::vector<double> padded;
    padded.reserve(static_cast<std::size_t>(count) + 2 * h);
    padded.insert(padded.end(), h, values[0]);
    padded.insert(padded.end(), values, values + count);
    padded.insert(padded.end(), h, values[count - 1]);
    double scratch[255];
    for (std::uint32_t i = 0; i < count; ++i) {
        // nth_element reorders what it works on, so each window is copied out first; the median
        // then stands at index h without a full sort.
        std::copy(padded.begin() + i, padded.begin() + i + window, scratch);
        std::nth_element(scratch, scratch + h, scratch + window);
        values[i] = scratch[h];
    }
}

int CRawDataFile::MedianFilterDepth(unsigned window, bool high)
{
    const WORD bit = high ? 0x2 : 0x1;
    // Values are gathered from the flagged records only, so the filter sees them as one unbroken
    // series, whatever records or time gaps lie between them.
    std::vector<CRawDataDepth*> depths;
    for (CRawData* r : records)
        if (r->type == RAWDATA_DEPTH && (r->flags & bit))
            depths.push_back(static_cast<CRawDataDepth*>(r));
    if (depths.size() > 0xFFFFFFFFull)
        return 0;
    std::vector<double> values(depths.size());
    for (std::size_t i = 0; i < depths.size(); ++i)
        values[i] = high ? depths[i]->depthHi : depths[i]->depthLo;
    MedianFilter(values.data(), static_cast<std::uint32_t>(values.size()), window);
    for (std::size_t i = 0; i < depths.size(); ++i) {
        double& target = high ? depths[i]->depthHi : depths[i]->depthLo;
        // Only a real change sets modified; a refused window leaves the values as they were, and
        // the file is not marked.
        if (target != values[i]) {
            target = values[i];
            modified = 1;
        }
    }
    return 0;
}

int CRawDataFile::MedianFilterDepthLo(unsigned window)
{
    return MedianFilterDepth(window, false);
}

int CRawDataFile::MedianFilterDepthHi(unsigned window)
{
    return MedianFilterDepth(window, true);
}

int CRawDataFile::SmoothPositions(unsigned window)
{
    if (window <= 2 || (window % 2) == 0 || window >= 256)
        return -1;
    std::vector<CRawDataPosition*> positions;
    for (CRawData* r : records)
        if (r->type == RAWDATA_POSITION && (r->flags & 0x2))
            positions.push_back(static_cast<CRawDataPosition*>(r));
    // From here on there are at least three positions, so the ends and the averages have records
    // to draw on.
    if (positions.size() < window)
        return -1;

    const std::size_t h = (window - 1) / 2;
    const std::size_t n = positions.size();
    // -9999.0 stands for a coordinate not set. Easting and northing are searched separately, so
    // the padding of each may come from different records.
    double firstE = -9999.0, firstN = -9999.0, lastE = -9999.0, lastN = -9999.0;
    for (const CRawDataPosition* p : positions) {
        if (firstE == -9999.0 && p->easting != -9999.0)
            firstE = p->easting;
        if (firstN == -9999.0 && p->northing != -9999.0)
            firstN = p->northing;
        if (p->easting != -9999.0)
            lastE = p->easting;
        if (p->northing != -9999.0)
            lastN = p->northing;
    }
    // Each array holds h copies of the first value, the n coordinates, then h copies of the last.
    // With window 5 and 10 positions that is 14 entries, the coordinates at 2 to 11.
    std::vector<double> east(n + 2 * h), north(n + 2 * h);
    for (std::size_t i = 0; i < h; ++i) {
        east[i] = firstE;
        north[i] = firstN;
        east[h + n + i] = lastE;
        north[h + n + i] = lastN;
    }
    for (std::size_t i = 0; i < n; ++i) {
        east[h + i] = positions[i]->easting;
        north[h + i] = positions[i]->northing;
    }
    for (std::size_t i = 0; i < n; ++i) {
        double sumE = 0.0, sumN = 0.0;
        // The window starting at i is centred on h + i, the entry of position i. It reads the
        // arrays, not the records, so averages already stored do not feed later ones: 10, 20, 60
        // with window 3 gives 13.33, 30, 46.67.
        for (std::size_t k = i; k < i + window; ++k) {
            sumE += east[k];
            sumN += north[k];
        }
        positions[i]->easting = sumE / window;
        positions[i]->northing = sumN / window;
    }
    return 0;
}

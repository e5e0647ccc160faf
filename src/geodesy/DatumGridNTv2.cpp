/*
 * Reads an NTv2 binary grid shift file into sub-grids and hands them to a CDatumGrid. The overview
 * header is checked first and gives the layout, the sub-grid count and the unit; then each
 * sub-grid's header and nodes are read in file order, checked against the file's size and stored
 * in a local list. Extents and steps become degrees on the way (metres for a metre grid), while
 * node shifts keep the file's unit, whose divisor the grid applies later. The grid is changed only
 * after the last sub-grid has been accepted.
 */
#include "geodesy/DatumGridNTv2.h"
#include "geodesy/DatumGrid.h"
#include "geodesy/DatumSubGrid.h"
#include "foundation/AppServices.h"
#include "platform/Clock.h"
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A padded record is an eight-byte name followed by an eight-byte value field, in which a 32-bit
// integer fills the first half.
constexpr qint64 kRecord = 16;
constexpr qint64 kSubHeader = 11 * kRecord;
// Rows or columns beyond this are no real grid (a tenth of an arc-second over the whole globe
// gives 13 million); it also keeps every count below 2^31 before anything is allocated.
constexpr double kMaxAxisNodes = 20.0e6;

// Logs the reason only; each caller returns -1 itself. The clock counts milliseconds, while the
// log entry is given seconds.
void RefuseNtv2(const QString& path, const char* what)
{
    WriteLogF(bvplatform::UtcNowMilliseconds() / 1000.0, LOG_ERROR, "General",
              "[Geodesy] NTv2 grid \"%s\" refused: %s", qUtf8Printable(path), what);
}

QByteArray Name(const char* record)
{
    return QByteArray(record, 8).trimmed();
}

// The integer sits right behind the name, so the same offset serves padded and unpadded records.
std::int32_t Int(const char* record)
{
    return qFromLittleEndian<std::int32_t>(record + 8);
}

double Double(const char* record)
{
    return qFromLittleEndian<double>(record + 8);
}

} // namespace

int CDatumGridNTv2::Read(const QString& path, CDatumGrid& grid)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        RefuseNtv2(path, "the file cannot be opened");
        return -1;
    }
    const qint64 size = file.size();
    const QByteArray head = file.read(16);
    if (head.size() < 16) {
        RefuseNtv2(path, "shorter than one record");
        return -1;
    }
    // Some writers leave out the padding after the integers of the first three records.
    const bool narrow = std::memcmp(head.constData() + 12, "\0\0\0\0", 4) != 0;
    // Unpadded, three 12-byte records and eight of 16 make 36 + 128 = 164 bytes; padded, eleven of
    // 16 make 176.
    const qint64 overview = narrow ? 3 * 12 + 8 * kRecord : 11 * kRecord;
    // The layout probe above consumed 16 bytes, so reading starts over to get the header whole.
    // After that read the file stands at the first sub-grid header.
    if (!file.seek(0)) {
        RefuseNtv2(path, "cannot be read");
        return -1;
    }
    const QByteArray ov = file.read(overview);
    if (ov.size() != overview) {
        RefuseNtv2(path, "the overview header is truncated");
        return -1;
    }
    const qint64 firstWidth = narrow ? 12 : 16;
    const char* numOrec = ov.constData();
    const char* numSrec = ov.constData() + firstWidth;
    const char* numFile = ov.constData() + 2 * firstWidth;
    const char* gsType = ov.constData() + 3 * firstWidth;
    if (Int(numOrec) != 11) {
        RefuseNtv2(path, "NUM_OREC is not 11");
        return -1;
    }
    if (Int(numSrec) != 11) {
        RefuseNtv2(path, "NUM_SREC is not 11");
        return -1;
    }
    const std::int32_t subCount = Int(numFile);
    if (subCount <= 0 || (size - overview) / kSubHeader < subCount) {
        RefuseNtv2(path, "NUM_FILE does not fit the file");
        return -1;
    }
    std::int32_t unit = 0;
    if (std::memcmp(gsType + 8, "SECONDS", 7) == 0)
        unit = CDatumGrid::UnitSeconds;
    else if (std::memcmp(gsType + 8, "MINUTES", 7) == 0)
        unit = CDatumGrid::UnitMinutes;
    else if (std::memcmp(gsType + 8, "DEGREES", 7) == 0)
        unit = CDatumGrid::UnitDegrees;
    else if (std::memcmp(gsType + 8, "METERS", 6) == 0)
        unit = CDatumGrid::UnitMetres;
    else {
        RefuseNtv2(path, "GS_TYPE is unknown");
        return -1;
    }
    const double divisor = unit == CDatumGrid::UnitSeconds ? 3600.0 : unit == CDatumGrid::UnitMinutes ? 60.0 : 1.0;

    // The sub-grids are collected first, so a file refused half-way adds nothing to the grid.
    std::vector<std::unique_ptr<CDatumSubGrid>> subs;
    std::map<QByteArray, std::int32_t> indexByName;
    // Parent indexes refer to the grid's own list: with 2 sub-grids already loaded, the first one
    // of this file becomes index 2.
    const std::int32_t base = static_cast<std::int32_t>(grid.m_subGrids.size());
    for (std::int32_t k = 0; k < subCount; ++k) {
        const QByteArray h = file.read(kSubHeader);
        if (h.size() != kSubHeader) {
            RefuseNtv2(path, "a sub-grid header is truncated");
            return -1;
        }
        const char* r = h.constData();
        const QByteArray subName = QByteArray(r + 8, 8).trimmed();
        const QByteArray parentName = QByteArray(r + kRecord + 8, 8).trimmed();
        const double sLat = Double(r + 4 * kRecord) / divisor;
        const double nLat = Double(r + 5 * kRecord) / divisor;
        const double eLong = Double(r + 6 * kRecord) / divisor;
        const double wLong = Double(r + 7 * kRecord) / divisor;
        const double latInc = Double(r + 8 * kRecord) / divisor;
        const double lonInc = Double(r + 9 * kRecord) / divisor;
        const std::int32_t gsCount = Int(r + 10 * kRecord);
        if (Name(r) != "SUB_NAME" || Name(r + 10 * kRecord) != "GS_COUNT") {
            RefuseNtv2(path, "a sub-grid header is out of place (SUB_NAME/GS_COUNT)");
            return -1;
        }
        if (!std::isfinite(sLat) || !std::isfinite(nLat) || !std::isfinite(eLong) || !std::isfinite(wLong)) {
            RefuseNtv2(path, "S_LAT, N_LAT, E_LONG or W_LONG is not a number");
            return -1;
        }
        if (!(latInc > 0.0) || !std::isfinite(latInc)) {
            RefuseNtv2(path, "LAT_INC is not positive");
            return -1;
        }
        if (!(lonInc > 0.0) || !std::isfinite(lonInc)) {
            RefuseNtv2(path, "LONG_INC is not positive");
            return -1;
        }
        // Adding a half rounds to the nearest interval: a span of 1 degree at 0.25 gives 4.5, cut
        // to 4 intervals and hence 5 nodes.
        const double latSpan = std::fabs(nLat - sLat) / latInc + 0.5;
        const double lonSpan = std::fabs(wLong - eLong) / lonInc + 0.5;
        // Written as negated comparisons so that a NaN is refused too; neither it nor an infinite
        // quotient may reach the integer casts below.
        if (!(latSpan < kMaxAxisNodes) || !(lonSpan < kMaxAxisNodes)) {
            RefuseNtv2(path, "LAT_INC or LONG_INC gives too many intervals");
            return -1;
        }
        const std::int64_t rows = static_cast<std::int64_t>(latSpan) + 1;
        const std::int64_t columns = static_cast<std::int64_t>(lonSpan) + 1;
        if (gsCount <= 0 || rows * columns != gsCount) {
            RefuseNtv2(path, "GS_COUNT does not match the extents and steps");
            return -1;
        }
        if ((size - file.pos()) / kRecord < gsCount) {
            RefuseNtv2(path, "GS_COUNT nodes do not fit the file");
            return -1;
        }
        auto sub = std::make_unique<CDatumSubGrid>();
        // NTv2 counts longitude positive west, so W_LONG is normally the greater number; taking
        // minimum and maximum accepts either order.
        sub->minLatitude = std::min(sLat, nLat);
        sub->maxLatitude = std::max(sLat, nLat);
        sub->minLongitude = std::min(eLong, wLong);
        sub->maxLongitude = std::max(eLong, wLong);
        sub->latitudeStep = latInc;
        sub->longitudeStep = lonInc;
        sub->rows = static_cast<std::int32_t>(rows);
        sub->columns = static_cast<std::int32_t>(columns);
        // Parents are sought among the sub-grids already read, so a parent's index is below its
        // children's. CDatumGrid::FindSubGrid relies on this when it searches upward from the
        // parent. A parent name not found gives -1, a top-level sub-grid.
        const auto parentIt = indexByName.find(parentName);
        sub->parent = parentIt != indexByName.end() ? parentIt->second : -1;
        const QByteArray nodes = file.read(static_cast<qint64>(gsCount) * kRecord);
        if (nodes.size() != static_cast<qint64>(gsCount) * kRecord) {
            RefuseNtv2(path, "the nodes are truncated");
            return -1;
        }
        sub->Allocate(gsCount);
        for (std::int32_t i = 0; i < gsCount; ++i) {
            const char* n = nodes.constData() + static_cast<qint64>(i) * kRecord;
            // The latitude shift comes first, then the longitude shift; the other eight bytes of
            // the node's record are skipped.
            sub->Push(qFromLittleEndian<float>(n), qFromLittleEndian<float>(n + 4));
        }
        // Registered after the parent lookup, so a sub-grid cannot become its own parent. A
        // repeated name keeps the first index.
        indexByName.emplace(subName, base + k);
        subs.push_back(std::move(sub));
    }
    grid.SetShiftUnits(unit);
    for (auto& sub : subs)
        grid.m_subGrids.push_back(std::move(sub));
    return 0;
}

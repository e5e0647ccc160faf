/*
 * Reads a NADCON pair, one file of latitude shifts and one of longitude shifts, into a single
 * top-level sub-grid. Either name of the pair may be given; the other is derived from it. The two
 * headers must agree in their numeric fields, after which the longitude file's copy describes
 * both, and the rows are read from the two files in step. The grid receives the sub-grid after the
 * last row, so a refused pair adds nothing, and its shift unit is not changed here.
 */
#include "geodesy/DatumGridNadcon.h"
#include "geodesy/DatumGrid.h"
#include "geodesy/DatumSubGrid.h"
#include "foundation/AppServices.h"
#include "platform/Clock.h"
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <climits>
#include <cstring>
#include <memory>

namespace {

constexpr qint64 kHeaderEnd = 92;   // identification text and the seven header fields

void RefuseNadcon(const QString& path, const char* what)
{
    WriteLogF(bvplatform::UtcNowMilliseconds() / 1000.0, LOG_ERROR, "General",
              "[Geodesy] NADCON grid \"%s\" refused: %s", qUtf8Printable(path), what);
}

// The other file of the pair: the same path with the extension swapped, its case kept
// (".las" <-> ".los", ".LAS" <-> ".LOS").
QString PairName(const QString& path, const char* from, const char* to)
{
    // A path without this extension comes back unchanged, so for "a.las" the two calls in Read
    // give "a.los" and "a.las".
    const int at = path.lastIndexOf(QLatin1String(from), -1, Qt::CaseInsensitive);
    if (at < 0)
        return path;
    QString out = path;
    for (int i = 0; i < 4; ++i) {
        const QChar c = path.at(at + i);
        const QChar t = QLatin1Char(to[i]);
        out[at + i] = c.isUpper() ? t.toUpper() : t;
    }
    return out;
}

} // namespace

int CDatumGridNadcon::Read(const QString& path, CDatumGrid& grid)
{
    const QString losPath = PairName(path, ".las", ".los");
    const QString lasPath = PairName(path, ".los", ".las");
    QFile los(losPath), las(lasPath);
    if (!los.open(QIODevice::ReadOnly)) {
        RefuseNadcon(losPath, "the file cannot be opened");
        return -1;
    }
    if (!las.open(QIODevice::ReadOnly)) {
        RefuseNadcon(lasPath, "the file cannot be opened");
        return -1;
    }
    const QByteArray losHeader = los.read(kHeaderEnd);
    const QByteArray lasHeader = las.read(kHeaderEnd);
    if (losHeader.size() != kHeaderEnd) {
        RefuseNadcon(losPath, "the header is truncated");
        return -1;
    }
    // The 64 bytes of text may differ between the files; the 28 bytes behind them, seven four-byte
    // fields, must not.
    if (lasHeader.size() != kHeaderEnd || std::memcmp(losHeader.constData() + 64, lasHeader.constData() + 64, 28) != 0) {
        RefuseNadcon(lasPath, "the header differs from the longitude file's");
        return -1;
    }
    const char* h = losHeader.constData() + 64;
    const std::int32_t columns = qFromLittleEndian<std::int32_t>(h);
    const std::int32_t rows = qFromLittleEndian<std::int32_t>(h + 4);
    const double minLon = qFromLittleEndian<float>(h + 12);
    const double lonStep = qFromLittleEndian<float>(h + 16);
    const double minLat = qFromLittleEndian<float>(h + 20);
    const double latStep = qFromLittleEndian<float>(h + 24);
    // The header lives in record 0, so a record must hold it.
    if (columns <= 0 || (static_cast<qint64>(columns) + 1) * 4 < kHeaderEnd) {
        // With 22 columns a record has (22 + 1) * 4 = 92 bytes, just enough; 21 columns are
        // refused.
        RefuseNadcon(losPath, "NC (columns) is too small to hold the header");
        return -1;
    }
    if (rows <= 0) {
        RefuseNadcon(losPath, "NR (rows) is not positive");
        return -1;
    }
    // The steps are tested by negated comparisons, so a NaN step is refused too.
    if (!(lonStep > 0.0) || !(latStep > 0.0) || !std::isfinite(minLon) || !std::isfinite(minLat)) {
        RefuseNadcon(losPath, "DX or DY (step) is not positive");
        return -1;
    }
    // The node count is bounded first, so that the file size computed next cannot overflow.
    const qint64 record = (static_cast<qint64>(columns) + 1) * 4;
    if (static_cast<qint64>(columns) * rows > INT32_MAX ||
        los.size() < record * (static_cast<qint64>(rows) + 1)) {
        RefuseNadcon(losPath, "NC and NR (columns and rows) do not fit the file");
        return -1;
    }
    // The longitude file alone was measured against the row count, so equal sizes carry that check
    // over to the latitude file.
    if (las.size() != los.size()) {
        RefuseNadcon(lasPath, "the size differs from the longitude file's");
        return -1;
    }
    auto sub = std::make_unique<CDatumSubGrid>();
    sub->minLongitude = minLon;
    sub->minLatitude = minLat;
    sub->longitudeStep = lonStep;
    sub->latitudeStep = latStep;
    // The extent spans one step fewer than there are nodes: 121 columns from -125 at 0.25 end at
    // -125 + 120 * 0.25 = -95.
    sub->maxLongitude = minLon + (columns - 1) * lonStep;
    sub->maxLatitude = minLat + (rows - 1) * latStep;
    sub->columns = columns;
    sub->rows = rows;
    sub->Allocate(columns * rows);   // within the file's size, checked above
    for (std::int32_t r = 0; r < rows; ++r) {
        // Record 0 is the header, and each row record opens with four bytes that are skipped. With
        // 121 columns a record has 488 bytes, so the shifts of row 0 start at 488 + 4 = 492.
        const qint64 at = record * (r + 1) + 4;
        if (!los.seek(at) || !las.seek(at)) {
            RefuseNadcon(losPath, "a row cannot be read");
            return -1;
        }
        const QByteArray lo = los.read(columns * 4);
        const QByteArray la = las.read(columns * 4);
        if (lo.size() != columns * 4 || la.size() != columns * 4) {
            RefuseNadcon(losPath, "a row is truncated");
            return -1;
        }
        for (std::int32_t c = 0; c < columns; ++c)
            sub->Push(qFromLittleEndian<float>(la.constData() + 4 * c), qFromLittleEndian<float>(lo.constData() + 4 * c));
    }
    grid.m_subGrids.push_back(std::move(sub));
    return 0;
}

/*
 * Feeds a Qt view one table at a time: the records of a single kind taken from a raw data file.
 * Show picks the kind, filters the file's records into a list of pointers and resets the view,
 * which then asks for row and column counts, headings and cell texts. The pointers belong to the
 * file, so the size checks go through RecordCount, which drops to 0 once the watched file is gone.
 * CellText checks the row against that count before it touches a pointer, then formats by the
 * record's own type.
 */
#include "acquisition/ui/RawDataAnalyzeModel.h"

#include <algorithm>

#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataBottom.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataTide.h"
#include "acquisition/ui/DialogText.h"
#include "acquisition/ui/RawDataColumns.h"
#include "geodesy/Cfg.h"

namespace {

// Stands for a value the record does not carry, as told by its flag bit.
const QString kNA = QStringLiteral("N/A");

QString Num(const char* format, double value)
{
    return dlgtext::Format(format, value);
}

// The flag is a bit mask tested against the record's flags, so each caller passes the bit that
// belongs to its field. With flags 2 and flag 1 the result is N/A whatever the field holds.
QString Flagged(const CRawData* r, WORD flag, const char* format, double value)
{
    return (r->flags & flag) ? Num(format, value) : kNA;
}

} // namespace

CRawDataAnalyzeModel::CRawDataAnalyzeModel(const CCfg* cfg, QObject* parent)
    : QAbstractTableModel(parent), m_cfg(cfg)
{
}

// The whole change lies between beginResetModel and endResetModel, so a view never sees the new
// kind with the old records. A null file leaves an empty table that still has the headings of the
// kind.
void CRawDataAnalyzeModel::Show(CRawDataFile* file, int index)
{
    beginResetModel();
    // The kind indexes the column table in several methods without a further check, so it is
    // forced into range here: -1 becomes 0 and 11 becomes 10.
    m_kind = std::clamp(index, 0, CRawDataColumns::Count - 1);
    m_records.clear();
    m_file = CLifetimeWatch<CRawDataFile>(file);
    if (file) {
        const WORD type = static_cast<WORD>(CRawDataColumns::Table()[m_kind].type);
        for (const CRawData* r : file->records) {
            if (!r || r->type != type)
                continue;
            // The flags are compared as whole values, not as bits: a depth record with flags 4 is
            // left out, one with flags 5 also carries a low depth and stays.
            if (type == RAWDATA_DEPTH && (r->flags == 4 || r->flags == 8))
                continue;   // start markers inserted when the file was saved
            m_records.push_back(r);
        }
    }
    endResetModel();
}

int CRawDataAnalyzeModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent yields 0, as Qt expects of flat models.
    return parent.isValid() ? 0 : static_cast<int>(RecordCount());
}

int CRawDataAnalyzeModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(CRawDataColumns::Table()[m_kind].columns);
}

QVariant CRawDataAnalyzeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        const CRawDataColumns& kind = CRawDataColumns::Table()[m_kind];
        if (section >= 0 && section < static_cast<int>(kind.columns))
            return QString::fromLatin1(kind.headings[section]);
        return {};
    }
    // Row headers count from 1 while rows count from 0.
    return section + 1;
}

QVariant CRawDataAnalyzeModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return CellText(index.row(), index.column());
}

// An empty text comes back for a row out of range, a missing configuration or a column the kind
// does not have. The row test must stay ahead of the access to m_records, because the pointers
// dangle once the file is destroyed.
QString CRawDataAnalyzeModel::CellText(int row, int column) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= RecordCount() || !m_cfg)
        return {};
    const CRawData* r = m_records[row];
    if (column == 0) {
        QString out;
        return m_cfg->FormatTimeMs(r->time, out, false);
    }
    switch (r->type) {
    case RAWDATA_DEPTH: {
        const auto* d = static_cast<const CRawDataDepth*>(r);
        // Without either depth both cells stay blank; with just one, the other reads N/A. Flags 1
        // give the low depth and N/A.
        if (!(r->flags & 3))
            return {};
        if (column == 1) return Flagged(r, 1, "%.3lf", d->depthLo);
        if (column == 2) return Flagged(r, 2, "%.3lf", d->depthHi);
        return {};
    }
    case RAWDATA_BOTTOM: {
        const auto* b = static_cast<const CRawDataBottom*>(r);
        // Columns show the high-frequency value of each pair first.
        static const int value[9] = {0, 1, 0, 3, 2, 5, 4, 7, 6};
        // Both arrays are indexed by column, with entry 0 a filler for the time column. Column 1
        // shows values[1] and column 2 values[0]; columns 5 and 6 show values[5] and values[4]
        // with two decimals.
        static const char* const format[9] = {"", "%.0lf", "%.0lf", "%.0lf", "%.0lf", "%.2lf", "%.2lf", "%.0lf", "%.0lf"};
        if (column >= 1 && column <= 8)
            return Num(format[column], b->values[value[column]]);
        return {};
    }
    case RAWDATA_POSITION: {
        const auto* p = static_cast<const CRawDataPosition*>(r);
        switch (column) {
        // Missing map coordinates leave the cell blank, while missing heights below read N/A.
        case 1: return (r->flags & 2) ? Num("%3.3lf", p->easting) : QString();
        case 2: return (r->flags & 2) ? Num("%3.3f", p->northing) : QString();
        case 3: return Flagged(r, 4, "%3.3lf", p->ellipsoidHeight);
        case 4: return Flagged(r, 4, "%3.3lf", p->mslHeight);
        case 5: return Num("%09.3lf", p->utcTime);
        }
        return {};
    }
    case RAWDATA_HEADING: {
        const auto* h = static_cast<const CRawDataHeading*>(r);
        if (column == 1) return Flagged(r, 1, "%3.2lf", h->trueHeading);
        if (column == 2) return Flagged(r, 2, "%3.2lf", h->magneticHeading);
        return {};
    }
    case RAWDATA_SPEED:
        return column == 1 ? Num("%3.2lf", static_cast<const CRawDataSpeed*>(r)->speed) : QString();
    case RAWDATA_GPS: {
        const auto* g = static_cast<const CRawDataGps*>(r);
        switch (column) {
        case 1: return CCfg::GetFixQualityName(g->fixQuality);
        case 2: return dlgtext::FormatInt("%02d", g->satellites);
        case 3: return dlgtext::FormatInt("%04d", g->stationId);
        case 4: return dlgtext::FormatInt("%02d", g->correctionAge);
        }
        return {};
    }
    case RAWDATA_DOP: {
        const auto* d = static_cast<const CRawDataDop*>(r);
        if (column == 1) return Num("%3.2lf", d->hdop);
        if (column == 2) return Num("%3.2lf", d->vdop);
        if (column == 3) return Num("%3.2lf", d->pdop);
        return {};
    }
    case RAWDATA_TIDE:
        return column == 1 ? Num("%3.2lf", static_cast<const CRawDataTide*>(r)->tide) : QString();
    case RAWDATA_MOTION: {
        const auto* m = static_cast<const CRawDataMotion*>(r);
        if (column == 1) return Flagged(r, 1, "%3.2lf", m->heave);
        if (column == 2) return Flagged(r, 2, "%3.2lf", m->pitch);
        if (column == 3) return Flagged(r, 4, "%3.2lf", m->roll);
        return {};
    }
    case RAWDATA_SOUND:
        return column == 1 ? Num("%3.3lf", static_cast<const CRawDataSound*>(r)->soundVelocity) : QString();
    case RAWDATA_ANNOTATION:
        return column == 1 ? static_cast<const CRawDataAnnotation*>(r)->label : QString();
    }
    return {};
}

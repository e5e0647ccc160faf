/*
 * Edits the depths of one sounder channel in a raw data file, finds which channels a BIN file
 * holds, and copies and restores a file's records for undo. Removal clears the channel's flag bit,
 * marks records left without a depth and purges them after the loop. ApplyPoints first empties its
 * time span through RemoveDepths, then adds interpolated records and sorts. The loops rely on the
 * file's own record iteration, so none of these functions may be called on a file while a caller
 * is iterating over it.
 */
#include "echogram/DigitizerEdits.h"

#include <QFile>
#include <algorithm>
#include <cstdio>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "echogram/EchoBin.h"
#include "echogram/EchoGramColumn.h"

namespace digitizer {

namespace {

WORD ChannelBit(int channel) { return channel == 2 ? 0x1 : 0x2; }

double ChannelDepth(const CRawDataDepth& d, int channel) { return channel == 2 ? d.depthLo : d.depthHi; }

// Takes the channel's depth off a record that holds it; marks a record left empty for deletion.
bool DropChannelDepth(CRawData& r, int channel)
{
    const WORD bit = ChannelBit(channel);
    // Reporting false here lets the callers count only records that really lost a depth.
    if ((r.flags & bit) == 0)
        return false;
    r.flags = static_cast<WORD>(r.flags & ~bit);
    // Only the two depth bits decide. For channel 2, flags 0x3 become 0x2 and the record stays for
    // its other depth; 0x1 becomes 0 and the record is marked.
    if ((r.flags & 0x3) == 0)
        r.word |= RAWDATA_WORD_DELETED;
    return true;
}

} // namespace

int RemoveDepths(CRawDataFile& file, int channel, double a, double b)
{
    // Checked first because ChannelBit treats every channel other than 2 as bit 0x2.
    if (!IsDepthChannel(channel))
        return 0;
    int changed = 0;
    for (CRawData* r = file.GetFirstRecord(); r; r = file.GetNextRecord()) {
        // Clears a mark left from earlier, so that the purge below takes only records emptied by
        // this call.
        r->word &= ~RAWDATA_WORD_DELETED;
        if (r->type == RAWDATA_DEPTH && r->time >= a && r->time <= b && DropChannelDepth(*r, channel))
            ++changed;
    }
    file.PurgeMarkedRecords();
    return changed;
}

int RemoveDepthsInBox(CRawDataFile& file, int channel, double t0, double t1, double z0, double z1)
{
    if (!IsDepthChannel(channel))
        return 0;
    if (t0 > t1)
        std::swap(t0, t1);
    if (z0 > z1)
        std::swap(z0, z1);
    int changed = 0;
    for (CRawData* r = file.GetFirstRecord(); r; r = file.GetNextRecord()) {
        r->word &= ~RAWDATA_WORD_DELETED;
        // The type must be known before the cast below, and without the channel's bit the record
        // holds no depth to compare.
        if (r->type != RAWDATA_DEPTH || r->time < t0 || r->time > t1 || (r->flags & ChannelBit(channel)) == 0)
            continue;
        const double z = ChannelDepth(*static_cast<CRawDataDepth*>(r), channel);
        if (z >= z0 && z <= z1 && DropChannelDepth(*r, channel))
            ++changed;
    }
    file.PurgeMarkedRecords();
    return changed;
}

bool ApplyPoints(CRawDataFile& file, int channel, std::vector<std::pair<double, double>> points)
{
    if (!IsDepthChannel(channel) || points.size() < 2)
        return false;
    // Points of equal time keep the order in which they were given.
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& l, const auto& r) { return l.first < r.first; });
    const double a = points.front().first;
    const double b = points.back().first;
    if (!(b > a))
        return false;
    // Must come before the new records are added, since it would remove those as well.
    RemoveDepths(file, channel, a, b);
    for (std::size_t p = 0; p + 1 < points.size(); ++p) {
        const auto [t1, d1] = points[p];
        const auto [t2, d2] = points[p + 1];
        // Two points at one time form a vertical step: no records, and no division by zero in the
        // slope.
        if (!(t2 > t1))
            continue;
        const double slope = (d2 - d1) / (t2 - t1);
        // Times by multiplication, not accumulation, so that long lines do not drift; the first
        // record of a pair lies on its first point.
        for (long k = 0;; ++k) {
            const double t = t1 + 0.1 * static_cast<double>(k);
            // Rounding must not cost the last record: from 0 to 0.3, k = 3 gives
            // 0.30000000000000004, which the tolerance still accepts. Over 0 to 0.25 the records
            // stop at 0.2.
            if (t > t2 + 1e-9)
                break;
            auto* depth = new CRawDataDepth;
            depth->time = t;
            const double z = d1 + slope * 0.1 * static_cast<double>(k);
            if (channel == 2) {
                depth->flags = 0x1;
                depth->depthLo = z;
            } else {
                depth->flags = 0x2;
                depth->depthHi = z;
            }
            file.AddRecord(depth);
        }
    }
    file.SortByTime();
    return true;
}

std::set<int> ScanChannels(const QString& binPath, int maxRecords)
{
    std::set<int> channels;
    std::FILE* stream = std::fopen(QFile::encodeName(binPath).constData(), "rb");
    if (!stream)
        return channels;
    CBinReader reader(stream);
    CBinRecordHeader prefix;
    CEchoHeader header;
    std::unique_ptr<CEchoGramColumn> column;
    // A limit of zero or less reads to the end. Skipped records count towards the limit too.
    for (int n = 0; maxRecords <= 0 || n < maxRecords; ++n) {
        const CBinReader::Result result = reader.Next(prefix, header, column);
        if (result == CBinReader::Result::End || result == CBinReader::Result::BadWidth)
            break;
        channels.insert(header.ChannelCode());
    }
    std::fclose(stream);
    return channels;
}

int NextChannel(const std::set<int>& channels, int current)
{
    if (channels.empty())
        return 1;
    // Steps upwards and wraps round: with channels 1 and 2, current 1 gives 2, 2 gives 1, and an
    // unlisted 5 gives 1.
    auto it = channels.find(current);
    if (it == channels.end())
        return *channels.begin();
    ++it;
    return it == channels.end() ? *channels.begin() : *it;
}

CRawDataFileSnapshot::~CRawDataFileSnapshot() = default;

IUndoSnapshot* CRawDataFileSnapshot::CloneSnapshot() const
{
    if (!m_file)
        return nullptr;
    auto* copy = new CRawDataFileSnapshot(nullptr);
    // The copy owns its file through m_owned, and m_file merely points at it.
    copy->m_owned.reset(m_file->Clone());
    copy->m_file = copy->m_owned.get();
    return copy;
}

void CRawDataFileSnapshot::RestoreSnapshot(const IUndoSnapshot& source)
{
    const auto* other = dynamic_cast<const CRawDataFileSnapshot*>(&source);
    if (!m_file || !other || !other->m_file)
        return;
    // The source must refer to another file object, as its records are read only after this
    // clearing. Each is cloned, so the source keeps its own and can be restored again.
    m_file->ClearRecords(true);
    for (CRawData* r = other->m_file->GetFirstRecord(); r; r = other->m_file->GetNextRecord())
        m_file->AddRecord(r->Clone());
}

} // namespace digitizer

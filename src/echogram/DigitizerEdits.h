#pragma once
// The edits the echogram digitiser makes to its copy of a raw data file: depths drawn as a line
// through clicked points, depths removed by time range or selection box, the sounder channels of
// a BIN file, and whole-file snapshots for undo and redo.
#include <QString>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "acquisition/RawDataFile.h"
#include "project/UndoRedo.h"

namespace digitizer {

// Whether the digitising commands work on the channel (the high and low frequency depths).
inline bool IsDepthChannel(int channel) { return channel == 1 || channel == 2; }

// Removes the channel's depth from every depth record with a <= time <= b: a record that also
// holds the other frequency keeps only that one, any other is deleted. Channels other than 1
// and 2 change nothing. Returns the number of records changed or deleted.
int RemoveDepths(CRawDataFile& file, int channel, double a, double b);

// Removes the channel's depths inside a box of time [t0, t1] and depth [z0, z1] (either order):
// the depth records of the channel whose time and depth lie inside lose that depth (a record
// left with no depth is deleted). Returns the number of records changed or deleted.
int RemoveDepthsInBox(CRawDataFile& file, int channel, double t0, double t1, double z0, double z1);

// Replaces the channel's depths between the first and last point time by a line through the
// points (time, depth), one depth record every 0.1 s from each point to the next, the first at
// the point itself. False, changing nothing, with fewer than two points, all points at one time,
// or a channel other than 1 and 2.
bool ApplyPoints(CRawDataFile& file, int channel, std::vector<std::pair<double, double>> points);

// The channel codes of the first maxRecords echo records of a BIN file (all when 0); empty when
// the file cannot be read.
std::set<int> ScanChannels(const QString& binPath, int maxRecords = 0);

// The channel after current in ascending order, wrapping to the first; the first when current is
// not in the set; 1 for an empty set.
int NextChannel(const std::set<int>& channels, int current);

// A raw data file as the undo history sees it: snapshots are owned copies of the records, the
// live one points at the digitiser's file.
class CRawDataFileSnapshot : public IUndoSnapshot {
public:
    explicit CRawDataFileSnapshot(CRawDataFile* live) : m_file(live) {}
    ~CRawDataFileSnapshot() override;
    IUndoSnapshot* CloneSnapshot() const override;
    void RestoreSnapshot(const IUndoSnapshot& source) override;
    CRawDataFile* File() const { return m_file; }

private:
    CRawDataFile* m_file;
    std::unique_ptr<CRawDataFile> m_owned;
};

} // namespace digitizer

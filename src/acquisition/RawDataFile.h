#pragma once
// One raw data file of the project in memory: the header values of its RAW file and the records,
// which it owns, normally in time order. The recorder appends to it while recording, importers
// fill it, processing and displays walk it. Saving and loading the RAW text is in
// RawDataFileText.cpp.
//
// The file takes no lock: it is used on the user-interface thread, or by one worker that owns it
// for the time of its job.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/RawData.h"
#include "project/Lifetime.h"

class CCfg;
class CConfiguration;
class CGeoidGrid;
class CViewPort;

// What drawing a raw data file on the map needs: the view (with the canvas it carries while a pass
// draws), the settings store, the geodesy configuration and the colour of a value in the current
// colour set (false when there is none). Drawing does nothing when one of the first three is null.
// The geoid grid is the application's (loaded from the geoid folder on first use); without one the
// drawing code keeps a grid of its own.
struct CRawDataDrawContext {
    CViewPort* viewport = nullptr;
    const CConfiguration* config = nullptr;
    CCfg* cfg = nullptr;
    std::function<bool(double value, std::uint32_t& rgb)> colorFor;
    CGeoidGrid* geoid = nullptr;
};

class CRawDataFile {
public:
    CRawDataFile();
    // Deletes every record.
    virtual ~CRawDataFile();

    CRawDataFile(const CRawDataFile&) = delete;
    CRawDataFile& operator=(const CRawDataFile&) = delete;

    // ---- records

    // Appends the record and sets modified; the file owns it from then on. A null record and an
    // echo-sample record (which stays with the caller) are not stored. Returns the record given.
    CRawData* AddRecord(CRawData* record);
    std::uint32_t GetRecordCount() const { return static_cast<std::uint32_t>(records.size()); }
    // The first record (cursor set to 1), or null when there is none.
    CRawData* GetFirstRecord();
    // The record at the cursor, advancing it; null past the last one. One cursor per file: two
    // interleaved walks disturb each other.
    CRawData* GetNextRecord();
    // Deletes every record; sets modified when the flag is set.
    void ClearRecords(bool setModified);
    // Deletes the records marked for deletion (RAWDATA_WORD_DELETED), keeps the order of the
    // others and sets modified.
    void PurgeMarkedRecords();
    // Sorts by time, ascending (records of equal time keep their order); sets modified.
    void SortByTime();
    void SetModified(bool flag) { modified = flag ? 1 : 0; }
    bool HasRecordType(WORD type) const;
    // A new modified file with the same path, name, comment, visibility, geoid model, antenna
    // height and units, holding copies of every record except echo-sample records.
    CRawDataFile* Clone() const;

    // ---- times and extents

    // Time of the first record with a positive time, in whole seconds; 0 when there is none.
    std::int64_t GetFirstTime() const;
    // UTC midnight at or before the first positive time (86400 when that time is at most 86400);
    // 0 when no record has a positive time.
    double GetStartOfDay() const;
    // The base that puts the first echo block (at firstMilliseconds after base) onto the first
    // depth record: T - (firstMilliseconds / 1000 + base) + base, T the time of the first depth
    // record with a positive time (0 when there is none).
    double GetEchoTimeBase(double base, double firstMilliseconds) const;
    // Widens the bounds by the grid coordinates of every position record with bit 0x2. False
    // when the file has two position records or fewer, or none of them has grid coordinates.
    bool GetGridExtent(double& minEasting, double& minNorthing, double& maxEasting, double& maxNorthing) const;

    // ---- the file on disk and its companions

    // Size in bytes of the file at path; 0 when it does not exist.
    std::uint64_t GetFileSize() const;
    // The number in the file name (digits, signs and points kept), 0 when there is none.
    std::uint32_t GetFileNumber() const;
    // Copies the RAW file into the project's Backups folder (replacing an older copy, never a
    // rescued recording). 0 or -1.
    int CopyToBackups();
    // Deletes the RAW file, then its BIN file and edited copy; clears modified. True when the RAW
    // file is gone (deleted, or never written). A RAW file that cannot be deleted is left whole:
    // false, its BIN file and edited copy untouched, and why names the file and the system's
    // reason. A BIN file or edited copy left behind is named in why with the reason (the result
    // is then still true).
    bool DeleteFiles(QString* why = nullptr);

    // The BIN file of a RAW file: "RAW" replaced by "BIN" in the file name (never in folders).
    static QString BinPathOf(const QString& rawPath);
    // The same file in a sibling folder of the project: the last folder named 'from' in the path
    // becomes 'to' ("RawData" to "Modified" or "Backups"); empty when the path has no such folder.
    static QString SiblingPathOf(const QString& path, const QString& from, const QString& to);

    // ---- filters

    // Median filter (see MedianFilter) over depthLo of the depth records with bit 0x1, or over
    // depthHi with bit 0x2, in record order. 0.
    int MedianFilterDepthLo(unsigned window);
    int MedianFilterDepthHi(unsigned window);
    // Moving average of the grid coordinates of the position records with bit 0x2 over an odd
    // window of 3 to 255 records, ends padded with the first and last set value. -1 when refused
    // (bad window, fewer positions than the window), else 0. Does not touch modified.
    int SmoothPositions(unsigned window);

    // ---- RAW text (RawDataFileText.cpp)

    // Writes the file (null: to its own path) in one step: a temporary file beside it is renamed
    // over it when complete. 0, or -1 when there are no records, no settings store (no raw data
    // file host) or the file cannot be written completely; the reason is logged. Clears modified
    // on success.
    int Save(const QString* path = nullptr);
    // Why the last Save failed ("File too large", "there are no records"); empty after a success.
    const QString& SaveError() const { return m_saveError; }
    // Inserts the depth start markers that Save writes before the records: a depth record of
    // these flags at the time of the first depth of each frequency, derived from the depth
    // records (a load sorts them in by time).
    static constexpr WORD kDepthStartMarkerLo = 0x4;
    static constexpr WORD kDepthStartMarkerHi = 0x8;
    void AddDepthStartMarkers();
    // True when the record line (without its line end) is such a depth start marker.
    static bool IsDepthStartMarkerLine(const char* line, std::size_t length);
    // Replaces the records by those of a RAW file (null: its own path) and sorts them by time.
    // Lines that cannot be read are dropped and logged. 0, or -1 when the file cannot be opened
    // or is empty.
    int Load(const QString* path = nullptr);
    // Appends the records of RAW text read from a stream and sorts all records by time; 'label'
    // names the source in the log. 0, or -1 when the stream holds no bytes.
    int LoadStream(std::FILE* stream, const QString& label);
    // A new record for a record line, or null after a header line (applied to the file) or for
    // anything unreadable. The line may end with CR; it holds no LF.
    CRawData* ParseLine(const char* line, std::size_t length);
    CRawData* ParseLine(const std::string& line) { return ParseLine(line.data(), line.size()); }
    // Appends one record line (with CR LF) to the text; false for records that have no line.
    static bool WriteRecordLine(const CRawData* record, std::string& out);
    // The same onto a stream. 0.
    static int WriteRecordLine(const CRawData* record, std::FILE* stream);
    // True when the line (as read from a RAW file) is a record line by its tag, readable or not;
    // header lines, blank lines and any other text are not.
    static bool IsRecordLine(const char* line, std::size_t length);

    // ---- drawing on the map (RawDataFileDraw.cpp)

    // The track, the position marks and the depth labels of the file.
    void Draw(const CRawDataDrawContext& context);
    // The elevation of the bottom under an RTK position in the project's vertical unit, or the
    // depth unchanged without a geoid model, outside its grid or when the grid cannot be read.
    // No value inside the grid where it gives no separation (beside a node without data).
    std::optional<double> GetRtkElevation(const CRawDataDrawContext& context, double depth, double longitude,
                                          double latitude, double ellipsoidalHeight);
    // The text of a depth or elevation label for a "depthResolution" setting: 0, 1, 2 or 3
    // decimals; any other setting one decimal up to 31 and none above.
    static QString FormatDrawnValue(double value, int resolution);

    // ---- members

    QString path;
    QString name;
    QString comment;
    QString geoidText;
    QString build;
    QString version;
    QString timeZone;
    std::int32_t verticalUnit = 9001;
    std::int32_t horizontalUnit = 9001;
    std::int32_t geoidModel = 0;
    double draft = -9999.0;
    double antennaHeight = -9999.0;
    // The header lines the file was recorded with are kept when it is written again: its map
    // coordinate system (HUN, VUN, PRJ, DTM, ELL, PRM, in the units and codes above and below) and
    // its devices (the text of each DEV line as read). `ownHeader` tells which of them the file
    // read; a line it did not have is written from the running program.
    enum OwnHeaderLine : std::uint8_t {
        OwnHorizontalUnit = 0x01,
        OwnVerticalUnit = 0x02,
        OwnProjection = 0x04,
        OwnDatum = 0x08,
        OwnEllipsoid = 0x10,
        OwnPrimeMeridian = 0x20,
        OwnCoordSys = 0x3F,
        OwnDevices = 0x40,   // set by the NAM line that starts every header: no DEV line is a list too
    };
    std::int32_t projection = 0;
    std::int32_t datum = 4326;
    std::int32_t ellipsoid = 7030;
    std::int32_t primeMeridian = 8901;
    std::uint8_t ownHeader = 0;
    std::vector<std::string> deviceLines;
    // The next save writes the map coordinate system in force instead of the file's own (a file
    // whose records were converted into it).
    void TakeRunningCoordSys() { ownHeader = static_cast<std::uint8_t>(ownHeader & ~OwnCoordSys); }
    std::uint8_t visible = 1;
    std::uint8_t selected = 0;
    std::uint8_t modified = 1;
    std::uint32_t cursor = 0;
    std::vector<CRawData*> records;
    // Windows that show the file hold it by this across modal steps and timer ticks: a recording
    // that stops empty leaves the project and is destroyed while they are open.
    CLifetime lifetime;

private:
    friend class CRawDataFiles;
    // The new file's name this file holds against every other new file of the program (a
    // recording, an import) until it is destroyed: see CRawDataFiles::ClaimNewFile.
    QString m_claimedPath;
    QString m_saveError;

    int MedianFilterDepth(unsigned window, bool high);
    void AppendHeader(std::string& out, const QString& target);
    bool ParseHeaderLine(const char* line, std::size_t length);
};

// In-place median filter: each value becomes the median of the window centred on it, the series
// extended at both ends by copies of its first and last value. Nothing happens unless the window
// is odd, 3 to 255, and not larger than the count.
void MedianFilter(double* values, std::uint32_t count, unsigned window);

#pragma once
// Sounding sets: survey lines of depth soundings, each kept in its own "SNDG%05ld" file.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "project/ObjectList.h"

class CViewPort;
struct CSoundingsSettings;

constexpr double kNoData = -9999.0;

struct CSoundingRecord {
    // What drawing reads of every record comes first, together in the record's first bytes: the
    // position, the depths and what corrects them, and the selection.
    double easting = 0.0;
    double northing = 0.0;
    double depthLo = kNoData;
    double depthHi = kNoData;
    double svCorrLo = kNoData;
    double svCorrHi = kNoData;
    double draft = kNoData;
    double heave = kNoData;
    double tide = kNoData;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    uint32_t flags = 0;
    bool selected = false;
    double time = 0.0;
    double reserved = kNoData;
    double heading = kNoData;
    double speed = kNoData;
    double value1 = kNoData;
    double value2 = kNoData;
    double value3 = kNoData;
    double pitch = kNoData;
    double roll = kNoData;
    double orthoHeight = kNoData;
    double ellipsoidHeight = kNoData;
    double msl = kNoData;
    double bottomLossLo = kNoData;
    double bottomLossHi = kNoData;
    double densityLo = kNoData;
    double densityHi = kNoData;
    double porosityLo = kNoData;
    double porosityHi = kNoData;
    double reflectivityLo = kNoData;
    double reflectivityHi = kNoData;

    enum : uint32_t { SubBottomMask = 0xF000 };

    CSoundingRecord* Clone() const;
    double GetCorrectedDepthHi() const { return Corrected(depthHi, svCorrHi); }
    double GetCorrectedDepthLo() const { return Corrected(depthLo, svCorrLo); }
    double GetReducedDepthHi(int mode) const { return Reduced(GetCorrectedDepthHi(), mode); }
    double GetReducedDepthLo(int mode) const { return Reduced(GetCorrectedDepthLo(), mode); }

private:
    double Corrected(double depth, double svCorr) const;
    double Reduced(double corrected, int mode) const;
};

// Display inputs of a sounding set that come from outside the project model.
struct CSoundingDrawContext {
    const CSoundingsSettings* settings = nullptr;
    bool showLowFreq = false;  // "globals" showLowFreq
    bool reversed = false;     // survey option "Reversed"
    // Colour for a value from the current colour set; false when there is none or no range holds it.
    std::function<bool(double value, uint32_t& rgb)> colorFor;
};

class CSounding {
public:
    CSounding() = default;
    CSounding(const CSounding&) = delete;
    CSounding& operator=(const CSounding&) = delete;
    virtual ~CSounding();

    void AddRecord(CSoundingRecord* record);
    void AppendRecords(CSounding& other);
    void RemoveRecord(CSoundingRecord* record);
    // Removes and deletes every record of the list that the set holds, in one pass over the set.
    void RemoveRecords(const std::vector<CSoundingRecord*>& records);
    void RemoveAllRecords();
    void SelectRecord(const CSoundingRecord* record);
    void SetModified(bool flag) { modified = flag; }
    CSoundingRecord* GetFirstRecord();
    CSoundingRecord* GetNextRecord();
    int GetRecordCount() const { return static_cast<int>(m_records.size()); }
    CSoundingRecord* GetRecord(int index) const;
    bool HasRecord(const CSoundingRecord* record) const;

    // The copy is modified; so is this set afterwards, so that a set copied for undo is written.
    CSounding* Clone();
    bool HasTide() const;
    void GetDepthRange(double& min, double& max, int mode) const;
    void GetBounds(double& minX, double& minY, double& maxX, double& maxY) const;
    qint64 GetFileSize() const;

    // Writes the file (to the own path when path is empty): 0, or -1 when it cannot be written.
    int Save(const QString& path = QString());
    // After a failed Save: the file and the reason (also logged).
    QString saveError;
    // Reads a sounding file into this set; false when it cannot be opened. Lines that do not parse
    // are dropped and logged with the file and line.
    bool Load(const QString& path);
    // The file contents as Save writes them.
    QByteArray Serialize();
    // Appends the file contents to out, calling blockFull (when given) after each record so that
    // a writer can pass the text on in blocks.
    void AppendText(QByteArray& out, const std::function<void()>& blockFull);

    void Draw(CViewPort* viewport, const CSoundingDrawContext& context);
    // Where the last Draw put a record on the screen; false for a record added since.
    bool GetScreenPosition(int index, float& x, float& y) const
    {
        if (index < 0 || static_cast<size_t>(index) >= m_screen.size() / 2)
            return false;
        x = m_screen[2 * static_cast<size_t>(index)];
        y = m_screen[2 * static_cast<size_t>(index) + 1];
        return true;
    }
    // Display value of a record: corrected depth of the channel, reduced by the tide when it has one.
    static double DisplayValue(const CSoundingRecord& r, bool lowFreq, bool reversed);
    // Label text of a value for a depth resolution.
    static QString FormatValue(double value, int resolution);

    QString path;
    QString name;
    QString source;
    QString comment;
    bool visible = true;
    bool active = false;
    bool selected = false;
    bool modified = true;
    CLifetime lifetime;

private:
    uint32_t m_cursor = 0;
    std::vector<CSoundingRecord*> m_records;
    // The records' screen positions of the last Draw, x and y in record order: hit tests and the
    // drawing passes read them packed, without touching the records.
    std::vector<float> m_screen;
    // Work arrays of Draw: the positions relative to the first record, and which records have a
    // depth to label.
    std::vector<float> m_relative;
    std::vector<uint8_t> m_hasDepth;
};

class CSoundings : public TObjectList<CSounding> {
public:
    void Add(CSounding* set)
    {
        if (set)
            Append(set);
    }
    bool NameExists(const CSounding* set) const { return NameTaken(set, set ? set->name : QString()); }
    void SetSelected(const CSounding* s) { SetExclusive(s, &CSounding::selected); }
    void SetActive(const CSounding* s) { SetExclusive(s, &CSounding::active); }
    CSounding* GetActive() const;
    // A new set "SNDG%05ld" (1 .. 10000) in folder (the project's Soundings folder), free in the list
    // and on disk; its header is written at once.
    CSounding* AddNew(const QString& folder);
    // Loads every file of the folder; returns the number of sets loaded.
    int LoadFolder(const QString& folder);
    // Writes every modified set; false when one could not be written (it stays modified).
    bool SaveModified();
    // Deletes the set's file, takes the set out of the list and destroys it. A set whose file
    // cannot be deleted stays in the list as it was: false, the failure logged and its text (the
    // file, the system's reason, what stays) in why.
    bool Delete(CSounding* set, QString* why = nullptr);
    // Destroys every set. With the flag each set's file is first deleted as Delete does: the
    // sets whose files cannot be deleted stay, and the text of every failure is appended to
    // failures.
    void RemoveAll(bool deleteFiles, QStringList* failures = nullptr);
    CSounding* FindByRecord(const CSoundingRecord* record) const;
    CSounding* GetNextOf(const CSounding* set) const;
    CSounding* GetPreviousOf(const CSounding* set) const;
    void GetBounds(double& minX, double& minY, double& maxX, double& maxY) const;
    CSoundings* Clone() const;
    void Draw(CViewPort* viewport, const CSoundingDrawContext& context);
};

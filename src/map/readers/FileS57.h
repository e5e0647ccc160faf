#pragma once
// Reads one S-57 electronic navigational chart cell (an ISO 8211 file, normally ".000") into a
// vector map layer: one shape per feature, carrying the feature's identification and attributes
// as name/value pairs (attributes named by their numeric code). The cell's update files (".001",
// ".002", ...) are applied in order before the shapes are built, when asked. A record of an update
// that cannot be applied is skipped and counted, and the rest of the file and the later files still
// apply; a file that is damaged or not the update due is refused whole and ends the sequence. Both
// are reported in one line per file, in the General log and in the status bar.
// The record tables hold copies of what the cell says, never pointers into file records.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CIso8211Record;
class CLayer;
class CShape;

struct SS57Pointer {
    int rcnm = 0;
    std::int32_t rcid = 0;
    int ornt = 0, usag = 0, topi = 0, mask = 0;
};

struct SS57FeaturePointer {
    std::string lnam;  // 8 bytes
    int rind = 0;
    std::string comt;
};

struct SS57Attribute {
    int code = 0;
    std::string value;  // raw bytes as stored
};

struct SS57Vector {
    int rcnm = 0;
    std::int32_t rcid = 0;
    int rver = 0;
    std::vector<SS57Pointer> pointers;             // VRPT
    std::vector<std::array<std::int32_t, 3>> coords;  // SG2D (z 0) or SG3D
    bool is3d = false;
    bool hasCoords = false;
    std::vector<SS57Attribute> attributes;         // ATTV
};

struct SS57Feature {
    std::int32_t rcid = 0;
    int prim = 0, grup = 0, objl = 0, rver = 0;
    int agen = 0;
    std::int64_t fidn = 0;
    int fids = 0;
    std::vector<SS57Attribute> attributes;          // ATTF
    std::vector<SS57Attribute> nationalAttributes;  // NATF
    std::vector<SS57Pointer> spatial;               // FSPT
    std::vector<SS57FeaturePointer> features;       // FFPT
};

// The records of a cell after its updates.
struct SS57Tables {
    std::map<std::int32_t, SS57Vector> isolatedNodes, connectedNodes, edges, faces;
    std::map<std::int32_t, SS57Feature> features;
    double comf = 10000000.0;
    double somf = 10.0;
    int attributeLevel = 1;  // DSSI AALL
    std::string edition;     // DSID EDTN
    int updateNumber = 0;    // DSID UPDN of the last file applied
    std::map<std::int32_t, SS57Vector>* VectorTable(int rcnm);
    const SS57Vector* FindVector(int rcnm, std::int32_t rcid) const;
};

class CFileS57 {
public:
    CFileS57();
    CFileS57(const CFileS57&) = delete;
    CFileS57& operator=(const CFileS57&) = delete;

    // Reads the cell, applies its updates when asked, and builds the layer's shapes: 0 when the
    // cell was read (also without features), -1 when it is not a readable cell (logged, and the
    // reason left in the layer's loadError for the caller to show).
    int Load(const QString& path, CLayer* layer, bool applyUpdates);
    // The reading alone (no layer): 0 or -1 as Load.
    int ReadCell(const QString& path, bool applyUpdates);

    const SS57Tables& Tables() const { return m_tables; }
    // Update files applied and refused, the records skipped in those applied, and the lines
    // reported about them, in order.
    const QStringList& AppliedUpdates() const { return m_applied; }
    const QStringList& RefusedUpdates() const { return m_refused; }
    int SkippedRecords() const { return m_skippedRecords; }
    const QStringList& Messages() const { return m_messages; }
    const QString& Error() const { return m_error; }

    // Where update number n of a base cell is looked for: beside the cell, else in the sibling
    // folder named n (CELL/0/CELL.000 -> CELL/1/CELL.001). Empty when neither exists.
    static QString FindUpdateFile(const QString& basePath, int number);

private:
    // Reads the records of one file into the tables; for an update file applies them. False with
    // a message when the file is refused.
    bool ReadBase(const QString& path);
    struct SS57UpdateResult {
        int skipped = 0;       // records that could not be applied
        QString firstSkipped;  // which was the first, and why
        QString refusal;       // why the file was refused whole
    };
    bool ApplyUpdateFile(const QString& path, int number, SS57Tables& tables, SS57UpdateResult& result);
    void Report(const QString& text);
    bool ApplyVectorUpdate(const CIso8211Record& record, SS57Tables& tables, std::string& why);
    bool ApplyFeatureUpdate(const CIso8211Record& record, SS57Tables& tables, std::string& why);
    void BuildFeatures(CLayer* layer);
    CShape* BuildPoint(const SS57Feature& feature);
    CShape* BuildSoundings(const SS57Feature& feature);
    CShape* BuildLine(const SS57Feature& feature);
    CShape* BuildArea(const SS57Feature& feature);
    void AddFeatureAttributes(const SS57Feature& feature, CShape* shape);
    bool GetNodePosition(int rcnm, std::int32_t rcid, double& x, double& y, double& z, bool widen = true);

    SS57Tables m_tables;
    QStringList m_applied;
    QStringList m_refused;
    int m_skippedRecords = 0;
    QStringList m_messages;
    QString m_error;
    double m_minX, m_minY, m_maxX, m_maxY;
};

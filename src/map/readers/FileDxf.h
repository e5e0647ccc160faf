#pragma once
// Reader of drawings in the ASCII drawing exchange format (group-code and value lines): the
// layer table, the block definitions and the entities become shapes of one vector map layer.
// The file is read as a stream of lines of any length; a group code line that holds no number,
// or a code line without its value line, stops the read with the line number in the log, and
// the layer receives nothing from such a file.
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "map/readers/FileDxfBlock.h"
#include "map/readers/FileDxfLayer.h"
#include "map/readers/FileDxfVertex.h"

class CLayer;
class CShape;
class CShapePolyline;
class CShapes;
class CShapeText;
class CDxfLineStream;

class CFileDxf {
public:
    CFileDxf();
    virtual ~CFileDxf();
    CFileDxf(const CFileDxf&) = delete;
    CFileDxf& operator=(const CFileDxf&) = delete;

    // Reads the file into the layer's shape list and computes the layer's extent. 0 on success;
    // -1 for a null layer, a missing or empty file, a layer without shape list, or a malformed
    // file (then the layer is left as it was).
    int Load(const QString& path, CLayer* layer);
    // The same into a shape list only (no extent, no layer).
    int LoadShapes(const QString& path, CShapes* target);
    // Why the last Load or LoadShapes failed ("the file does not exist or is empty", "holds no
    // group code (line 21)"); empty after a success.
    const QString& LastError() const { return m_failure; }

    // The drawing's layers by name, after Load (owned by the reader; Clone gives a copy).
    const std::map<QString, CFileDxfLayer*>& GetLayerTable() const { return m_layers; }
    const std::map<QString, CFileDxfBlock*>& GetBlockTable() const { return m_blocks; }

    // Copies of block shapes that one file may produce, counted in vertices; a file that asks for
    // more (blocks inserted into blocks many times over) is refused.
    void SetCopyLimit(uint64_t vertices) { m_copyLimit = vertices; }

    // The colour palette: COLORREF (0x00BBGGRR) of a colour number 0 to 255, black otherwise.
    static uint32_t PaletteColor(int32_t colorNumber);
    // The palette index nearest to a 24-bit colour (low byte compared with red).
    static int32_t NearestColorIndex(uint32_t color);
    // Arbitrary-axis conversion of a point from an entity's coordinate system.
    static void OcsToWcs(double& x, double& y, double& z, const double extrusion[3]);

    // The values one entity record carries (group codes by their meaning).
    struct SEntity;

private:
    bool NextPair();
    void Fail(const char* reason);
    // The current pair's value as a real number; one that is no number fails the read.
    double Real();
    void ReportProgress();

    void ParseSections();
    void ReadLayerTable();
    void ReadBlocks();
    void ReadBlock();
    void ReadEntities();
    // Reads the entity whose name is the current pair's value into the target; false when the
    // name is no entity this place knows (its pairs are then skipped).
    bool ReadEntity(const std::string& name, CShapes* target, bool inBlock);
    void SkipRecord();
    void ReadPairs(SEntity& e, unsigned groups);

    void ReadLine(CShapes* target);
    void ReadPoint(CShapes* target);
    void ReadCircle(CShapes* target);
    void ReadArc(CShapes* target);
    void ReadEllipse(CShapes* target);
    void ReadFace(CShapes* target, bool solid);
    void ReadText(CShapes* target, int kind);
    void ReadLwPolyline(CShapes* target);
    void ReadPolyline();
    void ReadVertex();
    void ReadSeqEnd(CShapes* target);
    void ReadInsert(CShapes* target);

    bool IsLayerVisible(const QString& layerName) const;
    // False for entities in paper space or on a hidden layer; gives the layer name.
    bool Accept(const SEntity& e, QString& layer) const;
    // Id, attribute pairs and colour of a new shape; registers its layer.
    void Decorate(CShape* shape, const SEntity& e, const QString& layer, const QString& kindName,
                  const QString& kindValue);
    void ApplyColor(CShape* shape, const QString& layerName, int32_t colorNumber) const;
    void RegisterLayer(const QString& layerName, int32_t colorNumber);
    void StripTextCodes(CShapeText* text);
    void BuildArc(CShapePolyline* line, double cx, double cy, double cz, const double extrusion[3], double radius,
                  double startAngle, double endAngle, bool clockwise) const;
    void BuildBulgePolyline(CShapePolyline* line, std::vector<CFileDxfVertex>& list, const double extrusion[3]);
    void ClearPending();

    std::map<QString, CFileDxfLayer*> m_layers;
    std::map<QString, CFileDxfBlock*> m_blocks;
    std::vector<CFileDxfVertex> m_vertices;
    CShapePolyline* m_pending = nullptr;
    int32_t m_polylineFlags = 0;
    double m_extrusion[3] = {0.0, 0.0, 1.0};
    uint8_t m_hasLayerTable = 0;
    CLayer* m_target = nullptr;

    // The pair being looked at.
    std::unique_ptr<CDxfLineStream> m_stream;
    int m_code = 0;
    std::string m_codeLine;
    std::string m_value;
    CShapes* m_entities = nullptr;      // the entities read so far (handed over at the end)
    CShapes* m_destination = nullptr;   // where they go
    bool m_end = false;
    bool m_failed = false;
    QString m_failure;
    int32_t m_lastPercent = -1;
    uint64_t m_copied = 0;
    uint64_t m_copyLimit = 20000000;
};

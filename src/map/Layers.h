#pragma once
// The project's map layers in drawing order (first drawn first, at the back), the tables of map
// formats that the file dialogs offer, and the opening of a layer's file by its format.
#include <QString>
#include <functional>
#include <vector>

#include "map/Layer.h"
#include "project/MapLayerList.h"

class CViewPort;

// One row of the file tables: kind and format of the files a filter or extension stands for.
struct CMapFileType {
    int reserved;
    int kind;
    int format;
    const char* text;
};

// Fills a layer from a map file; 0 on success.
using CLayerReader = std::function<int(CLayer* layer, const QString& path, int format)>;

class CLayers : public IMapLayerList {
public:
    CLayers();
    virtual ~CLayers();
    CLayers(const CLayers&) = delete;
    CLayers& operator=(const CLayers&) = delete;

    // Appends the layer (drawn last, on top), first removing a layer of the same path (exact). A
    // raster whose file places it in another grid than the project's is reported to the user
    // (a layer of the project file, OpenAndAddLayer, only in the log).
    void Add(CLayer* layer);
    // Removes and deletes the first layer with that path.
    void Remove(const QString& path);
    // Removes the layer from the list and deletes it. Its file (and a side-scan layer's ".bvs"
    // data file) is deleted from disk only when it lies inside the open project's folder; a map
    // kept elsewhere only leaves the list. A file that cannot be deleted keeps its layer in the
    // list as it was: false, and the failure is reported (ReportError) with the file and the
    // reason; a side file left behind is reported too.
    bool DeleteLayer(CLayer* layer);
    // True when a layer's path or name equals the text.
    bool Contains(const QString& text) const;
    // Drawn one later (in front) / one earlier (behind).
    void MoveDown(CLayer* layer);
    void MoveUp(CLayer* layer);
    // Widens the box by the extent of every layer that did not fail to open.
    void GetExtents(double& minX, double& minY, double& maxX, double& maxY) const;
    void ClearSelection();
    // Draws the visible layers in order, each kind only while its show flag is set.
    void Draw(CViewPort* viewPort);
    void RemoveAll();

    int GetCount() const { return static_cast<int>(m_layers.size()); }
    CLayer* GetAt(int index) const;
    CLayer* Find(const QString& path) const;

    // Opens the file into the layer by the format's reader and gives it the kind, format, path and
    // name; a vector layer then gets its coordinate system and is reprojected into the project's
    // (CLayer::FinishVector). 0 on success; -1 (failed flag set, loadError saying why, a log entry
    // naming format, file and why) otherwise. A path that is not a full one is refused: it is never
    // read against the working folder.
    static int OpenLayer(CLayer* layer, const QString& path, int kind, int format);
    // Opens the file into a new layer of that kind and format (another kind adds an empty layer)
    // and appends it, replacing a layer of the same path. False, with nothing changed, when the
    // file could not be opened; problem (when given) then says why, for the user.
    bool AddFile(const QString& path, int kind, int format, QString* problem = nullptr);
    // Installs (or with an empty function removes) the reader of a format code.
    static void SetReader(int format, CLayerReader reader);

    // The file tables, in the order the dialogs show them.
    static const std::vector<CMapFileType>& ImportFilters();
    static const std::vector<CMapFileType>& Extensions();
    static const std::vector<CMapFileType>& FormatNames();
    // The import filters joined into one file-dialog filter string.
    static QString ImportFilterString();
    // Kind and format of a file by its extension (case ignored); false when not in the table.
    static bool TypeFromExtension(const QString& path, int& kind, int& format);

    // IMapLayerList (the project file).
    void GetSwitches(uint8_t& showMaps, uint8_t& showGrids, uint8_t& showSideScan) const override;
    void SetSwitches(uint8_t showMaps, uint8_t showGrids, uint8_t showSideScan) override;
    int GetLayerCount() const override { return GetCount(); }
    SMapLayerRecord GetLayer(int index) const override;
    void OpenAndAddLayer(const SMapLayerRecord& layer, const QString& path) override;
    void RemoveAllLayers() override { RemoveAll(); }

    bool showMaps = true;
    bool showGrids = true;
    bool showSideScan = true;

private:
    // Add; added tells a layer the user adds from one the project file brings back.
    void Append(CLayer* layer, bool added);

    std::vector<CLayer*> m_layers;
};

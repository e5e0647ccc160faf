#pragma once
// What the project file needs of the map display's layer list and depth colour sets. The map
// display implements these interfaces over its own classes; CMapLayerRecords and CColorSetRecords
// are plain stores of the same records for a project that is not open in a map (a project
// collection) and for the tools that only read and write project files.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// One range of a depth colour set: values lower .. upper get the colour (0x00BBGGRR).
struct SColorRange {
    double lower = 0.0;
    double upper = 0.0;
    uint32_t color = 0;
};

struct SColorSetRecord {
    QString name;
    bool selected = false;
    std::vector<SColorRange> ranges;
};

class IColorSetList {
public:
    virtual ~IColorSetList() = default;
    virtual int GetColorSetCount() const = 0;
    virtual SColorSetRecord GetColorSet(int index) const = 0;
    // Appends a set; when it is selected every other set is deselected.
    virtual void AddColorSet(const SColorSetRecord& set) = 0;
    virtual void RemoveAllColorSets() = 0;
};

// One map layer as the project file stores it. kind: 1 vector, 2 raster, 3 matrix, 4 side scan.
struct SMapLayerRecord {
    QString name;
    QString file;
    int32_t kind = 0;
    int32_t format = 0;
    bool active = false;
    bool locked = false;
    bool visible = true;
    float opacity = 1.0f;
    float brightness = 0.5f;
    int32_t mapDatum = 0;
    int32_t mapGrid = 0;
    bool loadFailed = false;
    // Why the layer's file did not open, for the user (not stored).
    QString loadError = QString();
    // Where the layer's file was looked for when it did not open (not stored).
    QString lookedFor = QString();
};

// A request to add a map file as a layer, posted to the main window (WM_USER 1064) by a job of
// another thread; allocated with new, the main window deletes it.
struct SAddLayerRequest {
    int32_t format = 0;
    int32_t kind = 0;
    QString path;
};

class IMapLayerList {
public:
    virtual ~IMapLayerList() = default;
    virtual void GetSwitches(uint8_t& showMaps, uint8_t& showGrids, uint8_t& showSideScan) const = 0;
    virtual void SetSwitches(uint8_t showMaps, uint8_t showGrids, uint8_t showSideScan) = 0;
    virtual int GetLayerCount() const = 0;
    virtual SMapLayerRecord GetLayer(int index) const = 0;
    // Opens the file at path by the record's kind (a kind other than 1 .. 4 is not opened) and
    // appends the layer whatever the opening gave. An opened layer takes the path as its file and
    // the file name as its name; a layer of the same name already in the list is replaced.
    virtual void OpenAndAddLayer(const SMapLayerRecord& layer, const QString& path) = 0;
    virtual void RemoveAllLayers() = 0;
};

class CColorSetRecords : public IColorSetList {
public:
    int GetColorSetCount() const override { return static_cast<int>(sets.size()); }
    SColorSetRecord GetColorSet(int index) const override { return sets.at(static_cast<size_t>(index)); }
    void AddColorSet(const SColorSetRecord& set) override;
    void RemoveAllColorSets() override { sets.clear(); }

    std::vector<SColorSetRecord> sets;
};

class CMapLayerRecords : public IMapLayerList {
public:
    void GetSwitches(uint8_t& maps, uint8_t& grids, uint8_t& sideScan) const override;
    void SetSwitches(uint8_t maps, uint8_t grids, uint8_t sideScan) override;
    int GetLayerCount() const override { return static_cast<int>(layers.size()); }
    SMapLayerRecord GetLayer(int index) const override { return layers.at(static_cast<size_t>(index)); }
    // Without a map display nothing is loaded: the layer is marked failed when its file is missing.
    void OpenAndAddLayer(const SMapLayerRecord& layer, const QString& path) override;
    void RemoveAllLayers() override { layers.clear(); }

    uint8_t showMaps = 1;
    uint8_t showGrids = 1;
    uint8_t showSideScan = 1;
    std::vector<SMapLayerRecord> layers;
};

// Takes every layer of kind kindA or kindB out of the list, one at a time: remove is called with
// the index of the first such layer (it unloads the layer, or deletes its files and the layer),
// and the search starts again at the first layer. A layer that a call leaves in the list (a file
// that could not be deleted) is passed over from then on. The number of layers taken out.
int RemoveLayersOfKind(IMapLayerList& layers, int kindA, int kindB, const std::function<void(int index)>& remove);

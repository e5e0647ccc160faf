#include "project/MapLayerList.h"

#include <algorithm>

#include "foundation/HelperFiles.h"

void CColorSetRecords::AddColorSet(const SColorSetRecord& set)
{
    if (set.selected)
        for (SColorSetRecord& s : sets)
            s.selected = false;
    sets.push_back(set);
}

void CMapLayerRecords::GetSwitches(uint8_t& maps, uint8_t& grids, uint8_t& sideScan) const
{
    maps = showMaps;
    grids = showGrids;
    sideScan = showSideScan;
}

void CMapLayerRecords::SetSwitches(uint8_t maps, uint8_t grids, uint8_t sideScan)
{
    showMaps = maps;
    showGrids = grids;
    showSideScan = sideScan;
}

void CMapLayerRecords::OpenAndAddLayer(const SMapLayerRecord& layer, const QString& path)
{
    SMapLayerRecord added = layer;
    if (layer.kind >= 1 && layer.kind <= 4) {
        added.name = StripFolder(path);
        added.loadFailed = !FileExists(path);
        // A file that is not there leaves the entry as the project names it, so that saving keeps it;
        // a layer added without an entry of its own takes the path.
        if (!added.loadFailed || added.file.isEmpty())
            added.file = path;
        added.loadError = added.loadFailed ? QStringLiteral("The file does not exist.") : QString();
        added.lookedFor = path;
    }
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [&](const SMapLayerRecord& l) { return l.name == added.name; }),
                 layers.end());
    layers.push_back(added);
}

int RemoveLayersOfKind(IMapLayerList& layers, int kindA, int kindB, const std::function<void(int index)>& remove)
{
    if (!remove)
        return 0;
    int removed = 0;
    int stayed = 0;   // layers of the kind that remove left in the list (a file that could not be deleted)
    for (bool again = true; again;) {
        again = false;
        int seen = 0;
        for (int i = 0; i < layers.GetLayerCount(); ++i) {
            const int kind = layers.GetLayer(i).kind;
            if ((kind != kindA && kind != kindB) || seen++ < stayed)
                continue;
            const int before = layers.GetLayerCount();
            remove(i);
            if (layers.GetLayerCount() < before)
                ++removed;
            else
                ++stayed;
            again = true;
            break;
        }
    }
    return removed;
}

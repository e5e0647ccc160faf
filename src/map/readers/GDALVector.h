#pragma once
// Reads the vector map formats left to the GDAL library (shapefiles, OpenStreetMap, Arc/Info
// coverages and generate files, Microstation design, Atlas BNA, Idrisi, MapInfo TAB, GeoJSON):
// every geometry of every feature of every layer of the dataset becomes shapes of one map layer.
// Only geometry is taken; the layer's coordinate system is settled by the layer opening.
#include <QString>

class CLayer;

class CGDALVector {
public:
    CGDALVector();
    virtual ~CGDALVector();
    CGDALVector(const CGDALVector&) = delete;
    CGDALVector& operator=(const CGDALVector&) = delete;

    // 0 when the dataset opened, had at least one layer and every record read; -1 otherwise,
    // logged with GDAL's reason, which also becomes the layer's load error. The dataset is closed
    // again before returning.
    int Load(const QString& path, CLayer* layer);

private:
    // Logs the failure to open the file with its reason and gives the layer the reason: -1.
    static int Refuse(const QString& path, CLayer* layer, const QString& reason);

    void* m_dataset = nullptr;   // GDALDatasetH while Load runs
};

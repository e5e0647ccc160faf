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

    // 0 when the dataset opened and had at least one layer; -1 otherwise (a dataset that cannot
    // be opened is logged). The dataset is closed again before returning.
    int Load(const QString& path, CLayer* layer);

private:
    void* m_dataset = nullptr;   // GDALDatasetH while Load runs
};

#pragma once
// Raster nautical charts in the BSB/KAP format: a text header of records ("VER/", "BSB/", "KNP/",
// "KNQ/", "RGB/", "REF/", ...), a Ctrl-Z, the bits per palette index and run-length coded rows of
// palette indices. The rows are decoded into a 32-bit picture, the header's reference points
// become control points in the project's map grid, and the georeferencer warps the chart into
// that grid: the layer holds a north-up raster afterwards.
#include <QImage>
#include <QString>
#include <cstdint>
#include <string>

#include "foundation/FileBase.h"
#include "geodesy/CoordSys.h"
#include "map/GeoReferencer.h"

class CLayer;

class CFileBsb : public CFileBase {
public:
    CFileBsb();
    ~CFileBsb() override;

    // 0 when the chart was decoded and warped into the layer; -1 otherwise.
    int Load(const QString& path, CLayer* layer);

    // Steps of Load, public for the tests and the fuzz target. ParseHeader and DecodeRows work on
    // the loaded file (Open).
    int ParseHeader();
    void ParseKnp(const std::string& record);
    void ParseKnq(const std::string& record);
    // Decodes the rows that follow the header into 'decoded'. 0 or -1 (depth outside 1 .. 7,
    // no picture).
    int DecodeRows();
    int GeoreferenceChart();
    // The offset of the first row (after the Ctrl-Z, the byte after it and the depth byte) and the
    // depth; false when the file has no Ctrl-Z.
    bool FindRows(uint32_t& offset, int& depthOut) const;

    CLayer* layer = nullptr;
    uint16_t rasterWidth = 0;
    uint16_t rasterHeight = 0;
    int16_t depth = 0;
    int32_t projectionCode = 0;
    int32_t datumCode = 0;
    double pp = 0.0;
    double p[8] = {0, 0, 0, 0, 0, 0, 0, 0};   // P1 .. P8
    uint8_t red[256] = {};
    uint8_t green[256] = {};
    uint8_t blue[256] = {};
    QImage decoded;
    CCoordSys chartCoordSys;
    CGeoReferencer georeferencer;

private:
    int ProcessRecord(const std::string& record);
    int LoadChart(const QString& path);
    // Logs an error of the reading and keeps its text for the layer's load error.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    QString m_failure;
};

#pragma once
// One map file shown under the survey data: a vector drawing (shapes), a raster picture (a bitmap
// or tiles placed on its world rectangle), a matrix or a side-scan mosaic (a grid of values).
#include <QImage>
#include <QString>
#include <cstdint>

#include "geodesy/CoordSys.h"

class CProjections;
class CReducedPictures;
class CShape;
class CShapeAttributes;
class CShapeVertex;
class CShapes;
class CTextures;
class CViewPort;

// Layer kinds.
enum : int32_t {
    LAYER_VECTOR = 1,
    LAYER_RASTER = 2,
    LAYER_MATRIX = 3,
    LAYER_SIDESCAN = 4,
};

// Map format codes (stored in project files and the map table).
enum : int32_t {
    MAP_SHAPEFILE = 1,
    MAP_DXF = 2,
    MAP_GEOTIFF = 3,
    MAP_BSB = 4,
    MAP_JPEG = 5,
    MAP_GIF = 6,
    MAP_PNG = 7,
    MAP_BMP = 8,
    MAP_OSM = 9,
    MAP_E00 = 10,
    MAP_DGN = 11,
    MAP_MATRIX = 13,
    MAP_S57 = 14,
    MAP_BNA = 16,
    MAP_IDRISI = 19,
    MAP_KML = 20,
    MAP_TAB = 21,
    MAP_GENERATE = 22,
    MAP_GEOJSON = 23,
};

// The matrix of a matrix or side-scan layer, as the layer needs it. The matrix classes implement
// it; a side-scan matrix renders an image into its layer's bitmap and draws it with
// CLayer::DrawRaster.
class IMapGrid {
public:
    virtual ~IMapGrid() = default;
    virtual void Draw(CViewPort* viewPort) = 0;
    virtual double GetCellSize() const = 0;
    // Metadata of grid layer 0.
    virtual QString GetLayerTypeName() const { return QString(); }
    virtual long GetTotalCells() const { return 0; }
    virtual long CountVoidCells() const { return 0; }
    virtual long CountUsedCells() const { return 0; }
    // A new vertex (the caller owns it) at the node under a map point with its layer-0 value as z;
    // null where there is none.
    virtual CShapeVertex* GetCellVertex(double x, double y) const { return nullptr; }
};

class CSimpleLayer {
public:
    CSimpleLayer();
    virtual ~CSimpleLayer();
    CSimpleLayer(const CSimpleLayer&) = delete;
    CSimpleLayer& operator=(const CSimpleLayer&) = delete;

    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    double scaleX = 1.0, scaleY = 1.0;   // raster pixel size in world units (y negative north-up)
    uint16_t sizeX = 0, sizeY = 0;       // pixels, or matrix columns and rows
    IMapGrid* grid = nullptr;            // owned; set by the matrix readers
    QString name;                        // the file name without folder
    QString path;                        // the full path: the identity of a layer in a list
};

class CLayer : public CSimpleLayer {
public:
    CLayer();
    ~CLayer() override;

    // Recomputes the extent from the shapes unless it is valid (all four values non-zero and a
    // non-empty width and height) or there are no shapes.
    void ComputeExtents();
    bool HasValidExtent() const;
    // Appends the metadata pairs (NAME, FEATURES, extent, pixels and scales or matrix figures).
    void UpdateProperties();
    // A copy of the geometry and drawing settings (not name, path, flags, grid, pictures or
    // properties); null on failure.
    CLayer* Clone() const;
    CShape* FindShapeAt(CViewPort* viewPort, double& x, double& y);
    // The coordinate-system steps of opening a vector file (the shapes read, path and name set):
    // the ".prj" beside the file or the projection dialog when the layer has no system, the system
    // completed from the geodesy database, the shapes reprojected into the project's map system,
    // the extent and the properties. 0 on success; -1 without the geodesy service or when the
    // dialog was cancelled (nothing is reprojected then).
    int FinishVector();
    // Reads the ".prj" beside the file as WKT into the coordinate system unless it already has a
    // grid or datum id: 0 when nothing had to be read or it was read, -1 without a path or when
    // the file cannot be read.
    int ReadPrjFile();
    // The projection dialog preset with the project's map system, shown when forced or when the
    // layer's system has neither grid nor datum id; true when the layer has a system afterwards
    // (OK, or no dialog needed), false when the dialog was cancelled or cannot be shown.
    bool SelectCoordinateSystem(bool force);
    // Loads the full record of the grid id, else of the datum id, from the geodesy database.
    void ResolveCoordinateSystem();
    // Converts the extent corners and every vertex (x and y) from one system to the other: 0, or
    // -1 without a transformer or shape list. Vertices that cannot be converted are counted in
    // the log.
    int Reproject(const CCoordSys& from, const CCoordSys& to);

    // Draws the tiles, else the bitmap, on the viewport's canvas at the layer's brightness and
    // opacity, turned with the view.
    void DrawRaster(CViewPort* viewPort);

    QString GetKindName() const { return KindName(kind); }
    QString GetFormatName() const { return FormatName(format); }
    static QString KindName(int32_t kind);
    static QString FormatName(int32_t format);

    bool failed = false;
    // Why the last opening failed, for the user (empty after a successful one).
    QString loadError;
    // The file the last opening read or looked for (the path, which names the layer, stays as a
    // project entry wrote it when that opening failed).
    QString lookedFor;
    int32_t kind = 0;
    int32_t format = 0;
    CShapes* shapes;
    CShapeAttributes* properties;
    CTextures* textures;
    QImage bitmap;            // the whole picture of a raster or side-scan layer
    CReducedPictures* reduced; // halved copies of the bitmap for drawing it small
    bool active = false;
    bool locked = false;
    bool visible = true;
    float brightness = 0.5f;  // 0.5 leaves the picture unchanged
    float opacity = 1.0f;
    CCoordSys coordinateSystem;
    CProjections* projections;
};

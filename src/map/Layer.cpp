/*
 * Manages what a map layer owns, keeps its extent and metadata, copies it, finds shapes under a
 * point and draws its picture. The extent is the shared state: ComputeExtents fills it from the
 * shapes, UpdateProperties turns it into text and DrawRaster places the bitmap by it, so it has to
 * be settled before the other two run.
 */
#include "map/Layer.h"

#include <cfloat>

#include "geodesy/Projections.h"
#include "map/Textures.h"
#include "canvas/Canvas.h"
#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/Shapes.h"
#include "canvas/ViewPort.h"

CSimpleLayer::CSimpleLayer() = default;

// Runs after the CLayer part is gone, so a grid's destructor must not reach for the layer's shapes
// or bitmap.
CSimpleLayer::~CSimpleLayer()
{
    delete grid;
}

CLayer::CLayer()
    : shapes(new CShapes), properties(new CShapeAttributes), textures(new CTextures), projections(new CProjections)
{
    // Zero in both ids means that the layer has no system yet; ReadPrjFile and
    // SelectCoordinateSystem test for exactly this.
    coordinateSystem.datumId = 0;
    coordinateSystem.gridId = 0;
}

CLayer::~CLayer()
{
    // The tiles point at this layer: they go first.
    delete textures;
    delete shapes;
    delete projections;
    delete properties;
}

QString CLayer::KindName(int32_t kind)
{
    switch (kind) {
    case LAYER_VECTOR: return QStringLiteral("Vector");
    case LAYER_RASTER: return QStringLiteral("Raster");
    case LAYER_MATRIX: return QStringLiteral("Matrix");
    case LAYER_SIDESCAN: return QStringLiteral("SideScan");
    default: return QStringLiteral("Unknown");
    }
}

QString CLayer::FormatName(int32_t format)
{
    switch (format) {
    case MAP_SHAPEFILE: return QStringLiteral("ESRI ShapeFile");
    case MAP_DXF: return QStringLiteral("AutoCAD Drawing Exchange File");
    case MAP_GEOTIFF: return QStringLiteral("TIFF or GeoTIFF");
    case MAP_JPEG: return QStringLiteral("JPEG Image");
    case MAP_GIF: return QStringLiteral("GIF Image");
    case MAP_PNG: return QStringLiteral("PNG Image");
    case MAP_BMP: return QStringLiteral("Windows Bitmap");
    case MAP_OSM: return QStringLiteral("OpenStreetMap");
    case MAP_E00: return QStringLiteral("Arc/Info Coverage");
    case MAP_DGN: return QStringLiteral("Microstation Design");
    case MAP_MATRIX: return QStringLiteral("Bathovista Matrix");
    case MAP_S57: return QStringLiteral("IHO S57/S63 ENC");
    case MAP_BNA: return QStringLiteral("Atlas BNA");
    case MAP_IDRISI: return QStringLiteral("Idrisi Vector");
    case MAP_TAB: return QStringLiteral("Mapinfo TAB");
    case MAP_GENERATE: return QStringLiteral("Arc/Info Generate");
    case MAP_GEOJSON: return QStringLiteral("GeoJSON");
    default: return QStringLiteral("Unknown");
    }
}

bool CLayer::HasValidExtent() const
{
    // Zero stands for "not set", so an extent with an edge exactly on 0, such as 0 to 500, counts
    // as invalid and is computed again from the shapes.
    return minX != 0.0 && maxX != 0.0 && minY != 0.0 && maxY != 0.0 && minX != maxX && minY != maxY;
}

void CLayer::ComputeExtents()
{
    // A valid extent is kept even if the shapes have changed. To force a new one, set the four
    // values to zero first, as Reproject does.
    if (!shapes || shapes->GetCount() == 0 || HasValidExtent())
        return;
    // The box starts inside out, so that the first shape's bounds replace every side; the same
    // four values then pass through each shape in turn.
    minX = minY = DBL_MAX;
    maxX = maxY = -DBL_MAX;
    for (std::size_t i = 0; i < shapes->GetCount(); ++i) {
        if (CShape* shape = shapes->GetAt(static_cast<unsigned>(i)))
            shape->GetBounds(minX, minY, maxX, maxY);
    }
}

// The values are stored as text at the time of the call and do not follow later changes, which is
// why FinishVector calls this last.
void CLayer::UpdateProperties()
{
    if (!properties)
        return;
    properties->AddPair(QStringLiteral("NAME"), name);
    if (shapes)
        properties->AddFormatted(QStringLiteral("FEATURES"), "%ld", static_cast<long>(shapes->GetCount()));
    properties->AddFormatted(QStringLiteral("MIN X"), "%.3lf", minX);
    properties->AddFormatted(QStringLiteral("MIN Y"), "%.3lf", minY);
    properties->AddFormatted(QStringLiteral("MAX X"), "%.3lf", maxX);
    properties->AddFormatted(QStringLiteral("MAX Y"), "%.3lf", maxY);
    if (kind == LAYER_RASTER) {
        properties->AddFormatted(QStringLiteral("PIXELS X"), "%ld", static_cast<long>(sizeX));
        properties->AddFormatted(QStringLiteral("PIXELS Y"), "%ld", static_cast<long>(sizeY));
        // A pixel of 0.00025 degrees would read 0.000 with the three decimals used for the extent.
        properties->AddFormatted(QStringLiteral("SCALE X"), "%.16g", scaleX);
        properties->AddFormatted(QStringLiteral("SCALE Y"), "%.16g", scaleY);
    } else if ((kind == LAYER_MATRIX || kind == LAYER_SIDESCAN) && grid) {
        properties->AddFormatted(QStringLiteral("MATRIX COLS"), "%ld", static_cast<long>(sizeX));
        properties->AddFormatted(QStringLiteral("MATRIX ROWS"), "%ld", static_cast<long>(sizeY));
        properties->AddFormatted(QStringLiteral("MATRIX SPACING"), "%.16g", grid->GetCellSize());
        properties->AddPair(QStringLiteral("MATRIX TYPE"), grid->GetLayerTypeName());
        properties->AddFormatted(QStringLiteral("TOTAL CELLS"), "%ld", grid->GetTotalCells());
        properties->AddFormatted(QStringLiteral("VOID CELLS"), "%ld", grid->CountVoidCells());
        properties->AddFormatted(QStringLiteral("USED CELLS"), "%ld", grid->CountUsedCells());
    }
}

// The caller owns the copy. Its properties, textures and projections are the new ones made by the
// constructor, so the two layers share none of these and can be deleted in either order.
CLayer* CLayer::Clone() const
{
    auto* copy = new CLayer;
    copy->minX = minX;
    copy->minY = minY;
    copy->maxX = maxX;
    copy->maxY = maxY;
    copy->scaleX = scaleX;
    copy->scaleY = scaleY;
    copy->format = format;
    copy->kind = kind;
    copy->opacity = opacity;
    copy->brightness = brightness;
    copy->sizeX = sizeX;
    copy->sizeY = sizeY;
    copy->coordinateSystem = coordinateSystem;
    if (shapes) {
        // The constructor has already made a list, which would leak if the pointer were simply
        // overwritten.
        delete copy->shapes;
        copy->shapes = shapes->Clone();
        if (!copy->shapes) {
            delete copy;
            return nullptr;
        }
    }
    return copy;
}

// The first hit in list order wins where shapes overlap. The shape still belongs to the layer; x
// and y go to HitTest by reference.
CShape* CLayer::FindShapeAt(CViewPort* viewPort, double& x, double& y)
{
    if (!shapes)
        return nullptr;
    for (std::size_t i = 0; i < shapes->GetCount(); ++i) {
        CShape* shape = shapes->GetAt(static_cast<unsigned>(i));
        if (shape && shape->HitTest(viewPort, x, y))
            return shape;
    }
    return nullptr;
}

void CLayer::DrawRaster(CViewPort* viewPort)
{
    CCanvas* canvas = viewPort ? viewPort->GetCanvas() : nullptr;
    if (!canvas)
        return;
    // Loaded tiles take precedence, and the bitmap is then not drawn at all.
    if (textures && textures->IsLoaded()) {
        textures->Draw(canvas, viewPort);
        return;
    }
    if (bitmap.isNull())
        return;
    // A matrix picture's extent runs through the centres of its edge cells.
    const double h = (kind == LAYER_RASTER || !grid) ? 0.0 : grid->GetCellSize() * 0.5;
    // With cells of 10 and an extent from 100 to 200, the picture spans 95 to 205, the full width
    // of 11 columns. The top edge comes from maxY because screen rows run downwards. Unrotated
    // positions are used since the canvas does the turning; rotated ones would turn the picture
    // twice.
    const CRectF dest{static_cast<float>(viewPort->WorldToScreenXUnrotated(minX - h)),
                      static_cast<float>(viewPort->WorldToScreenYUnrotated(maxY + h)),
                      static_cast<float>(viewPort->WorldToScreenXUnrotated(maxX - h)),
                      static_cast<float>(viewPort->WorldToScreenYUnrotated(minY + h))};
    const CRectF source{0.0f, 0.0f, static_cast<float>(bitmap.width()), static_cast<float>(bitmap.height())};
    // May come back null, in which case the unchanged bitmap is drawn.
    const QImage bright = canvas->ApplyBrightness(bitmap, brightness);
    double cx = 0.0, cy = 0.0;
    viewPort->GetCenter(cx, cy);
    // The pivot is the view centre in screen pixels, so the picture turns about the same point as
    // the view.
    canvas->SetRotation(static_cast<float>(viewPort->WorldToScreenXUnrotated(cx)),
                        static_cast<float>(viewPort->WorldToScreenYUnrotated(cy)),
                        static_cast<float>(viewPort->GetRotation()));
    // Matrix cells stay sharp: a blend of two depth colours would read as a third depth.
    canvas->DrawBitmapSection(bright.isNull() ? bitmap : bright, source, dest, opacity, !(grid && kind == LAYER_MATRIX));
    // The rotation stays set on the canvas until it is cleared, and would turn whatever is drawn
    // next.
    canvas->SetRotation(0.0f, 0.0f, 0.0f);
}

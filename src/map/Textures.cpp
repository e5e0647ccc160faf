#include "map/Textures.h"

#include <algorithm>
#include <cmath>

#include "map/Layer.h"
#include "canvas/Canvas.h"
#include "canvas/ViewPort.h"

namespace {

// True when the rectangle, turned by the view's rotation about (cx, cy), reaches the screen.
bool OnScreen(const CRectF& r, float cx, float cy, const CViewPort* viewPort)
{
    const double a = viewPort->GetRotation() * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    const float xs[2] = {r.left, r.right}, ys[2] = {r.top, r.bottom};
    for (float x : xs) {
        for (float y : ys) {
            const double dx = x - cx, dy = y - cy;
            const double px = cx + dx * c - dy * s, py = cy + dx * s + dy * c;
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    }
    return maxX >= 0.0 && maxY >= 0.0 && minX <= viewPort->GetScreenWidth() && minY <= viewPort->GetScreenHeight();
}

} // namespace

CTexture::~CTexture() = default;

CTextures::CTextures() = default;

CTextures::~CTextures()
{
    RemoveAll();
}

void CTextures::RemoveAll()
{
    for (CTexture* t : m_tiles)
        delete t;
    m_tiles.clear();
}

bool CTextures::Load(CCanvas* canvas, CLayer* layer, const QImage& source)
{
    if (!canvas || !layer || source.isNull() || source.width() <= 0 || source.height() <= 0)
        return false;
    const int width = source.width();
    const int height = source.height();
    const int columns = (width + kTileSize - 1) / kTileSize;
    const int rows = (height + kTileSize - 1) / kTileSize;
    m_columns = static_cast<uint16_t>(columns);
    m_rows = static_cast<uint16_t>(rows);
    const size_t before = m_tiles.size();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int tw = std::min(kTileSize, width - kTileSize * c);
            const int th = std::min(kTileSize, height - kTileSize * r);
            auto* tile = new CTexture(layer, static_cast<uint32_t>(r), static_cast<uint32_t>(c));
            tile->bitmap = canvas->CreateSharedBitmap(source.copy(kTileSize * c, kTileSize * r, tw, th));
            if (tile->bitmap.isNull()) {
                delete tile;
                continue;
            }
            m_tiles.push_back(tile);
        }
    }
    return m_tiles.size() - before == static_cast<size_t>(rows) * static_cast<size_t>(columns);
}

void CTextures::Draw(CCanvas* canvas, CViewPort* viewPort)
{
    if (!canvas || !viewPort)
        return;
    double cx = 0.0, cy = 0.0;
    viewPort->GetCenter(cx, cy);
    const float rx = static_cast<float>(viewPort->WorldToScreenXUnrotated(cx));
    const float ry = static_cast<float>(viewPort->WorldToScreenYUnrotated(cy));
    for (const CTexture* tile : m_tiles) {
        const CLayer* layer = tile->layer;
        if (!layer || tile->bitmap.isNull())
            continue;
        const double bw = tile->bitmap.width();
        const double bh = tile->bitmap.height();
        const double sx = layer->scaleX;
        const double sy = layer->scaleY;
        // A matrix's values belong to its nodes, minX + column × cell size and minY + row × cell
        // size (row 0 in the south), and its extent is columns × rows cells: its picture is drawn
        // with each pixel centred on its node, half a cell west and south of the extent, so that
        // the cell drawn under a point is the cell the point reads.
        const double half = (layer->kind == LAYER_RASTER || !layer->grid) ? 0.0 : layer->grid->GetCellSize() * 0.5;
        const double left = layer->minX - half + sx * CTextures::kTileSize * tile->column;
        const double right = left + bw * sx;
        double e1 = 0.0, e2 = 0.0;
        if (layer->kind == LAYER_RASTER && layer->format != MAP_GEOTIFF) {
            e1 = layer->maxY + sy * CTextures::kTileSize * tile->row;
            e2 = e1 + bh * sy;
        } else {
            e2 = layer->maxY - half - sy * CTextures::kTileSize * tile->row;
            e1 = e2 - bh * sy;
        }
        // Pixel row 0 of every tile lies at its northern edge, whatever the sign of the pixel size.
        const double north = std::max(e1, e2);
        const double south = std::min(e1, e2);
        const CRectF dest{static_cast<float>(viewPort->WorldToScreenXUnrotated(left)),
                          static_cast<float>(viewPort->WorldToScreenYUnrotated(north)),
                          static_cast<float>(viewPort->WorldToScreenXUnrotated(right)),
                          static_cast<float>(viewPort->WorldToScreenYUnrotated(south))};
        if (!OnScreen(dest, rx, ry, viewPort))
            continue;
        // A brighter or darker tile that is drawn smaller than it is gets scaled first, so that the
        // tone curve runs over the pixels that reach the screen and not over the whole tile.
        QImage source = tile->bitmap;
        const int dw = static_cast<int>(std::ceil(std::fabs(dest.right - dest.left)));
        const int dh = static_cast<int>(std::ceil(std::fabs(dest.bottom - dest.top)));
        if (layer->brightness != 0.5f && dw > 0 && dh > 0 && dw < bw && dh < bh)
            source = tile->bitmap.scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage bright = canvas->ApplyBrightness(source, layer->brightness);
        canvas->SetRotation(rx, ry, static_cast<float>(viewPort->GetRotation()));
        canvas->DrawBitmapSection(bright.isNull() ? source : bright,
                                  CRectF{0.0f, 0.0f, static_cast<float>(source.width()),
                                         static_cast<float>(source.height())},
                                  dest, layer->opacity, !(layer->grid && layer->kind == LAYER_MATRIX));
        canvas->SetRotation(0.0f, 0.0f, 0.0f);
    }
}

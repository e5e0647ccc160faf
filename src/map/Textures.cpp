#include "map/Textures.h"

#include <algorithm>

#include "map/Layer.h"
#include "map/core/Canvas.h"
#include "map/core/ViewPort.h"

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
        const double left = layer->minX + sx * CTextures::kTileSize * tile->column;
        const double right = left + bw * sx;
        double e1 = 0.0, e2 = 0.0;
        if (layer->kind == LAYER_RASTER && layer->format != MAP_GEOTIFF) {
            e1 = layer->maxY + sy * CTextures::kTileSize * tile->row;
            e2 = e1 + bh * sy;
        } else {
            e2 = layer->maxY - sy * CTextures::kTileSize * tile->row;
            e1 = e2 - bh * sy;
        }
        // Pixel row 0 of every tile lies at its northern edge, whatever the sign of the pixel size.
        const double north = std::max(e1, e2);
        const double south = std::min(e1, e2);
        const CRectF dest{static_cast<float>(viewPort->WorldToScreenXUnrotated(left)),
                          static_cast<float>(viewPort->WorldToScreenYUnrotated(north)),
                          static_cast<float>(viewPort->WorldToScreenXUnrotated(right)),
                          static_cast<float>(viewPort->WorldToScreenYUnrotated(south))};
        const QImage bright = canvas->ApplyBrightness(tile->bitmap, layer->brightness);
        canvas->SetRotation(rx, ry, static_cast<float>(viewPort->GetRotation()));
        canvas->DrawBitmapSection(bright.isNull() ? tile->bitmap : bright,
                                  CRectF{0.0f, 0.0f, static_cast<float>(bw), static_cast<float>(bh)}, dest,
                                  layer->opacity);
        canvas->SetRotation(0.0f, 0.0f, 0.0f);
    }
}

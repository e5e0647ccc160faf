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

const QImage& CReducedPictures::For(const QImage& picture, double width, double height)
{
    if (picture.isNull() || !(width > 0.0) || !(height > 0.0))
        return picture;
    if (picture.cacheKey() != m_source) {
        m_levels.clear();
        m_source = picture.cacheKey();
    }
    const QImage* best = &picture;
    for (size_t level = 0;; ++level) {
        const int w = best->width() / 2, h = best->height() / 2;
        if (w < width || h < height || w < 1 || h < 1)
            return *best;
        if (level == m_levels.size()) {
            QImage half = best->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (half.isNull())
                return *best;
            m_levels.push_back(std::move(half));
        }
        best = &m_levels[level];
    }
}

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
    return Load(canvas, layer, source, 0);
}

bool CTextures::Load(CCanvas* canvas, CLayer* layer, const QImage& source, uint32_t firstRow)
{
    if (!canvas || !layer || source.isNull() || source.width() <= 0 || source.height() <= 0)
        return false;
    const int width = source.width();
    const int height = source.height();
    const int columns = (width + kTileSize - 1) / kTileSize;
    const int rows = (height + kTileSize - 1) / kTileSize;
    m_columns = static_cast<uint16_t>(columns);
    m_rows = static_cast<uint16_t>(firstRow + static_cast<uint32_t>(rows));
    const size_t before = m_tiles.size();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int tw = std::min(kTileSize, width - kTileSize * c);
            const int th = std::min(kTileSize, height - kTileSize * r);
            auto* tile = new CTexture(layer, firstRow + static_cast<uint32_t>(r), static_cast<uint32_t>(c));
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
    for (CTexture* tile : m_tiles) {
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
        // Pixel row 0 of the picture lies at its northern edge (maxY), whatever the sign the
        // reader gave the pixel size: a world file or a transformation matrix makes it negative,
        // a pixel scale positive.
        const double ay = std::fabs(sy);
        const double north = layer->maxY - half - ay * CTextures::kTileSize * tile->row;
        const double south = north - bh * ay;
        CRectF dest{static_cast<float>(viewPort->WorldToScreenXUnrotated(left)),
                    static_cast<float>(viewPort->WorldToScreenYUnrotated(north)),
                    static_cast<float>(viewPort->WorldToScreenXUnrotated(right)),
                    static_cast<float>(viewPort->WorldToScreenYUnrotated(south))};
        // Neighbouring tiles share their edges: on whole device pixels they meet without the
        // background showing through the seam that two half-covered edge pixels would leave.
        if (viewPort->GetRotation() == 0.0) {
            const double scale = canvas->GetDeviceScale();
            const auto snap = [scale](float v) { return static_cast<float>(std::round(v * scale) / scale); };
            dest = CRectF{snap(dest.left), snap(dest.top), snap(dest.right), snap(dest.bottom)};
        }
        if (!OnScreen(dest, rx, ry, viewPort))
            continue;
        // A tile drawn at half its size or less is drawn from a halved copy; a brighter or darker
        // tile drawn smaller than it is gets scaled first, so that the tone curve runs over the
        // pixels that reach the screen and not over the whole tile.
        const int dw = static_cast<int>(std::ceil(std::fabs(dest.right - dest.left)));
        const int dh = static_cast<int>(std::ceil(std::fabs(dest.bottom - dest.top)));
        const double deviceScale = canvas->GetDeviceScale();
        QImage source = tile->reduced.For(tile->bitmap, dw * deviceScale, dh * deviceScale);
        if (layer->brightness != 0.5f && dw > 0 && dh > 0 && dw < source.width() && dh < source.height())
            source = source.scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage bright = canvas->ApplyBrightness(source, layer->brightness);
        canvas->SetRotation(rx, ry, static_cast<float>(viewPort->GetRotation()));
        canvas->DrawBitmapSection(bright.isNull() ? source : bright,
                                  CRectF{0.0f, 0.0f, static_cast<float>(source.width()),
                                         static_cast<float>(source.height())},
                                  dest, layer->opacity, !(layer->grid && layer->kind == LAYER_MATRIX));
        canvas->SetRotation(0.0f, 0.0f, 0.0f);
    }
}

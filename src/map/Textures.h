#pragma once
// A large picture cut into square tiles of at most 1024 × 1024 pixels, each its own bitmap, drawn
// tile by tile into the world rectangle of its layer.
#include <QImage>
#include <cstdint>
#include <vector>

class CCanvas;
class CLayer;
class CViewPort;

// Copies of a picture halved again and again, made when the picture is first drawn at half its
// size or less and kept while the picture stays the same: a large picture drawn small (a whole
// chart in the view) is then scaled from the copy nearest above the size it is drawn at, not from
// all of its pixels.
class CReducedPictures {
public:
    // The picture or its smallest copy still at least width × height pixels.
    const QImage& For(const QImage& picture, double width, double height);
    void Clear() { m_levels.clear(); }

private:
    qint64 m_source = 0;
    std::vector<QImage> m_levels;   // 1/2, 1/4, ... of the source
};

class CTexture {
public:
    CTexture(CLayer* layer, uint32_t row, uint32_t column) : layer(layer), row(row), column(column) {}
    virtual ~CTexture();

    QImage bitmap;
    CReducedPictures reduced;
    CLayer* layer;     // not owned: the layer whose georeference places the tile
    uint32_t row;      // 0 at the picture's first (top) pixel row
    uint32_t column;   // 0 at the left
};

class CTextures {
public:
    static constexpr int kTileSize = 1024;

    CTextures();
    virtual ~CTextures();
    CTextures(const CTextures&) = delete;
    CTextures& operator=(const CTextures&) = delete;

    // Cuts the picture into tiles for the layer and appends them (the list is not emptied first).
    // True when every tile of the picture was made.
    bool Load(CCanvas* canvas, CLayer* layer, const QImage& source);
    // The same for a band of a larger picture whose top pixel row is tile row firstRow: a reader
    // that decodes a picture band by band appends each band's tiles in turn.
    bool Load(CCanvas* canvas, CLayer* layer, const QImage& source, uint32_t firstRow);
    // Draws every tile through the viewport, placed by its layer's extent and pixel size, at the
    // layer's brightness and opacity, turned with the view about the screen centre.
    void Draw(CCanvas* canvas, CViewPort* viewPort);
    bool IsLoaded() const { return !m_tiles.empty(); }
    void RemoveAll();

    uint16_t GetColumns() const { return m_columns; }
    uint16_t GetRows() const { return m_rows; }
    const std::vector<CTexture*>& GetTiles() const { return m_tiles; }

private:
    uint16_t m_columns = 0;
    uint16_t m_rows = 0;
    std::vector<CTexture*> m_tiles;
};

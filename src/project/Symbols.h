#pragma once
// Waypoint symbols: the catalogue of named symbols with their pictures, and the symbol sheet the
// map draws waypoints from.
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

class CCanvas;
struct CRectF;

// The symbol pictures: 35 columns by 5 rows of 16 x 16 cells, numbered row by row. Generated here,
// so no picture files are needed.
QImage MakeSymbolSheet();

class CWaypointSymbols {
public:
    // Remembers the canvas and loads the sheet once; true when a sheet of at least one cell is held.
    bool Load(CCanvas* canvas);
    // Draws the cell with the index into the 16 x 16 square centred on the point.
    void Draw(float x, float y, int index);
    // Source rectangle of a cell in the sheet.
    CRectF CellRect(int index) const;

    CCanvas* GetCanvas() const { return m_canvas; }
    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    const QImage& GetSheet() const { return m_sheet; }

private:
    CCanvas* m_canvas = nullptr;
    int m_cellWidth = 16;
    int m_cellHeight = 16;
    int m_rows = 0;
    int m_columns = 0;
    QImage m_sheet;
};

class CSymbol {
public:
    virtual ~CSymbol() = default;
    uint8_t enabled = 1;
    int32_t reserved = 0;
    int32_t imageIndex = 0;
    int32_t code = 0;
    int32_t secondCode = 0;
    QString name;
    QString secondText;
};

class CSymbolSet {
public:
    CSymbolSet();
    CSymbolSet(const CSymbolSet&) = delete;
    CSymbolSet& operator=(const CSymbolSet&) = delete;
    virtual ~CSymbolSet();

    void RemoveAll();
    void AddBuiltInSymbols();
    CSymbol* GetFirst();
    CSymbol* GetNext();
    int GetCount() const { return static_cast<int>(m_symbols.size()); }
    // Builds the pictures on first use and copies them into target; true when there are pictures.
    bool CopyImageList(std::vector<QImage>& target);

private:
    std::vector<QImage> m_images;
    bool m_built = false;
    std::vector<CSymbol*> m_symbols;
    size_t m_cursor = 0;
};

/*
 * Draws a sheet of 175 small pictures in code and serves it in two ways. CWaypointSymbols holds
 * one sheet, taken from the canvas's resource when that loads and generated otherwise, and copies
 * single cells of it to the canvas; Draw does nothing until Load has supplied both. CSymbolSet
 * owns the symbols made from the built-in table and cuts the generated sheet into separate images
 * on demand. Both count pictures row by row.
 */
#include "project/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "canvas/Canvas.h"

namespace {

struct BuiltIn {
    int code;
    const char* name;
    int second;
};
// An entry's position in this table becomes its imageIndex, so inserting or moving an entry gives
// the ones after it other pictures.
const BuiltIn kBuiltIn[] = {
#include "project/SymbolTable.inc"
};

constexpr int kCell = 16;
constexpr int kColumns = 35;
constexpr int kRows = 5;

// One picture: a shape chosen by the index, in a colour chosen by the index, on transparency.
void DrawCell(QPainter& p, int index, int left, int top)
{
    static const QColor colours[] = {QColor(200, 30, 30), QColor(30, 140, 40), QColor(30, 60, 200), QColor(230, 160, 0),
                                     QColor(120, 40, 160), QColor(0, 150, 160), QColor(60, 60, 60)};
    const QColor fill = colours[index % 7];
    // The 11 x 11 shape leaves 2.5 pixels free on each side of the 16 pixel cell, so its outline
    // does not run into the neighbouring picture.
    const QRectF r(left + 2.5, top + 2.5, 11, 11);
    const QPointF c = r.center();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    if (index == 18) { // the default waypoint: a ringed dot with a cross
        p.setBrush(Qt::white);
        p.drawEllipse(r);
        p.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()));
        p.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
        p.setBrush(Qt::red);
        p.drawEllipse(c, 2, 2);
        return;
    }
    // Seven colours times five shapes fill one row of 35 without a repeat. Index 37 takes colour
    // 2, shape 5 % 5 = 0 (an ellipse) and 37 / 35 = 1 dot.
    switch ((index / 7) % 5) {
    case 0: p.drawEllipse(r); break;
    case 1: p.drawRect(r); break;
    case 2: {
        QPainterPath d;
        d.moveTo(c.x(), r.top());
        d.lineTo(r.right(), c.y());
        d.lineTo(c.x(), r.bottom());
        d.lineTo(r.left(), c.y());
        d.closeSubpath();
        p.drawPath(d);
        break;
    }
    case 3: {
        QPainterPath t;
        t.moveTo(c.x(), r.top());
        t.lineTo(r.right(), r.bottom());
        t.lineTo(r.left(), r.bottom());
        t.closeSubpath();
        p.drawPath(t);
        break;
    }
    default: // a flag on a pole
        p.drawLine(QPointF(r.left() + 1, r.top()), QPointF(r.left() + 1, r.bottom()));
        p.drawRect(QRectF(r.left() + 1, r.top(), 9, 6));
        break;
    }
    // A small mark per row tells neighbouring pictures of the same shape and colour apart.
    p.setPen(QPen(Qt::white, 1));
    const int dots = index / 35;
    for (int i = 0; i < dots; ++i)
        p.drawPoint(QPointF(r.left() + 3 + 2 * i, c.y()));
}

} // namespace

QImage MakeSymbolSheet()
{
    QImage sheet(kColumns * kCell, kRows * kCell, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < kColumns * kRows; ++i)
        DrawCell(p, i, (i % kColumns) * kCell, (i / kColumns) * kCell);
    p.end();
    return sheet;
}

bool CWaypointSymbols::Load(CCanvas* canvas)
{
    // The canvas is replaced even when the sheet is already held, so a later call can move the
    // drawing to another canvas.
    m_canvas = canvas;
    if (!m_sheet.isNull())
        return true;
    QImage image = canvas ? canvas->LoadResourceBitmap(QStringLiteral("797"), QStringLiteral("PNG")) : QImage();
    if (image.isNull())
        image = MakeSymbolSheet();
    const int columns = image.width() / m_cellWidth, rows = image.height() / m_cellHeight;
    // Nothing about the sheet is stored before this check, so after a failure it is still null and
    // the next Load tries again.
    if (columns < 1 || rows < 1)
        return false;
    m_columns = columns;
    m_rows = rows;
    m_sheet = image;
    return true;
}

CRectF CWaypointSymbols::CellRect(int index) const
{
    // Without a loaded sheet there are no columns to divide by. With 35 columns, index 40 is
    // column 5, row 1: the rectangle from (80, 16) to (96, 32).
    if (m_columns < 1)
        return {};
    const int column = index % m_columns, row = index / m_columns;
    return CRectF{static_cast<float>(m_cellWidth * column), static_cast<float>(m_cellHeight * row),
                  static_cast<float>(m_cellWidth * column + m_cellWidth), static_cast<float>(m_cellHeight * row + m_cellHeight)};
}

void CWaypointSymbols::Draw(float x, float y, int index)
{
    if (!m_canvas || m_sheet.isNull() || index < 0 || index >= m_rows * m_columns)
        return;
    const CRectF dest{x - 8.0f, y - 8.0f, x + 8.0f, y + 8.0f};
    m_canvas->DrawBitmapSection(m_sheet, CellRect(index), dest, 1.0f);
}

CSymbolSet::CSymbolSet()
{
    AddBuiltInSymbols();
}

CSymbolSet::~CSymbolSet()
{
    RemoveAll();
}

void CSymbolSet::RemoveAll()
{
    for (CSymbol* s : m_symbols)
        delete s;
    m_symbols.clear();
    m_cursor = 0;
}

void CSymbolSet::AddBuiltInSymbols()
{
    // Clearing first keeps a repeated call from doubling the catalogue.
    RemoveAll();
    int index = 0;
    for (const BuiltIn& b : kBuiltIn) {
        auto* s = new CSymbol;
        s->imageIndex = index++;
        s->code = b.code;
        s->secondCode = b.second;
        s->name = QString::fromUtf8(b.name);
        m_symbols.push_back(s);
    }
}

CSymbol* CSymbolSet::GetFirst()
{
    if (m_symbols.empty())
        return nullptr;
    // The first symbol is handed out here, so GetNext goes on at 1. The set has a single cursor,
    // so nested walks would disturb each other.
    m_cursor = 1;
    return m_symbols.front();
}

CSymbol* CSymbolSet::GetNext()
{
    return m_cursor < m_symbols.size() ? m_symbols[m_cursor++] : nullptr;
}

bool CSymbolSet::CopyImageList(std::vector<QImage>& target)
{
    if (!m_built) {
        // These pictures come from the generated sheet even when CWaypointSymbols holds one from
        // the resource.
        const QImage sheet = MakeSymbolSheet();
        for (int i = 0; i < kColumns * kRows; ++i)
            m_images.push_back(sheet.copy((i % kColumns) * kCell, (i / kColumns) * kCell, kCell, kCell));
        m_built = true;
    }
    target = m_images;
    return !target.empty();
}

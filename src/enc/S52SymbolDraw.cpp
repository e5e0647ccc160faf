// Drawing one symbol of the catalogue at a screen point: the vector description (pen, fill,
// lines, polygons and circles in symbol units) or the raster picture (one letter a pixel).
#include "enc/S52.h"

#include "canvas/Canvas.h"

#include <QColor>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The order matters: the pivot is taken off first so that the rotation turns about it, then symbol
// units are divided down to screen units and moved to (cx, cy). With pivot 100, scale 10 and cx
// 50, an unrotated x of 300 lands at 200 / 10 + 50 = 70.
void CS52::TransformSymbolPoint(const CS52Symbol& symbol, float& x, float& y, float scale, float cx, float cy)
{
    float x1 = x - static_cast<float>(symbol.pivotX);
    float y1 = y - static_cast<float>(symbol.pivotY);
    if (symbol.rotation != 0) {
        // Converts degrees to radians. A rotation of 90 carries (1, 0) to (0, 1).
        const float r = static_cast<float>(symbol.rotation) * 0.017453292f;
        const float c = std::cos(r), s = std::sin(r);
        const float x2 = x1 * c - y1 * s;
        const float y2 = x1 * s + y1 * c;
        x1 = x2;
        y1 = y2;
    }
    x = x1 / scale + cx;
    y = y1 / scale + cy;
}

namespace {

// The numbers of a PD command: separated by commas or blanks, up to the first that does not convert.
void ReadNumbersS52(const char* p, const char* end, std::vector<float>& out)
{
    out.clear();
    while (p < end) {
        while (p < end && (*p == ',' || *p == ' '))
            ++p;
        if (p >= end)
            break;
        char* next = nullptr;
        const float v = std::strtof(p, &next);
        // strtof leaves next at p when nothing converts, and without this exit the loop would
        // never end. "100,200,x" gives 100 and 200.
        if (next == p || next > end)
            break;
        out.push_back(v);
        p = next;
    }
}

} // namespace

void CS52::DrawVectorSymbol(CCanvas* canvas, CS52Symbol* symbol, float x, float y, float scale)
{
    // Coordinates and radii are divided by scale, so zero, negative and NaN scales are turned away
    // here.
    if (!canvas || !symbol || symbol->instructions.empty() || !(scale > 0.0f))
        return;
    CBrushPtr pen = canvas->CreateBrush(1.0f, 1.0f, 0.0f, 1.0f);
    CBrushPtr fill = canvas->CreateBrush(1.0f, 0.0f, 0.0f, 1.0f);
    if (!pen || !fill)
        return;
    // Width, pen position, polygon mode and collected points live outside the loop, so they carry
    // over from one instruction string to the next.
    float width = 1.0f;
    float penX = 0.0f, penY = 0.0f;
    bool polygon = false;
    std::vector<float> buffer;
    std::vector<float> numbers;
    std::string command;
    for (const std::string& text : symbol->instructions) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t stop = text.find(';', start);
            // The last command of a string may lack its semicolon.
            if (stop == std::string::npos)
                stop = text.size();
            command.assign(text, start, stop - start);
            start = stop + 1;
            if (command.size() < 2)
                continue;
            const char* c = command.c_str();
            const char* end = c + command.size();
            if (c[0] == 'S' && c[1] == 'P') {
                const CColorF colour = CCanvas::ToColorF(command.size() > 2 ? SymbolColor(*symbol, c[2]) : 0);
                CCanvas::SetBrushColor(pen.get(), colour);
                CCanvas::SetBrushColor(fill.get(), colour);
                // Choosing a colour also resets the width, so an SW command has to come after the
                // SP it belongs to.
                width = 1.0f;
            } else if (c[0] == 'S' && c[1] == 'W') {
                width = std::strtof(c + 2, nullptr);
            } else if (c[0] == 'P' && c[1] == 'U') {
                float px = 0, py = 0;
                if (std::sscanf(c + 2, "%f,%f", &px, &py) == 2) {
                    TransformSymbolPoint(*symbol, px, py, scale, x, y);
                    penX = px;
                    penY = py;
                }
            } else if (c[0] == 'P' && c[1] == 'D') {
                ReadNumbersS52(c + 2, end, numbers);
                // An odd count gets a zero as its last y, so the loop below sees whole pairs.
                if (numbers.size() % 2)
                    numbers.push_back(0.0f);
                for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
                    float px = numbers[i], py = numbers[i + 1];
                    TransformSymbolPoint(*symbol, px, py, scale, x, y);
                    // In polygon mode the points are only collected and the pen stays where the
                    // last PU or drawn line left it. A circle in that mode is therefore centred
                    // there, not on the last collected point.
                    if (polygon) {
                        buffer.push_back(px);
                        buffer.push_back(py);
                    } else {
                        canvas->DrawLine(pen.get(), penX, penY, px, py, width);
                        penX = px;
                        penY = py;
                    }
                }
            } else if (c[0] == 'P' && c[1] == 'M') {
                // PM0 starts collecting and another character ends it; neither clears the points,
                // which wait for FP.
                if (command.size() > 2)
                    polygon = c[2] == '0';
            } else if (c[0] == 'F' && c[1] == 'P') {
                // The buffer holds x and y in turn, so the point count is half its size. Clearing
                // it keeps this outline out of the next polygon.
                canvas->FillPolygon(fill.get(), buffer.data(), static_cast<int>(buffer.size() / 2));
                buffer.clear();
            } else if (c[0] == 'C' && c[1] == 'I') {
                // The radius is scaled like the coordinates but needs no pivot or rotation.
                const float radius = std::strtof(c + 2, nullptr) / scale;
                if (polygon)
                    canvas->FillEllipse(fill.get(), penX, penY, radius, radius);
                else
                    canvas->DrawEllipse(pen.get(), penX, penY, radius, radius, width);
            }
        }
    }
}

void CS52::DrawRasterSymbol(CCanvas* canvas, CS52Symbol* symbol, float x, float y)
{
    if (!canvas || !symbol)
        return;
    const float left = x - static_cast<float>(symbol->pivotX);
    const float top = y - static_cast<float>(symbol->pivotY);
    // The picture is built on the first draw and kept on the symbol, so later draws reuse the
    // colours looked up then until the bitmap is reset.
    if (!symbol->bitmap) {
        if (symbol->sizeX <= 0 || symbol->sizeY <= 0)
            return;
        QImage picture(symbol->sizeX, symbol->sizeY, QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return;
        // Starts fully transparent; a pixel lettered '@' is skipped below and stays so.
        picture.fill(0);
        const int w = symbol->sizeX, total = symbol->sizeX * symbol->sizeY;
        int pixel = 0;
        for (const std::string& row : symbol->instructions) {
            for (char letter : row) {
                if (pixel >= total)
                    break;
                if (letter != '@') {
                    const COLORREF c = SymbolColor(*symbol, letter);
                    // COLORREF holds red in its low byte, so the channels are taken apart and put
                    // together again. With alpha 255 the premultiplied value equals the plain one.
                    reinterpret_cast<QRgb*>(picture.scanLine(pixel / w))[pixel % w] =
                        qRgba(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                              static_cast<int>((c >> 16) & 0xFF), 255);
                }
                ++pixel;
            }
        }
        symbol->bitmap = std::make_unique<QImage>(std::move(picture));
    }
    // The target has the picture's own size, with the pivot pixel's corner at (x, y).
    canvas->DrawBitmapScaled(*symbol->bitmap, left, top, left + static_cast<float>(symbol->sizeX),
                             top + static_cast<float>(symbol->sizeY), 1.0f);
}

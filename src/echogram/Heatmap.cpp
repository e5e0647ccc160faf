/*
 * Maps a value from 0 to 1 to a colour by blending between evenly spaced stops. The stops come
 * from a built-in palette, a list of COLORREF values or single additions, and are held as
 * fractions whichever way they arrive. GetColor and GetColors turn them back into bytes through
 * ToByte. GetColor needs at least two stops to give anything but black.
 */
#include "echogram/Heatmap.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct PaletteDef {
    const char* name;
    bool bytes; // stops given as 0..255
    std::vector<std::array<double, 3>> stops;
};

// The position in this list is the palette number, so reordering entries changes what a stored
// number selects. The list must hold at least kPaletteCount entries, since that constant is the
// bound the callers check. It is built on first use and lives until the program ends, which keeps
// the returned references valid.
const std::vector<PaletteDef>& Palettes()
{
    static const std::vector<PaletteDef> palettes = {
        {"Gold", false, {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}}},
        {"HSV", true, {{255, 0, 203}, {217, 0, 255}, {129, 0, 255}, {40, 0, 255}, {0, 2, 255}, {0, 135, 255},
                       {0, 224, 255}, {0, 255, 197}, {0, 255, 108}, {0, 255, 20}, {67, 255, 0}, {156, 255, 0},
                       {244, 255, 0}, {255, 176, 0}, {255, 88, 0}, {255, 0, 0}}},
        {"Grayscale", false, {{0, 0, 0}, {1, 1, 1}}},
        {"Blue", false, {{1, 1, 1}, {0, 0, 1}}},
        {"Green", false, {{1, 1, 1}, {0, 1, 0}}},
        {"Red", false, {{1, 1, 1}, {1, 0, 0}}},
        {"BlueRed", false, {{0, 0, 1}, {0.75, 0.75, 0.75}, {1, 0, 0}}},
        {"RedBlue", false, {{1, 0, 0}, {0.75, 0.75, 0.75}, {0, 0, 1}}},
        {"Four", false, {{0, 0, 0.75}, {0.75, 0.75, 0}, {0, 0.75, 0}, {0.75, 0, 0}}},
        {"RGB", true, {{0, 0, 255}, {0, 67, 255}, {0, 135, 255}, {0, 203, 255}, {0, 255, 237}, {0, 255, 169},
                       {0, 255, 101}, {0, 255, 33}, {33, 255, 0}, {101, 255, 0}, {170, 255, 0}, {238, 255, 0},
                       {255, 204, 0}, {255, 136, 0}, {255, 67, 0}, {255, 0, 0}}},
        {"SIMRAD", true, {{159, 159, 159}, {95, 95, 95}, {0, 0, 255}, {0, 0, 127}, {0, 191, 0}, {0, 127, 0},
                          {255, 255, 0}, {255, 127, 0}, {255, 0, 191}, {255, 0, 0}, {166, 83, 60}, {120, 60, 40}}},
        {"Unabara", true, {{255, 255, 255}, {192, 192, 192}, {135, 135, 135}, {105, 105, 105}, {0, 255, 255},
                           {0, 0, 255}, {0, 0, 127}, {0, 191, 0}, {255, 255, 0}, {255, 0, 255}, {255, 128, 0},
                           {255, 0, 0}, {107, 0, 128}, {128, 0, 0}, {0, 0, 0}}},
        {"SideScan", false, {{0, 0, 0}, {0.5, 0.38, 0}, {1, 0.75, 0}, {1, 0.88, 0.5}, {1, 1, 1}}},
    };
    return palettes;
}

std::uint8_t ToByte(double component)
{
    const double v = component * 255.0;
    // Limits are applied before the cast, because converting an out-of-range double to a byte is
    // undefined. A value that is not a number gives 0, and fractions are cut off, so 0.5 becomes
    // 127.
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : static_cast<std::uint8_t>(v);
}

} // namespace

CHeatmap::CHeatmap() = default;
CHeatmap::~CHeatmap() = default;

void CHeatmap::AddColor(int r, int g, int b)
{
    // Adds to the stops already there; a component of 51 is stored as 0.2.
    m_stops.push_back({r / 255.0, g / 255.0, b / 255.0});
}

void CHeatmap::AddColorStop(double r, double g, double b)
{
    m_stops.push_back({r, g, b});
}

void CHeatmap::RemoveAll()
{
    m_stops.clear();
}

void CHeatmap::SetPalette(int number)
{
    // The number is kept even when it is out of range, in which case the present stops stay as
    // they are.
    m_paletteNumber = number;
    if (number < 0 || number >= kPaletteCount)
        return;
    const PaletteDef& def = Palettes()[static_cast<std::size_t>(number)];
    m_stops.clear();
    for (const auto& s : def.stops) {
        if (def.bytes)
            AddColor(static_cast<int>(s[0]), static_cast<int>(s[1]), static_cast<int>(s[2]));
        else
            AddColorStop(s[0], s[1], s[2]);
    }
}

void CHeatmap::SetColors(const std::vector<COLORREF>& colours)
{
    m_stops.clear();
    // A COLORREF has red in its lowest byte, so 0x00CC33 is red 0x33, green 0xCC and blue 0. The
    // palette number is left unchanged.
    for (COLORREF c : colours)
        AddColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

void CHeatmap::GetColors(std::vector<COLORREF>& colours) const
{
    colours.clear();
    for (const Stop& s : m_stops)
        colours.push_back(static_cast<COLORREF>(ToByte(s.r)) | (static_cast<COLORREF>(ToByte(s.g)) << 8) |
                          (static_cast<COLORREF>(ToByte(s.b)) << 16));
}

void CHeatmap::GetColor(double value, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const
{
    const std::size_t n = m_stops.size();
    // Blending needs a pair of stops, and n - 2 below would wrap round for fewer than two.
    if (n < 2) {
        r = g = b = 0;
        return;
    }
    if (!(value > 0.0)) { // also a value that is not a number
        r = ToByte(m_stops.front().r);
        g = ToByte(m_stops.front().g);
        b = ToByte(m_stops.front().b);
        return;
    }
    if (value >= 1.0) {
        r = ToByte(m_stops.back().r);
        g = ToByte(m_stops.back().g);
        b = ToByte(m_stops.back().b);
        return;
    }
    // The n stops bound n - 1 equal sections; the whole part of p picks the section and the rest
    // is the blend. With the three stops of Gold, 0.25 gives p = 0.5, halfway from yellow to red,
    // which is 255, 127, 0.
    const double p = static_cast<double>(n - 1) * value;
    // The limit keeps i + 1 on a valid stop should the product round up to n - 1 for a value just
    // below 1.
    const std::size_t i = std::min(static_cast<std::size_t>(p), n - 2);
    const double f = p - static_cast<double>(i);
    const Stop& a = m_stops[i];
    const Stop& c = m_stops[i + 1];
    r = ToByte(a.r + (c.r - a.r) * f);
    g = ToByte(a.g + (c.g - a.g) * f);
    b = ToByte(a.b + (c.b - a.b) * f);
}

const char* CHeatmap::PaletteName(int number)
{
    if (number < 0 || number >= kPaletteCount)
        return "";
    // The name is a string literal, so the pointer stays valid and the caller must not free it.
    return Palettes()[static_cast<std::size_t>(number)].name;
}

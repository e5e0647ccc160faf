#pragma once
// The value-to-colour palette of echograms, the waterfall and side-scan images: a list of colour
// stops with straight interpolation between them, filled from one of thirteen built-in palettes
// or from a list of colours.
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

class CHeatmap {
public:
    struct Stop {
        double r, g, b; // 0 .. 1
    };

    CHeatmap();
    virtual ~CHeatmap();

    // A stop from 0..255 components.
    void AddColor(int r, int g, int b);
    // A stop from 0..1 components.
    void AddColorStop(double r, double g, double b);
    void RemoveAll();

    // Records the number; 0 .. 12 replace the stops by that built-in palette, any other number
    // leaves them as they are.
    void SetPalette(int number);
    int GetPalette() const { return m_paletteNumber; }
    // Replaces the stops by COLORREF values (red in the low byte), in order.
    void SetColors(const std::vector<COLORREF>& colours);
    // One COLORREF per stop, each component truncated from 0..255.
    void GetColors(std::vector<COLORREF>& colours) const;
    // The colour of a value in 0..1: black with fewer than two stops; the first stop at or below
    // 0, the last at or above 1, straight between neighbouring stops otherwise.
    void GetColor(double value, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const;

    const std::vector<Stop>& Stops() const { return m_stops; }

    // The names of palettes 0 .. 12, in number order.
    static const char* PaletteName(int number);
    static constexpr int kPaletteCount = 13;

private:
    int m_paletteNumber = 99;
    std::vector<Stop> m_stops;
};

// The echogram palette: built-in palettes, colour lists and the colour of a value.
#include <gtest/gtest.h>

#include "echogram/Heatmap.h"

TEST(Heatmap, GetColor)
{
    struct Case {
        int palette;
        double value;
        int r, g, b;
    };
    const Case cases[] = {
        {0, -1.0, 255, 255, 0},  // Gold: yellow below 0
        {0, 0.25, 255, 127, 0},  // half way from yellow to red: 0.5 * 255 = 127.5, truncated
        {0, 0.5, 255, 0, 0},     // red in the middle
        {0, 0.75, 127, 0, 0},
        {0, 1.0, 0, 0, 0},       // black at full scale
        {2, 0.5, 127, 127, 127}, // Grayscale
        {6, 0.5, 191, 191, 191}, // BlueRed: its grey middle stop, 0.75 * 255
        {12, 0.0, 0, 0, 0},      // SideScan starts black
        {1, 1.0, 255, 0, 0},     // HSV ends red
        {10, 0.0, 159, 159, 159},
    };
    for (const Case& c : cases) {
        CHeatmap h;
        h.SetPalette(c.palette);
        std::uint8_t r = 1, g = 1, b = 1;
        h.GetColor(c.value, r, g, b);
        EXPECT_EQ(r, c.r) << c.palette << " " << c.value;
        EXPECT_EQ(g, c.g) << c.palette << " " << c.value;
        EXPECT_EQ(b, c.b) << c.palette << " " << c.value;
    }
}

TEST(Heatmap, StopsPalettesAndColourLists)
{
    CHeatmap h;
    EXPECT_EQ(h.GetPalette(), 99);
    std::uint8_t r = 1, g = 1, b = 1;
    h.GetColor(0.5, r, g, b); // no stops: black
    EXPECT_EQ(r + g + b, 0);
    h.AddColor(255, 255, 255);
    h.GetColor(0.5, r, g, b); // one stop: black
    EXPECT_EQ(r + g + b, 0);

    const int counts[CHeatmap::kPaletteCount] = {3, 16, 2, 2, 2, 2, 3, 3, 4, 16, 12, 15, 5};
    for (int p = 0; p < CHeatmap::kPaletteCount; ++p) {
        h.SetPalette(p);
        EXPECT_EQ(h.Stops().size(), static_cast<std::size_t>(counts[p])) << p;
    }
    EXPECT_STREQ(CHeatmap::PaletteName(0), "Gold");
    EXPECT_STREQ(CHeatmap::PaletteName(12), "SideScan");
    // 13 keeps the stops and records the number.
    h.SetPalette(13);
    EXPECT_EQ(h.GetPalette(), 13);
    EXPECT_EQ(h.Stops().size(), 5u);

    // Colour lists: red in the low byte, in order; 0..1 stops truncated to bytes.
    h.SetPalette(0);
    std::vector<COLORREF> colours;
    h.GetColors(colours);
    EXPECT_EQ(colours, (std::vector<COLORREF>{0x00FFFF, 0x0000FF, 0x000000}));
    h.SetColors({RGB(10, 20, 30), RGB(200, 100, 50)});
    h.GetColor(1.0, r, g, b);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 100);
    EXPECT_EQ(b, 50);
    h.SetPalette(12);
    h.GetColors(colours);
    EXPECT_EQ(colours[1], RGB(127, 96, 0)); // (0.5, 0.38, 0): 127.5 and 96.9 truncated
}

// WinTypes.h first, then GDAL's headers, then X11's: everything compiles and each side's names
// keep their meaning. WinTypesX11FirstTest.cpp includes them the other way round.
#include "platform/WinTypes.h"

#include <cpl_port.h>
#include <gdal.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include "WinTypesChecks.h"

TEST(WinTypesBesideGdalAndX11, GdalFirst)
{
    RECT rc{10, 20, 110, 70};
    POINT pt{rc.right, rc.bottom};
    BOOL inside = (pt.x <= rc.right && pt.y <= rc.bottom) ? TRUE : FALSE;
    const COLORREF c = RGB(255, 128, 0);
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(rc.right - rc.left, 100);
    EXPECT_EQ(c, 0x000080FFu);
    EXPECT_EQ(GetGValue(c), 128);

    // GDAL's and X11's own names are untouched beside ours.
    GBool gdalTrue = TRUE;
    Bool xTrue = True;
    XPoint xp{static_cast<short>(pt.x), static_cast<short>(pt.y)};
    EXPECT_EQ(gdalTrue, inside);
    EXPECT_EQ(xTrue, inside);
    EXPECT_EQ(xp.x, 110);
}

// X11's headers first, then GDAL's, then WinTypes.h: everything compiles and each side's names
// keep their meaning. WinTypesGdalFirstTest.cpp includes them the other way round.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gdal.h>
#include <cpl_port.h>

#include "platform/WinTypes.h"

#include <gtest/gtest.h>

#include "WinTypesChecks.h"

TEST(WinTypesBesideGdalAndX11, X11First)
{
    SYSTEMTIME st;
    st.wYear = 2026;
    st.wMilliseconds = 999;
    BOOL flag = -1;   // an int: not squeezed into X11's byte-sized protocol BOOL
    const COLORREF c = RGB(1, 2, 3);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(st.wYear + st.wMilliseconds, 3025);
    EXPECT_EQ(c, 0x00030201u);
    EXPECT_EQ(GetBValue(c), 3);

    GBool gdalFalse = FALSE;
    Bool xFalse = False;
    XRectangle xr{1, 2, 3, 4};
    EXPECT_EQ(gdalFalse, 0);
    EXPECT_EQ(xFalse, 0);
    EXPECT_EQ(xr.width * xr.height, 12);
}

// X11's headers first, then GDAL's, then WinTypes.h: everything compiles and each side's names
// keep their meaning, checked at compile time. WinTypesGdalFirstTest.cpp includes them the other way round.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gdal.h>
#include <cpl_port.h>

#include "platform/WinTypes.h"

#include "WinTypesChecks.h"

// Everything here is settled by the compiler: the file compiling is the check.
static_assert(std::is_same_v<GBool, int> && std::is_same_v<Bool, int>, "GDAL's and X11's booleans stay theirs");
static_assert(False == 0 && True == 1);
static_assert(std::is_same_v<decltype(XRectangle::width), unsigned short>);
static_assert(std::is_same_v<decltype(SYSTEMTIME::wYear), WORD>);
static_assert(GetBValue(RGB(1, 2, 3)) == 3);

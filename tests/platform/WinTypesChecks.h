/*
 * Everything here is a compile-time check, so a name with a changed meaning stops the build and
 * nothing is left to run. The header does not include WinTypes.h itself: the including file must
 * have brought it in already, which lets the same checks judge both include orders.
 */
#pragma once
// What WinTypes.h's names must still mean once GDAL's and X11's headers share the translation
// unit. Included last by WinTypesGdalFirstTest.cpp and WinTypesX11FirstTest.cpp.
#include <cstdint>
#include <type_traits>

static_assert(std::is_same_v<BYTE, std::uint8_t>);
static_assert(std::is_same_v<WORD, std::uint16_t>);
static_assert(std::is_same_v<DWORD, std::uint32_t>);
static_assert(std::is_same_v<LONG, std::int32_t>);
static_assert(std::is_same_v<ULONG, std::uint32_t>);
static_assert(std::is_same_v<UINT, unsigned int>);
static_assert(std::is_same_v<BOOL, int>, "BOOL holds any int, not a byte");
static_assert(std::is_same_v<COLORREF, std::uint32_t>);
static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
// A constant object would have the type const int under decltype, so this holds for a plain
// literal and not for a const variable.
static_assert(std::is_same_v<decltype(TRUE), int> && TRUE == 1);
static_assert(std::is_same_v<decltype(FALSE), int> && FALSE == 0);
// Red sits in the lowest byte: 0x12 + (0x34 << 8) + (0x56 << 16) = 0x563412.
static_assert(RGB(0x12, 0x34, 0x56) == 0x00563412u);
// 300 is 0x12C and keeps 0x2C; -1 keeps 0xFF and must not spill into the other channels.
static_assert(RGB(300, -1, 0) == 0x00FF2Cu, "each channel keeps its low byte");
static_assert(GetRValue(0x00563412u) == 0x12 && GetGValue(0x00563412u) == 0x34 && GetBValue(0x00563412u) == 0x56);
static_assert(sizeof(RECT) == 4 * sizeof(LONG) && std::is_same_v<decltype(RECT::left), LONG>);
static_assert(sizeof(POINT) == 2 * sizeof(LONG) && std::is_same_v<decltype(POINT::y), LONG>);
static_assert(std::is_same_v<decltype(SYSTEMTIME::wMilliseconds), WORD>);

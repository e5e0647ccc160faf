#pragma once
// The record kinds the raw data analyser shows, in their fixed order, with the column headings
// of each kind's table.
#include <QString>
#include <array>
#include <cstdint>

struct CRawDataColumns {
    std::uint32_t type;
    std::uint32_t columns;   // 2 to 9
    const char* title;
    std::array<const char*, 9> headings;   // the unused ones empty

    static constexpr int Count = 11;
    // The table of kinds, index 0 to Count - 1.
    static const std::array<CRawDataColumns, Count>& Table();
};

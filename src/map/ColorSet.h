#pragma once
// A named depth palette: an ordered list of value ranges, each with a colour. A value takes the
// colour of the first range (in list order) whose bounds, both inclusive, contain it.
#include <QString>
#include <cstdint>
#include <vector>

#include "foundation/FileSax.h"

struct CColorRange {
    double lower = 0.0;
    double upper = 0.0;
    uint32_t colour = 0;   // 0x00BBGGRR
};

class CColorSet : public CFileSax {
public:
    CColorSet();
    ~CColorSet() override;

    // Appends a copy of the range and returns the copy (owned by the set).
    CColorRange* AddRange(const CColorRange* range);
    // Destroys the range (found by identity) and closes the gap; nothing for a foreign range.
    void RemoveRange(CColorRange* range);
    void RemoveAllRanges();
    int GetRangeCount() const { return static_cast<int>(m_ranges.size()); }
    CColorRange* GetRangeAt(int index) const;
    CColorRange* GetFirstRange();
    CColorRange* GetNextRange();
    // The first range containing the value, or null (also for a value that is not a number).
    CColorRange* FindRange(double value) const;
    // True with the colour of that range; false, colour untouched, when no range contains it.
    bool GetColor(double value, uint32_t& colour) const;
    // Copies of all ranges, the name and the selected flag.
    CColorSet* Clone() const;
    // Same ranges (count, bounds and colours, index by index); names and flags are not compared.
    bool IsEqual(const CColorSet* other) const;

    QString name;
    bool selected = false;

private:
    std::vector<CColorRange*> m_ranges;
    unsigned m_cursor = 0;
};

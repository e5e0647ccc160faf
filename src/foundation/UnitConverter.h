#pragma once
// The table of units of measure from the geodesy database and conversions between units given by
// their EPSG unit codes (9001 is the metre). Lengths are held in metres inside the program and
// converted only at the edges (display, input, export).
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// One row of tblUnits: a value in unit 'id' times factor1 / factor2 is the value in unit 'target'.
struct CUnitEntry {
    std::int32_t id = 0;
    std::int32_t target = 0;
    std::int32_t dimension = 0;   // 1 for lengths
    double factor1 = 1.0;
    double factor2 = 1.0;
    QString name;
    QString shortName;
};

// A conversion between two unit codes worked out once: Apply gives exactly what
// CUnitConverter::Convert gives for the same pair, without looking through the table.
struct CUnitConversion {
    enum Kind : std::uint8_t { Identity, Forward, Inverse };
    Kind kind = Identity;
    double factor1 = 1.0;
    double factor2 = 1.0;

    double Apply(double value) const
    {
        switch (kind) {
        case Forward: return value * factor1 / factor2;
        case Inverse: return value / (factor1 / factor2);
        default: return value;
        }
    }
};

class CUnitConverter {
public:
    CUnitConverter() = default;
    CUnitConverter(const CUnitConverter&) = delete;
    CUnitConverter& operator=(const CUnitConverter&) = delete;

    // Appends every row of tblUnits of the geodesy database to the list. 0 when the database was
    // opened (also for an empty table); -1 when it cannot be opened (the list is left as it was).
    int Load();
    // The same from a given database file.
    int LoadFrom(const QString& databasePath);

    // Converts between two unit codes through a direct row (either direction); codes of 0 or less
    // are the metre. Without a row the value comes back unchanged.
    double Convert(std::int32_t fromId, std::int32_t toId, double value) const;
    // The same conversion as an object to apply to many values.
    CUnitConversion Resolve(std::int32_t fromId, std::int32_t toId) const;

    // The first entry with that code, or null.
    const CUnitEntry* FindUnit(std::int32_t id) const;
    // The name (short name) of the last entry with that code; 'out' is unchanged when there is none.
    QString& GetUnitName(std::int32_t id, QString& out) const;
    QString& GetUnitShortName(std::int32_t id, QString& out) const;

    // Iteration in table order (user-interface thread only).
    const CUnitEntry* GetFirstUnit();
    const CUnitEntry* GetNextUnit();

    std::size_t GetCount() const { return m_entries.size(); }

private:
    std::vector<std::unique_ptr<CUnitEntry>> m_entries;
    std::size_t m_index = 0;
};

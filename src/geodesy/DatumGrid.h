#pragma once
// Latitude and longitude shifts from NADCON pair files (".las"/".los") or an NTv2 file (".gsb"),
// held as sub-grids in load order and interpolated bilinearly.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CDatumSubGrid;

class CDatumGrid {
public:
    enum Kind : std::int32_t { KindNone = 0, KindNadcon = 1, KindNTv2 = 2 };
    enum Unit : std::int32_t { UnitMetres = 1, UnitDegrees = 2, UnitMinutes = 3, UnitSeconds = 4 };

    CDatumGrid();
    virtual ~CDatumGrid();
    CDatumGrid(const CDatumGrid&) = delete;
    CDatumGrid& operator=(const CDatumGrid&) = delete;

    // Reads the file named by the path (reader chosen by its extension) and appends its sub-grids.
    // 0 on success, -1 on failure.
    int Load(const QString& path);
    // Stores the shift unit; returns the divisor now in force.
    double SetShiftUnits(std::int32_t unit);
    // x longitude, y latitude in radians (easting, northing in metres for a metre grid), changed
    // in place; false and unchanged when no sub-grid covers the point.
    bool ShiftForward(double& x, double& y) const;
    bool ShiftInverse(double& x, double& y) const;
    // Shifts (file unit) at a point in degrees, from the innermost sub-grid that holds it (the
    // first top-level one in load order, then its nested children).
    bool FindShift(double longitude, double latitude, double& longitudeShift, double& latitudeShift) const;
    // Appends a sub-grid (owned); null is ignored.
    void AddSubGrid(CDatumSubGrid* subGrid);

    std::int32_t GridKind() const { return m_kind; }
    std::int32_t ShiftUnits() const { return m_unit; }
    double Divisor() const { return m_divisor; }
    size_t SubGridCount() const { return m_subGrids.size(); }

private:
    // The shift (radians or metres) at a point given as ShiftForward takes it. With a sub-grid
    // index, that sub-grid serves while it holds the point; the index of the one used comes back.
    bool ShiftAt(double x, double y, double& dx, double& dy, int* subGrid = nullptr) const;
    // Index of the innermost sub-grid holding the point (longitude as the sub-grids count it), with
    // the longitude moved by whole turns into that sub-grid; -1 when none holds it.
    int FindSubGrid(double longitude, double latitude, double& wrapped) const;
    friend class CDatumGridNadcon;
    friend class CDatumGridNTv2;

    std::vector<std::unique_ptr<CDatumSubGrid>> m_subGrids;
    std::int32_t m_kind = KindNone;
    std::int32_t m_unit = UnitSeconds;
    double m_divisor = 3600.0;
};

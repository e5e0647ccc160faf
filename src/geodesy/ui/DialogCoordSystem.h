#pragma once
// "Modify Coordinate Reference System": edits one map grid (name and area, ellipsoid, datum with
// its prime meridian, transformation and parameters, units, projection method with up to seven
// parameters, an optional local construction grid). OK stores the grid in geo.db (a new user grid,
// or an update of the user grid it was loaded from) together with any new datum, ellipsoid or
// local grid, and then hands the result to the caller's record. Until OK the caller's record is
// not touched; Cancel leaves it as it was.
//
// A grid of the EPSG or ESRI ranges is never overwritten: saving one stores a new user grid.
#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

#include "geodesy/CoordSys.h"

class CCfg;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDialogCoordSystem : public QDialog {
public:
    // cfg: the geodesy service (null: the lists that read geo.db stay empty and OK stores nothing).
    CDialogCoordSystem(CCoordSys* record, QWidget* parent = nullptr, CCfg* cfg = nullptr);
    ~CDialogCoordSystem() override;

    // The order in which the bits of a parameter mask fill the seven slots.
    static constexpr int kSlotOrder[14] = {2, 1, 8, 256, 512, 4, 128, 16, 32, 1024, 2048, 4096, 64, 8192};
    static const char* ParameterLabel(int bit);
    static int ParameterDecimals(int bit);

    // The record as edited so far (the caller's record receives it on OK).
    const CCoordSys& Edited() const { return m_edit; }
    bool DefiningNewDatum() const { return m_newDatum; }
    bool DefiningNewEllipsoid() const { return m_newEllipsoid; }

    void ShowParameters();
    void StoreParameters();
    void UpdateDatumFields();
    void UpdateDatumControls();
    void UpdateUnitLabels();
    // 0 when valid; otherwise shows the message and returns -1.
    int Validate();
    void OnOK();
    void OnBrowse();
    void OnLocalGrid();
    void OnTimeDependent();
    // The shift file as "Browse..." takes it: the name without its folder.
    void SetShiftFile(const QString& path);

    QComboBox* Combo(int id) const;
    QLineEdit* Edit(int id) const;
    QLabel* SlotLabel(int slot) const { return m_slotLabels[slot]; }
    QLineEdit* SlotEdit(int slot) const { return m_slotEdits[slot]; }
    QLabel* UnitLabel(int index) const { return m_unitLabels[index]; }
    QPushButton* Button(int id) const;

private:
    void FillUnits();
    void FillMethods();
    void FillAreas();
    void FillPrimeMeridians();
    void FillTransformations();
    void FillEllipsoids();
    void FillDatums();
    void OnDatumChosen();
    void OnEllipsoidChosen();
    void SelectData(QComboBox* combo, int value);
    int DataOf(QComboBox* combo) const;
    void SaveNewDatum();

    CCoordSys* m_record;
    CCfg* m_cfg;
    CCoordSys m_edit;
    bool m_localGridEdited = false;
    bool m_newDatum = false;
    bool m_newEllipsoid = false;
    bool m_filling = false;

    QLineEdit* m_name = nullptr;
    QComboBox* m_area = nullptr;
    QComboBox* m_ellipsoid = nullptr;
    QComboBox* m_datum = nullptr;
    QComboBox* m_meridian = nullptr;
    QComboBox* m_transformation = nullptr;
    QComboBox* m_unitsH = nullptr;
    QComboBox* m_unitsV = nullptr;
    QComboBox* m_method = nullptr;
    QLineEdit* m_axis = nullptr;
    QLineEdit* m_flattening = nullptr;
    QLineEdit* m_shiftFile = nullptr;
    std::array<QLineEdit*, 3> m_translation{};
    std::array<QLineEdit*, 3> m_rotation{};
    QLineEdit* m_scale = nullptr;
    std::array<QLabel*, 3> m_translationLabels{};
    std::array<QLabel*, 3> m_rotationLabels{};
    QLabel* m_scaleLabel = nullptr;
    std::array<QLabel*, 7> m_suffixes{};   // the units beside translations, rotations and scale
    QLabel* m_shiftLabel = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_localGrid = nullptr;
    QPushButton* m_timeDependent = nullptr;
    std::array<QLabel*, 7> m_slotLabels{};
    std::array<QLineEdit*, 7> m_slotEdits{};
    std::array<QLabel*, 2> m_unitLabels{};
};

#pragma once
// "Local / Construction Grid Parameters (optional)": the six values of a record's local
// construction grid (origin in the map grid, the local coordinates of that origin, the axis
// rotation in degrees and the scale factor). OK writes them into the record.
#include <QDialog>
#include <array>

class CCfg;
class CCoordSys;
class QLineEdit;

class CDialogLocalGrid : public QDialog {
public:
    // The record may be null (then nothing is shown or written).
    explicit CDialogLocalGrid(CCoordSys* record, QWidget* parent = nullptr);
    ~CDialogLocalGrid() override;

    void ShowValues();
    void OnClear();
    void OnCalculate();
    void OnOK();

    QLineEdit* Field(int index) const { return m_fields[index]; }   // in the record's order

private:
    CCoordSys* m_record;
    std::array<QLineEdit*, 6> m_fields{};
};

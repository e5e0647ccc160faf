#pragma once
// "Calculate Local Grid Parameters": the local construction grid from two points known both in
// the map grid and in the local grid. Point 1 becomes the origin; the scale is the ratio of the
// points' distances and the rotation the difference of their bearings (degrees). The eight texts
// are kept in the profile section "Preferences\LocalGridCalc" exactly as typed.
#include <QDialog>
#include <array>

class CCoordSys;
class QLineEdit;

class CDialogLocalGridCalc : public QDialog {
public:
    CDialogLocalGridCalc(CCoordSys* record, QWidget* parent = nullptr);
    ~CDialogLocalGridCalc() override;

    void LoadPoints();
    // Writes the texts to the profile and the result into the record; false (nothing written to
    // the record) when the two points lie at the same map position.
    bool Calculate();

    // ProjX1, ProjY1, LocalX1, LocalY1, ProjX2, ProjY2, LocalX2, LocalY2.
    QLineEdit* Field(int index) const { return m_fields[index]; }

private:
    void OnOK();

    CCoordSys* m_record;
    std::array<QLineEdit*, 8> m_fields{};
};

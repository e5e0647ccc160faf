#pragma once
// "Select projection for this map or data": the caller's reference system is either WGS84
// geographic coordinates or a projected map grid chosen from the catalogue. OK fills the caller's
// record completely from the geodesy database; Cancel leaves it as it was.
#include <QDialog>
#include <cstdint>

class CCfg;
class CCoordSys;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDialogProjection : public QDialog {
public:
    // cfg is the application's geodesy service (null: OK does nothing).
    explicit CDialogProjection(CCoordSys* record, QWidget* parent = nullptr, CCfg* cfg = nullptr);
    ~CDialogProjection() override;

    std::int32_t GetGridNumber() const { return m_grid; }
    bool IsProjected() const { return m_projected; }
    // Sets the chosen grid as "Select..." does and shows its name.
    void SetGrid(std::int32_t grid);

    void OnSelect();
    void OnOK();

private:
    void SetProjected(bool projected);
    void ShowGridName();

    CCoordSys* m_record;
    CCfg* m_cfg;
    bool m_projected = false;
    std::int32_t m_grid = 0;
    std::int32_t m_datum = 4326;

    QRadioButton* m_geographic = nullptr;
    QRadioButton* m_projectedButton = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_select = nullptr;
};

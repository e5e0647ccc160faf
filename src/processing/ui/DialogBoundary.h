#pragma once
// "Edit Boundary / Island / Shoreline": one boundary of the project with its name, comment, flags
// and vertices (easting, northing, elevation) in a grid, its perimeter and area, and an undo
// history of its own. Grid edits reach the boundary when a cell edit ends, on Refresh and on OK;
// Cancel gives the boundary back what it was when the window opened.
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class CArea;
class CUndoRedo;
class QAction;
class QCheckBox;
class QLineEdit;
class QTableWidget;

class CDialogBoundary : public QDialog {
public:
    enum {
        IDC_NAME = 1033,
        IDC_COMMENT = 1453,
        IDC_PERIMETER = 1078,
        IDC_PERIMETER_UNIT = 1253,
        IDC_AREA = 1125,
        IDC_AREA_UNIT = 1225,
        IDC_HAS_VALUES = 1018,
        IDC_SHORELINE = 1639,
        IDC_GRID = 1300,
        IDC_ADD = 1027,
        IDC_REMOVE = 1028,
        IDC_INSERT = 1302,
        IDC_CLEAR = 1196,
        IDC_LEVEL = 1416,
        ID_UNDO = 33732,
        ID_REDO = 33733,
        ID_ADD = 33734,
        ID_REMOVE = 33735,
        ID_REMOVE_ALL = 33736,
        ID_REFRESH = 33737,
        ID_SELECT_ALL = 33738,
    };
    static constexpr double kNoElevation = -9999.0;

    explicit CDialogBoundary(CArea* area, QWidget* parent = nullptr);
    ~CDialogBoundary() override;

    QTableWidget* Grid() const { return m_grid; }
    QString Text(int id) const;
    QAction* Action(int id) const;

    void OnAdd();
    void OnRemove();
    void OnInsert();
    void OnClear();
    void OnLevel();
    void OnUndo();
    void OnRedo();
    void OnRefresh();
    void accept() override;
    void reject() override;

private:
    void Load();
    void Apply();
    void ShowMeasures();
    void Record(const std::function<void()>& action);
    void SetRow(int row, const QString& x, const QString& y, const QString& z, const void* vertex);
    void OnCellChanged(int row, int column);
    void OnCurrentCellChanged(int row);
    void RedrawData();
    void RedrawAll();
    std::vector<int> SelectedRows() const;

    CArea* m_area;
    std::unique_ptr<CArea> m_atOpening;
    std::unique_ptr<CUndoRedo> m_history;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_comment = nullptr;
    QLineEdit* m_perimeter = nullptr;
    QLineEdit* m_areaText = nullptr;
    QCheckBox* m_hasValues = nullptr;
    QCheckBox* m_shoreline = nullptr;
    QTableWidget* m_grid = nullptr;
    bool m_filling = false;
};

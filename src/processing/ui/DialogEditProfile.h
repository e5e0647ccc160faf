#pragma once
// "Edit Channel Profile": the channel design profile of one cross section (distance along the
// section, level) in a grid beside a live graph, with channel template files (".tpl") to load and
// save. The section's profile changes only on OK; the depth/elevation display switch belongs to
// the section list and is put back on Cancel.
#include <QDialog>
#include <vector>

class CMFCGraph;
class CSection;
class CSections;
class QPushButton;
class QTableWidget;

// Draws a profile into the graph: depths grow downwards unless elevationMode; the horizontal
// range runs from 0 to the section length rounded up to a step of 40 divisions.
struct CProfilePoint {
    double distance = 0.0;
    double level = 0.0;
};
void DrawSectionProfile(CMFCGraph* graph, const std::vector<CProfilePoint>& points, double length,
                        bool elevationMode);

class CDialogEditProfile : public QDialog {
public:
    enum {
        IDC_GRID = 1300,
        IDC_GRAPH = 1285,
        IDC_ADD = 1027,
        IDC_REMOVE = 1028,
        IDC_INSERT = 1302,
        IDC_LOAD = 1165,
        IDC_SAVE = 1166,
        IDC_MODE = 1309,
        IDC_PREVIOUS = 1303,
        IDC_NEXT = 1304,
    };

    // list: the section list whose depth/elevation display switch the dialog shows (may be null).
    CDialogEditProfile(CSection* section, CSections* list, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return m_grid; }
    CMFCGraph* Graph() const { return m_graph; }
    // The grid's data rows as points (text that is no number reads as 0).
    std::vector<CProfilePoint> Rows() const;

    void OnAdd();
    void OnRemove();
    void OnInsert();
    void OnLoadTemplate();
    void OnSaveTemplate();
    void OnMode();

    void accept() override;
    void reject() override;

private:
    void Fill(CSection* from);
    void SetRow(int row, double distance, double level);
    void SetRowTexts(int row, const QString& distance, const QString& level);
    void OnCellChanged(int row, int column);
    void RefreshGraph();

    CSection* m_section;
    CSections* m_list;
    unsigned char m_modeAtOpening = 0;
    QTableWidget* m_grid = nullptr;
    CMFCGraph* m_graph = nullptr;
    QPushButton* m_mode = nullptr;
    bool m_filling = false;
};

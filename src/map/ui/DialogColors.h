#pragma once
// "Manage Color Sets": chooses the current colour set, lists its ranges (swatch, lower, upper),
// adds, edits, deletes and generates ranges, and places the colour legend. Works on the live
// colour-set list: changes are kept when the dialog is cancelled; only the legend position waits
// for OK.
#include <QDialog>

class CColorSets;
class CConfiguration;
class CListCtrlEx;
class QComboBox;
class QPushButton;

class CDialogColors : public QDialog {
public:
    // The lists default to the map context's colour sets and configuration.
    explicit CDialogColors(QWidget* parent = nullptr);
    CDialogColors(CColorSets* sets, CConfiguration* config, QWidget* parent = nullptr);

    QComboBox* SetsList() const { return m_sets; }
    CListCtrlEx* RangesList() const { return m_ranges; }
    QComboBox* LegendList() const { return m_legend; }

    void FillSets();
    void RefreshRanges();
    void UpdateButtons();
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnAuto();
    void OnManageSets();
    void accept() override;

private:
    void ShowContextMenu(const QPoint& at);

    CColorSets* m_list;
    CConfiguration* m_config;
    QComboBox* m_sets;
    CListCtrlEx* m_ranges;
    QComboBox* m_legend;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_edit;
    QPushButton* m_auto;
};

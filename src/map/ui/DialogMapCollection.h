#pragma once
// "Map Management Module": the catalogue of map files loaded before (table tblMaps of the
// geodesy database) with their extents and coordinate systems; sorts it, opens chosen maps into
// the project, removes rows and catalogues further files without opening them.
#include <QDialog>

#include <array>
#include <vector>

class CListCtrlEx;

class CDialogMapCollection : public QDialog {
public:
    explicit CDialogMapCollection(QWidget* parent = nullptr);

    CListCtrlEx* MapList() const { return m_list; }
    int GetSortColumn() const { return m_sortColumn; }
    bool IsDescending() const { return m_descending; }

    void Refresh();
    void OnHeaderClick(int column);
    void OnAdd();
    void OnRemove();
    void OnOpen();

private:
    void ShowContextMenu(const QPoint& at);
    std::vector<int> SelectedIds() const;

    // File, MinX, MaxX, MinY, MaxY, Projection (the system and where it comes from), Folder.
    static constexpr int kColumns = 7;

    CListCtrlEx* m_list;
    std::array<int, kColumns> m_shareWidths{};   // the columns' widths as shares of the list
    int m_sortColumn = 0;
    bool m_descending = true;
};

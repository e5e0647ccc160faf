#pragma once
// "Select Coordinate System": every map grid of the geodesy database in a tree grouped four ways
// (recently used, favourites, user defined, by area), with a search box. OK on a grid gives its
// number and, when the dialog was opened on a record, loads the grid into that record.
//
// The shortcut lists live in the profile section "Preferences\CoordSys" ("Favorites",
// "Recents": ascending numbers, each written as "%ld "); changes reach the profile only by OK.
// Add, Modify and Modify Copy open the reference system editor; Import reads a WKT, PROJ.4 or
// GDAL XML file into a new grid that the editor then stores; Export writes the selected grid.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <map>
#include <set>

class CCfg;
class CCoordSys;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class CDialogCoordSys : public QDialog {
public:
    // The target may be null; cfg is the application's geodesy service (null: only the four
    // folders are shown and OK chooses nothing).
    CDialogCoordSys(CCoordSys* target, QWidget* parent = nullptr, CCfg* cfg = nullptr);
    ~CDialogCoordSys() override;

    // The grid chosen by OK; 0 when a folder or nothing was chosen.
    std::int32_t GetSelectedGrid() const { return m_selectedGrid; }

    // Item data roles: the grid number (0 for folders and countries) and the tree image (1 to 6).
    enum { GridRole = Qt::UserRole, ImageRole = Qt::UserRole + 1 };

    // The label of a grid: its name with " (EPSG:n)", " (ESRI:n)" or " (USER:n)" by its number.
    static QString GridLabel(std::int32_t grid, const QString& name);
    // Shortcut lists in their profile form and back.
    static QString FormatList(const std::set<std::int32_t>& numbers);
    static std::set<std::int32_t> ParseList(const QString& text);

    void LoadShortcuts();
    void SaveShortcuts() const;
    void LoadCountries();
    void RebuildTree();

    const std::set<std::int32_t>& Favourites() const { return m_favourites; }
    const std::set<std::int32_t>& Recents() const { return m_recents; }
    QTreeWidget* Tree() const { return m_tree; }
    QLineEdit* SearchBox() const { return m_search; }
    QTreeWidgetItem* RootItem(int index) const { return m_roots[index]; }   // 0 recent .. 3 by area

    // The context menu of an item (null when it gets none); the caller owns it.
    QMenu* BuildContextMenu(QTreeWidgetItem* item);

    void OnOK();
    void OnMakeFavorite();
    void OnDelete();
    void OnAdd();
    // Edits the selected grid in place, or (copy) a copy of it stored as a new user grid.
    void OnModify(bool copy);
    // Command numbers of the "Import..." and "Export..." menus (33714 WKT, 33715 PROJ.4, 33719 XML;
    // 33716 WKT, 33717 PROJ.4, 33718 XML).
    void OnImport(int command);
    void OnExport(int command);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Country {
        std::int32_t id = 0;
        std::int32_t parent = 0;
        QString name;
        QTreeWidgetItem* item = nullptr;
    };

    void FillGrids();
    QTreeWidgetItem* GetCountryItem(std::int32_t country, std::size_t depth = 0);
    QTreeWidgetItem* NewItem(QTreeWidgetItem* parent, const QString& text, int image, std::int32_t grid);
    void OnSearchChanged(const QString& text);
    int RootIndexOf(QTreeWidgetItem* item) const;
    std::int32_t SelectedGrid() const;
    // Opens the editor on the record; true (and the tree rebuilt) when it closed with OK.
    bool EditRecord(CCoordSys& record);

    CCoordSys* m_target;
    CCfg* m_cfg;
    std::int32_t m_selectedGrid = 0;
    std::set<std::int32_t> m_favourites;
    std::set<std::int32_t> m_recents;
    std::map<std::int32_t, Country> m_countries;
    QString m_searchText;

    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_roots[4] = {};
    QList<QTreeWidgetItem*> m_extraTopLevel;   // grids of a country whose parent is unknown
    QLineEdit* m_search = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_modify = nullptr;
    QToolButton* m_import = nullptr;
    QToolButton* m_export = nullptr;
};

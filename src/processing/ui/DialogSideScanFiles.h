#pragma once
// The side-scan file manager: every side-scan layer of the map in a list with its visibility as
// the check box; a tool bar removes the selected layers from the project (their files stay on
// disk), switches them on or off, selects all or none, and merges them into the matrix
// "COMBINED" in the project's side-scan folder at a cell size the user confirms.
//
// Each entry holds its layer's path; the layers are looked up in the list at every use (and again
// after each question), as a job that adds a map of a listed path replaces (deletes) that layer
// while the window is open.
#include <QDialog>
#include <QStringList>
#include <functional>

class CLayer;
class CLayers;
class QAction;
class QToolBar;
class QTreeWidget;

class CDialogSideScanFiles : public QDialog {
public:
    enum { IDD = 915 };
    enum : int { ID_PROPERTIES = 33820, ID_REMOVE = 33821, ID_SELECT_ALL = 33822, ID_TOGGLE = 33823, ID_MOSAIC = 33824 };

    // layers: the map layer list (null: an empty list); sideScanFolder: where "COMBINED.mtx" goes
    // (an absolute folder; without one nothing is merged).
    CDialogSideScanFiles(CLayers* layers, const QString& sideScanFolder, QWidget* parent = nullptr);

    void FillList();
    // Select all, or none when all are selected, then enable the buttons for the selection.
    void UpdateToolbar();
    void RemoveSelected();
    void ToggleSelected();
    // Merges the selected layers; the cell size is asked with the first layer's as the proposal.
    // True when the matrix was written.
    bool MosaicSelected();

    QTreeWidget* List() const { return m_list; }
    QAction* Action(int command) const;
    // The merged matrix's path and cell size of the last merge.
    QString combinedPath;
    double combinedCellSize = 0.0;

    // Code 1025 to the survey view (a visibility switched in the list), 1124 and 1054 to the main
    // window (redraw the map, rebuild the project tree).
    std::function<void(unsigned code)> notify;

private:
    void ShowEntryMenu(const QPoint& at);
    // The paths of the selected entries, and the layers of those paths in the list now.
    QStringList SelectedPaths() const;
    std::vector<CLayer*> LayersOf(const QStringList& paths) const;
    std::vector<CLayer*> SelectedLayers() const { return LayersOf(SelectedPaths()); }
    void Notify(unsigned code);

    CLayers* m_layers;
    QString m_folder;
    QToolBar* m_toolBar;
    QTreeWidget* m_list;
    bool m_filling = false;
};

// "Sidescan Display Options": the colour palette of side-scan imagery (Gold 12, Gray 2, Blue 3),
// kept as the side-scan palette of the global options.
class CDialogSidescanOptions : public QDialog {
public:
    enum { IDD = 927 };
    // palette: the code to show and, after OK, the chosen one.
    CDialogSidescanOptions(std::int32_t* palette, QWidget* parent = nullptr);
    void accept() override;

private:
    std::int32_t* m_palette;
    class QComboBox* m_list;
};

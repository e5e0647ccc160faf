#pragma once
// "Raw Data File Manager": the raw data files of the open project in a list with check boxes
// (visible on the map), and actions on one or several of them: analyse, delete, toggle
// visibility, select all and the export dialogs. While rows are selected the map highlights
// those files and zooms to them.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "project/Lifetime.h"

class CCfg;
class CGlobalOptions;
class CRawDataFile;
class CRawDataFiles;
class QAction;
class QMenu;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QToolBar;

class CDialogFiles : public QDialog {
public:
    // Command numbers of the tool bar, menu and keys.
    enum : int {
        ID_ANALYZE = 33437,
        ID_DELETE = 33431,
        ID_SELECT_ALL = 33728,
        ID_TOGGLE = 33435,
        ID_EXPORT_HYPACK = 33812,
        ID_EXPORT_SEGY = 33856,
        ID_EXPORT_XTF = 33857,
        ID_EXPORT_SAMPLES = 33871,
    };

    // files: the project's raw data files (may be null); options: the recording switch (may be
    // null); cfg: date and time texts (may be null).
    CDialogFiles(CRawDataFiles* files, CGlobalOptions* options, const CCfg* cfg, QWidget* parent = nullptr);
    ~CDialogFiles() override;

    // Runs a command of the tool bar, menu or keys.
    void OnCommand(int id);
    // The actions of the context menu for the current selection (built afresh each time).
    QMenu* BuildContextMenu();
    // The file of a row, or null (also once the file has left the project: a recording that
    // stopped empty is destroyed while the manager is open).
    CRawDataFile* FileOf(int row) const;
    QTableWidget* List() const { return m_list; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QAction* Action(int id) const;
    // Selected rows in ascending order.
    std::vector<int> SelectedRows() const;
    // Every 100 ms: shows the project's files again when they changed (a recording started, or
    // one that stopped empty and left the project; the selection stays on the same files), and
    // the figures of a file whose records, size or echogram file changed (a recording that grows
    // and is written at its stop), then acts on a pending selection change.
    void OnTimer();

    // "<bytes / 1024 rounded up, digits grouped> KB".
    static QString FormatKB(std::uint64_t bytes);

    // Opens an export dialog by class name with the selected files' names ("A;B;"); empty tells
    // the user the window is not available yet.
    std::function<void(const QString& className, const QString& what, const QString& files, QWidget* parent)> runExport;
    // Fits the chart to an extent (min easting, min northing, max easting, max northing).
    std::function<void(double, double, double, double)> zoomToExtent;
    // Opens the analyser for a file; empty runs CDialogAnalyze here.
    std::function<void(CRawDataFile* file, QWidget* parent)> runAnalyze;

protected:
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a row's texts are worked out from, read afresh at every tick: the records in memory
    // and the files on disk.
    struct Figures {
        std::uint32_t records = 0;
        std::uint64_t bytes = 0;
        bool echogram = false;
        bool operator==(const Figures&) const = default;
    };
    static Figures FiguresOf(const CRawDataFile* file);
    // The texts of the columns, from the first (the name) to the last.
    QStringList RowTexts(const CRawDataFile* file, const Figures& figures) const;
    void Fill();
    // The texts of every row whose file's figures are no longer those shown.
    void UpdateFigures();
    // The list no longer shows the project's files as they are.
    bool Stale() const;
    // Fill, keeping the selection and the current row on the files they were on.
    void Refill();
    // The files of the selected rows, held by their lifetime.
    std::vector<CLifetimeWatch<CRawDataFile>> SelectedFiles() const;
    bool Recording() const;
    void UpdateToolBar();
    void SizeColumns();
    void OnItemChanged(QTableWidgetItem* item);
    void Delete();
    void Toggle();
    void SelectAll();
    void Export(const QString& className, const QString& what);

    CRawDataFiles* m_files;
    CGlobalOptions* m_options;
    const CCfg* m_cfg;
    QTableWidget* m_list;
    QToolBar* m_toolBar;
    QTimer* m_timer;
    // The file of each row, by the key the row keeps: never the file's address, which a file
    // destroyed while the manager is open would leave behind.
    CLifetimeRows<CRawDataFile> m_shown;
    // The figures each row shows, by the row's key.
    std::vector<Figures> m_figures;
    bool m_filling = false;
    bool m_selectionChanged = false;
};

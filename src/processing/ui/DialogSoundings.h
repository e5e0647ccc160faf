#pragma once
// "Sounding Manager": every sounding set of the open project in one list, and the actions on one or
// several of them: edit, create, remove, activate, show or hide, merge, show the echogram and the
// two exports. Every action changes the project's sets at once; OK and Cancel only close.
#include <QDialog>
#include <QString>
#include <vector>

#include "project/Lifetime.h"

class CSounding;
class CSoundings;
class QAction;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QToolBar;

class CDialogSoundings : public QDialog {
public:
    enum { IDD = 329 };
    enum : int {
        IDC_LIST = 1032,
        ID_EDIT = 33459,
        ID_NEW = 33851,
        ID_REMOVE = 33461,
        ID_ACTIVATE = 33462,
        ID_SELECT_ALL = 33785,
        ID_TOGGLE = 32998,
        ID_MERGE = 33467,
        ID_ECHOGRAM = 33466,
        ID_EXPORT_ECHOGRAM = 33796,
        ID_EXPORT_ASCII = 33077,
    };

    // The sets of the list are the application's; the folder is where new and merged sets go (New
    // and Merge do nothing without one).
    CDialogSoundings(CSoundings* soundings, const QString& folder, QWidget* parent = nullptr);
    ~CDialogSoundings() override;

    void OnCommand(int id);
    QTableWidget* List() const { return m_list; }
    QAction* Action(int id) const;
    CSounding* SoundingOf(int row) const;
    // The names of the selected sets, each followed by ";", in list order.
    QString SelectionText() const;
    // The kilobyte text of a file size (12 KB).
    static QString FormatKB(qint64 bytes);

    void accept() override;
    void reject() override;

private:
    void Fill();
    void UpdateCommands();
    std::vector<int> SelectedRows() const;
    int MarkRow() const;
    void OnTimer();
    void OnItemChanged(QTableWidgetItem* item);
    void OnContextMenu(const QPoint& at);
    // The Edit Sounding dialog on one set: true unless it ends with Cancel.
    bool EditSounding(CSounding* sounding);
    void RedrawData();
    void ClearSelectedMarks();

    CSoundings* m_soundings;
    QString m_folder;
    QTableWidget* m_list = nullptr;
    // The object of each row, by the key the row keeps: never its address across a box or a tick.
    CLifetimeRows<CSounding> m_rowObjects;
    QToolBar* m_toolBar = nullptr;
    QTimer* m_timer = nullptr;
    bool m_selectionChanged = false;
    bool m_filling = false;
};

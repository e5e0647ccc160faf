#pragma once
// Pickers of project objects for another window, exchanged by name: raw data files, cross
// sections and sounding sets as a list of check boxes, waypoints as a list with their symbols.
// The name list is the names of the chosen objects, each followed by ";", in list order.
#include <QDialog>
#include <vector>

class CRawDataFiles;
class CSections;
class CSoundings;
class CWaypoint;
class CWaypoints;
class QListWidget;
class QTreeWidget;

// The check-box pickers.
class CDialogSelectList : public QDialog {
public:
    struct Entry {
        QString name;
        QString text;   // shown
        bool visible = true;
    };
    // honourNames: whether the name list given on entry ticks its items.
    CDialogSelectList(const QString& objectName, const QString& title, std::vector<Entry> entries, bool honourNames,
                      QWidget* parent);
    // In: the names to tick (when honoured); out after OK: the ticked names.
    QString nameList;

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    std::vector<Entry> m_entries;
    bool m_honourNames;
    QTreeWidget* m_tree;
};

// The raw data files; with comments shown the item reads "NAME - (comment)".
class CDialogSelectFiles : public CDialogSelectList {
public:
    CDialogSelectFiles(const CRawDataFiles* files, bool showComments, QWidget* parent = nullptr);
};

class CDialogSelectSections : public CDialogSelectList {
public:
    explicit CDialogSelectSections(const CSections* sections, QWidget* parent = nullptr);
};

class CDialogSelectSoundings : public CDialogSelectList {
public:
    CDialogSelectSoundings(const CSoundings* soundings, bool showComments, QWidget* parent = nullptr);
};

// The waypoints; mode 1 picks several, any other mode one.
class CDialogSelectWaypoint : public QDialog {
public:
    CDialogSelectWaypoint(const CWaypoints* waypoints, int mode, QWidget* parent = nullptr);
    CWaypoint* GetSelectedWaypoint() const { return m_chosen; }
    QString nameList;

protected:
    void accept() override;

private:
    std::vector<CWaypoint*> m_waypoints;
    int m_mode;
    CWaypoint* m_chosen = nullptr;
    QListWidget* m_list;
};

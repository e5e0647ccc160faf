#pragma once
// The navigation data pane: the active vessel's live values in a read-only two-column grid,
// grouped as the "globals" settings choose, each value dark green while its sensor delivers and
// dark red once it has gone stale. A tool bar opens the options and changes the font size; Ctrl
// with the mouse wheel does the same.
//
// The pane reads the application's collections through a context function and gets its grid
// items from the shell (the grid item class draws values in their freshness colour and the
// depth values in a large heavy font). Without those slots it uses plain items.
#include <QFont>
#include <QTimer>
#include <QWidget>
#include <functional>

class CCfg;
class CConfiguration;
class CGlobalOptions;
class CMobiles;
class CRawDataFile;
class CRawDataFiles;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// Roles of a grid item: the data word (the pane's item number) on column 0 and the colour switch
// (the value's freshness) on column 1.
enum : int {
    DATAVIEW_ITEM_ROLE = 0x0100,        // Qt::UserRole
    DATAVIEW_FRESH_ROLE = 0x0101,
};

// What the pane reads; any pointer may be null.
struct CViewDataContext {
    CConfiguration* config = nullptr;
    CCfg* cfg = nullptr;
    CMobiles* mobiles = nullptr;
    CGlobalOptions* options = nullptr;
    CRawDataFiles* files = nullptr;
    CRawDataFile* activeFile = nullptr;   // the main window's open raw data file
};

struct CViewDataSlots {
    std::function<CViewDataContext()> context;
    // The Data View Options dialog, modal: 1 OK, 2 Cancel.
    std::function<int(QWidget* parent)> optionsDialog;
    // Grid items: a group row, and a value row built with the pane's font size (tenths of a point).
    std::function<QTreeWidgetItem*(const QString& name)> newGroup;
    std::function<QTreeWidgetItem*(const QString& name, int fontSize)> newValue;
};

class CViewData : public QWidget {
public:
    explicit CViewData(CViewDataSlots callbacks, QWidget* parent = nullptr);
    ~CViewData() override;

    // Font, refresh timer and the groups and items of the current settings.
    void Rebuild();
    // Texts and freshness of every item; an item is written only when one of them changed.
    void Refresh();

    // The pane's commands: 33842 options, 33843 smaller font, 33844 larger font.
    void OnCommand(int id);

    QTreeWidget* Grid() const { return m_grid; }
    QToolBar* ToolBar() const { return m_toolBar; }
    const QFont& GridFont() const { return m_font; }
    int RefreshInterval() const { return m_timer.interval(); }
    // The value item of an item number, or null when it is not shown.
    QTreeWidgetItem* FindItem(int itemNumber) const;

    // Number of item writes of the refreshes so far (unchanged items are not written).
    long Writes() const { return m_writes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ChangeFontSize(int delta);

    CViewDataSlots m_slots;
    QToolBar* m_toolBar = nullptr;
    QTreeWidget* m_grid = nullptr;
    QFont m_font;
    QTimer m_timer;
    long m_writes = 0;
};

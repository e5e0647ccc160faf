#pragma once
// One tab of the activity pane: the entries of one trace file, newest first, each coloured by its
// level. The file is re-read when the sequence number on its first line changes.
#include <QListWidget>

class CSurveyApp;
class QMenu;

class CViewLogTab : public QListWidget {
public:
    CViewLogTab(CSurveyApp* app, const QString& category, int value, QWidget* parent = nullptr);

    QString Category() const { return m_category; }
    unsigned long LastSequence() const { return m_lastSequence; }

    // Re-reads the trace file while the list is visible: without force only when line 1 holds a
    // number other than the one seen last (a grown file, and a recreated one, show at once).
    void Reload(bool force);

    // The context menu's commands: 33792 colours, 33793 copy, 33794 clear.
    void OnCommand(int id);
    QMenu* CreateContextMenu();

    // The text colour of a level from the "activityView" settings (black for unknown levels).
    QColor LevelColor(int level) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Copy();
    void Clear();

    CSurveyApp* m_app;
    QString m_category;
    unsigned long m_lastSequence = 0;
};

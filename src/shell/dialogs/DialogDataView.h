#pragma once
// "Data View Options": which groups of values the navigation data pane shows, its font size and
// its refresh interval. Loads the "globals" settings when it opens and stores them on OK, then
// has the main window rebuild the pane (code 1114).
#include <QDialog>

class CSurveyApp;
class QComboBox;
class QListWidget;

class CDialogDataView : public QDialog {
public:
    explicit CDialogDataView(CSurveyApp* app, QWidget* parent = nullptr);

    // The check list entries' texts and bits, in list order.
    struct Entry {
        const char* text;
        int bit;
    };
    static const Entry kEntries[16];

    QListWidget* Items() const { return m_items; }
    QComboBox* FontSize() const { return m_size; }
    QComboBox* Interval() const { return m_interval; }

    void OnSelectAll(bool checked);
    void accept() override;

private:
    void Load();

    CSurveyApp* m_app;
    QListWidget* m_items;
    QComboBox* m_size;
    QComboBox* m_interval;
};

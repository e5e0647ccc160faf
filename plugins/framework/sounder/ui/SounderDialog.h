#pragma once
// The configuration dialog of a line-based echosounder: the framework's connection group, then
// the sounder's own groups of lists, the latency edit, check boxes and notes, described by the
// plug-in as data. Lists and check boxes edit keys of the device parameters, each stored as two
// upper-case hexadecimal digits ("%02X"); the latency edit edits the settings' latency.
#include <QList>
#include <QPair>
#include <QString>

#include "framework/PluginApp.h"
#include "framework/ui/DialogConfig.h"

class QCheckBox;

class CSounderDialog : public CDialogConfig {
    Q_OBJECT
public:
    struct Control {
        enum Kind { List, Latency, Check, Note, Edit };
        // How an edit shows and stores its key: text as typed; a whole number ("%ld"); a
        // number shown with showFormat and stored with "%.3lf" (text that is no number is
        // stored as 0.000); a whole number shown in decimal and stored as "%02X".
        enum EditKind { Text, Integer, Number, HexNumber };
        Kind kind = List;
        QString label;                     // list label, check box or note text
        QString key;                       // parameter key of a list or check box
        QList<QPair<QString, int>> items;  // list items and their data
        int defaultValue = 0;              // when the key is absent
        int base = 16;                     // how the stored value is read back
        int id = 0;                        // control identifier (check boxes)
        bool storedDecimal = false;        // the list's data stored as a decimal number ("%ld")
        EditKind edit = Text;
        const char* showFormat = "%.2lf";  // Number edits
        double defaultNumber = 0.0;        // Number edits, when the key is absent or empty
        QString unit;                      // text after an edit
        bool decimal = false;              // check boxes: stored as "%ld" instead of "%02X"
        // Enabled only while the list or check box with this key holds one of the values.
        QString enabledBy;
        QList<int> enabledValues;
    };
    struct Group {
        QString title;
        QList<Control> controls;
    };

    CSounderDialog(QWidget* parent, const QString& caption, const QList<Group>& groups);

    static Control List(const QString& label, const QString& key, const QList<QPair<QString, int>>& items,
                        int defaultValue, int base = 16);
    // A list whose data is stored and read back as a decimal number.
    static Control DecimalList(const QString& label, const QString& key, const QList<QPair<QString, int>>& items,
                               int defaultValue);
    static Control Latency();
    static Control Check(int id, const QString& text, const QString& key, int base = 16);
    static Control Note(const QString& text);
    static Control EditField(const QString& label, const QString& key, Control::EditKind kind,
                             const QString& unit = QString());

protected:
    void InitControls() override;
    void LoadSettings() override;
    void SaveSettings() override;
    QString DeviceGroupTitle() const override;

private:
    // The value of a key as stored, or the default.
    int StoredValue(const Control& control) const;
    // Enables each edit by the list or check box it depends on.
    void UpdateEnabledEdits();

    QList<Group> m_groups;
    QList<QWidget*> m_controls;   // one per Control, in order (null for notes)
};

// ConfigurePlugin(): a sounder's configuration dialog with its caption and groups.
#define BV_SOUNDER_EXPORT_CONFIGURE(caption, groups)                                             \
    extern "C" __attribute__((visibility("default"))) int ConfigurePlugin()                      \
    {                                                                                            \
        CPluginApp* app = CPluginApp::ForExport();                                               \
        if (!app)                                                                                \
            return -1;                                                                           \
        CSounderDialog dialog(nullptr, caption, groups);                                         \
        return RunConfigDialog(*app, dialog);                                                    \
    }

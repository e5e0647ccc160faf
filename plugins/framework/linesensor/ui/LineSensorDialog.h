#pragma once
// The configuration dialog of a line sensor: the framework's connection group, then the
// sensor's own groups described by the plug-in as data. Lists edit keys stored as two
// upper-case hexadecimal digits ("%02X"); text edits store what was typed; number edits store
// decimal whole numbers; scale edits a decimal factor (shown with four decimals, stored without
// losing digits); channel boxes edit the bits of one hexadecimal mask; the latency edit edits
// the settings' latency.
#include <QList>
#include <QPair>
#include <QString>

#include "framework/PluginApp.h"
#include "framework/ui/DialogConfig.h"

class CLineSensorDialog : public CDialogConfig {
    Q_OBJECT
public:
    struct Control {
        enum Kind { List, Latency, Text, Number, Scale, Channel, DecimalList };
        Kind kind = List;
        int id = 0;                        // control identifier
        QString label;
        QString key;
        QString unit;                      // beside number edits
        QList<QPair<QString, int>> items;  // list items (in the order shown) and their codes
        QString defaultText;               // text edits: when the key is absent or empty
        int defaultValue = 0;              // lists and channel masks: when the key is absent or empty
        int bit = 0;                       // channel boxes: the bit of the mask
    };
    struct Group {
        QString title;
        QList<Control> controls;
    };

    CLineSensorDialog(QWidget* parent, int templateId, const QString& caption, const QList<Group>& groups);

    static Control List(int id, const QString& label, const QString& key, const QList<QPair<QString, int>>& items,
                        int defaultValue);
    // A list whose codes are stored as decimal numbers with three decimals ("%.3f").
    static Control DecimalList(int id, const QString& label, const QString& key, const QList<QPair<QString, int>>& items,
                               int defaultValue);
    static Control Latency();
    static Control Text(int id, const QString& label, const QString& key, const QString& defaultText = QString());
    static Control Number(int id, const QString& label, const QString& key, const QString& unit);
    static Control Scale(int id, const QString& label, const QString& key);
    static Control Channel(int id, const QString& label, const QString& key, int bit, int defaultMask);

protected:
    void InitControls() override;
    void LoadSettings() override;
    void SaveSettings() override;
    QString DeviceGroupTitle() const override;

private:
    QString Stored(const Control& control) const;

    QList<Group> m_groups;
    QList<QWidget*> m_controls;   // one per Control, in order
};

// ConfigurePlugin(): a line sensor's configuration dialog.
#define BV_LINESENSOR_EXPORT_CONFIGURE(templateId, caption, groups)                              \
    extern "C" __attribute__((visibility("default"))) int ConfigurePlugin()                      \
    {                                                                                            \
        CPluginApp* app = CPluginApp::ForExport();                                               \
        if (!app)                                                                                \
            return -1;                                                                           \
        CLineSensorDialog dialog(nullptr, templateId, caption, groups);                          \
        return RunConfigDialog(*app, dialog);                                                    \
    }

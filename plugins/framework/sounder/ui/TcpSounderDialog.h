#pragma once
// The configuration dialog of the sounders reached as TCP clients of a fixed server: the server's
// address and port, then the sounder's lists (kept as decimal numbers in the device parameters)
// and the latency, without the framework's connection choice. It edits a copy of the device
// settings; only OK hands that copy back.
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include "foundation/DeviceConfig.h"

class QComboBox;
class QLineEdit;
class CPluginApp;

class CTcpSounderDialog : public QDialog {
    Q_OBJECT
public:
    struct List {
        QString label;
        QString key;
        QList<QPair<QString, int>> items;
        int defaultValue = 0;
    };
    struct Layout {
        QString caption;
        QString addressLabel;
        QString portLabel;
        QString portNote;            // shown after the port edit when set
        bool portBothEnds = false;   // the port is also the remote port
        QString listGroup;           // group of the lists (none when there are no lists)
        QList<List> lists;
        QString latencyGroup;        // group of the latency edit (no edit when empty)
    };

    CTcpSounderDialog(QWidget* parent, const Layout& layout, const CDeviceConfig& settings);

    CDeviceConfig record;

protected:
    void accept() override;

private:
    void LoadSettings();
    void SaveSettings();

    Layout m_layout;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_latency = nullptr;
    QList<QComboBox*> m_lists;
};

// Shows the dialog over the plug-in's settings; 0 for OK (the settings taken), -1 otherwise
// (also without a user interface).
int RunTcpSounderDialog(CPluginApp& app, const CTcpSounderDialog::Layout& layout);

#define BV_TCP_SOUNDER_EXPORT_CONFIGURE(layout)                                                  \
    extern "C" __attribute__((visibility("default"))) int ConfigurePlugin()                      \
    {                                                                                            \
        CPluginApp* app = CPluginApp::ForExport();                                               \
        return app ? RunTcpSounderDialog(*app, layout) : -1;                                     \
    }

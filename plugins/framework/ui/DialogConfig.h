#pragma once
// The configuration dialog of a device plug-in: the link (serial port with speed and format, or
// a TCP or UDP socket with host and port) and the device's protocol, which is kept as key
// "protocol" (two hexadecimal digits) of the device parameters. It edits its own copy of the
// device settings (record); only OK hands that copy back (RunConfigDialog).
//
// Plug-ins make their variant by deriving: their caption, the title of the device group, their
// protocol entries and default protocol, and extra speeds or line formats.
#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include "foundation/DeviceConfig.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CPluginApp;

class CDialogConfig : public QDialog {
    Q_OBJECT
public:
    // Control identifiers of the dialog.
    enum : int {
        IDD_CONFIG = 13000,
        IDC_CONNECTION = 15000,
        IDC_ROW1 = 15004,
        IDC_ROW2 = 15005,
        IDC_ROW3 = 15006,
        IDC_LABEL1 = 15007,
        IDC_LABEL2 = 15008,
        IDC_LABEL3 = 15009,
        IDC_HOST = 15010,
        IDC_PORT = 15011,
        IDC_PROTOCOL = 6000,
        IDC_OK = 1,
        IDC_CANCEL = 2,
    };

    explicit CDialogConfig(QWidget* parent = nullptr, int templateId = IDD_CONFIG);
    ~CDialogConfig() override;

    // Runs OnInitDialog before the dialog shows for the first time.
    int exec() override;

    // The control with an identifier (the run-time controls once they exist); null when none.
    QWidget* GetDlgItem(int id) const;

    // Fills a list with the serial ports present now: "Serial COM<n>" followed by the device
    // path in brackets, item data the port number.
    static void FillComPortCombo(QComboBox* list);

    CDeviceConfig record;             // the dialog's own copy of the settings

    QComboBox* connectionList = nullptr;
    QComboBox* portList = nullptr;
    QComboBox* socketTypeList = nullptr;
    QComboBox* speedList = nullptr;
    QComboBox* formatList = nullptr;
    QComboBox* protocolList = nullptr;
    QLineEdit* hostEdit = nullptr;
    QLineEdit* portEdit = nullptr;
    QString label1Text, label2Text, label3Text;

    // Converts dialog units to pixels for this dialog's font.
    QRect DialogRect(int x, int y, int width, int height) const;

protected:
    // Initialisation: the run-time controls, the lists, the connection rows and the settings.
    virtual bool OnInitDialog();
    virtual void InitControls();
    void UpdateConnectionControls();
    virtual void LoadSettings();
    virtual void SaveSettings();
    // The selection's item data of the protocol list.
    virtual int OnProtocolChanged();
    void OnConnectionTypeChanged();
    void accept() override;

    // What a plug-in's variant changes.
    virtual QString DeviceGroupTitle() const;
    virtual QList<QPair<QString, int>> ProtocolEntries() const;
    virtual int DefaultProtocol() const;
    virtual void FillSpeedList();
    virtual void FillFormatList();

    // Builds a run-time control over a placeholder (an edit gets the identifier plus 5). Nothing
    // happens when the dialog has no control with that identifier.
    bool CreateComboAt(QComboBox*& list, int id);
    bool CreateEditAt(QLineEdit*& edit, int id);

    void showEvent(QShowEvent* event) override;

private:
    void BuildTemplate();
    void Register(QWidget* widget, int id);
    // Moves data between the label texts and the labels.
    void UpdateData(bool save);
    void EnsureInitialised();

    int m_templateId;
    bool m_initialised = false;
    QMap<int, QWidget*> m_items;
    QLabel* m_labels[3] = {};
    QGroupBox* m_deviceGroup = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Shows the dialog modally over the plug-in's settings: the dialog gets a copy of them, and only
// OK gives the edited copy back (while the plug-in runs, its threads see it from their next
// start). 0 for OK, -1 otherwise (also without a user interface).
int RunConfigDialog(CPluginApp& app, CDialogConfig& dialog);

// ConfigurePlugin(): the plug-in's configuration dialog (a CDialogConfig class) over its settings.
#define BV_PLUGIN_EXPORT_CONFIGURE(DialogClass)                                                  \
    extern "C" __attribute__((visibility("default"))) int ConfigurePlugin()                      \
    {                                                                                            \
        CPluginApp* app = CPluginApp::ForExport();                                               \
        if (!app)                                                                                \
            return -1;                                                                           \
        DialogClass dialog(nullptr);                                                             \
        return RunConfigDialog(*app, dialog);                                                    \
    }

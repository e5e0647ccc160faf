#pragma once
// "Export ASCII Data": one project object (a boundary, a matrix layer, the waypoints, the
// comments or a route) written as a delimited text file with the chosen columns, separator,
// header line, destination coordinate system and height unit. The field list is kept in the
// profile. On success the file is shown in the text viewer and the window closes.
#include <QDialog>
#include <vector>

#include "exchange/AsciiObjectExport.h"
#include "geodesy/CoordSys.h"

class CSurveyApp;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDialogExportAscii : public QDialog {
public:
    enum {
        IDC_OUTPUT = 1077, IDC_BROWSE = 1097, IDC_DATA = 1015, IDC_FIELDS = 1078, IDC_SELECT_FIELDS = 1356,
        IDC_SEPARATOR = 1199, IDC_HEADER = 1018, IDC_SELECT_SYSTEM = 1126, IDC_SYSTEM_TEXT = 1206, IDC_UNITS = 1083,
        IDC_UNITS_LABEL = 1160, IDC_LINK = 1378,
    };
    static const char* const kNoOutput;
    static const char* const kNoData;

    explicit CDialogExportAscii(CSurveyApp* app, QWidget* parent = nullptr);
    ~CDialogExportAscii() override;

    void OnBrowse();
    void OnSelectFields();
    void OnSelectSystem();
    // Shows the unit row for boundaries and matrices only.
    void OnDataChanged();
    void OnOK();
    // Checks the choices and writes the file; true on success (messages shown on failure).
    bool Export();
    // The data kind of the selected entry (EAsciiExportKind); 0 with a message when there is none.
    int GetDataKind();

    const CCoordSys& Destination() const { return m_destination; }
    QString OutputPath() const;

protected:
    // A project without anything to export says so as the window opens.
    void showEvent(QShowEvent* event) override;

private:
    struct SEntry {
        int kind;
        void* object;
        // A matrix layer is held by its file and looked up when it is exported: a job adding a map
        // of that file replaces the layer while the window is open.
        QString path = QString();
    };
    void UpdateSystemText();
    const SEntry* SelectedEntry() const;

    CSurveyApp* m_app;
    CCoordSys m_destination;
    std::vector<SEntry> m_entries;
    QLineEdit* m_output;
    QComboBox* m_data;
    QLineEdit* m_fields;
    QComboBox* m_separator;
    QCheckBox* m_header;
    QLabel* m_systemText;
    QLabel* m_unitsLabel;
    QComboBox* m_units;
    QPushButton* m_ok;
    bool m_toldNoData = false;
};

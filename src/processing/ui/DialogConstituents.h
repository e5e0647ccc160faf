#pragma once
// "Manage Tidal Stations": the tidal stations of the geodesy database and their harmonic
// constituents. Stations are listed with their country; the selected one's name, country, datum
// level, time zone, unit and constituents are shown, and stations are added, modified and deleted.
// Constituent lists are imported from and exported to text files (name, amplitude, phase a line).
//
// The datum level is kept in metres in the database and shown in the station's unit (as the tide
// predictions window shows it). Every text goes into the database as a bound parameter; the datum
// and the time zone must be numbers. A station and its constituents are written, and deleted, in
// one transaction.
#include <QDialog>
#include <QString>
#include <cstdint>

class CCfg;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;

class CDialogConstituents : public QDialog {
public:
    enum {
        IDC_LIST = 1547, IDC_ADD = 1420, IDC_MODIFY = 1443, IDC_DELETE = 1174, IDC_NAME = 1024,
        IDC_COUNTRY = 1212, IDC_DATUM = 1077, IDC_TIMEZONE = 1078, IDC_UNITS = 1083, IDC_GRID = 1385,
        IDC_ADD_ROW = 1027, IDC_REMOVE_ROW = 1028, IDC_IMPORT = 1386, IDC_EXPORT = 1387,
    };
    enum class Mode { Browsing, Adding, Modifying };

    CDialogConstituents(CCfg* cfg, std::int32_t station, QWidget* parent = nullptr);
    ~CDialogConstituents() override;

    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnAddRow();
    void OnRemoveRow();
    void OnImport();
    void OnExport();
    void OnOK();
    void OnCancel();

    Mode GetMode() const { return m_mode; }
    std::int32_t CurrentStation() const { return m_station; }
    // Appends the constituent rows of a text file; the number of rows taken.
    int ImportFile(const QString& path);

protected:
    void reject() override { OnCancel(); }

private:
    void FillList();
    void ShowStation(std::int32_t station);
    void SelectInList(std::int32_t station);
    void SetMode(Mode mode);
    bool Validate(double& datum, double& offset);
    bool Save();
    std::int32_t MarkedStation() const;

    CCfg* m_cfg;
    std::int32_t m_station;
    std::int32_t m_units = 9001;
    Mode m_mode = Mode::Browsing;

    QTreeWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_country = nullptr;
    QLineEdit* m_datum = nullptr;
    QLineEdit* m_timezone = nullptr;
    QComboBox* m_unitBox = nullptr;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_rowButtons[4] = {};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

#pragma once
// The CEE HydroSystems control panel: the common settings and those of the high- and
// low-frequency channels, edited and applied, or reset to factory values. It keeps a table of
// its own, filled by the worker's (key, value) messages; every apply hands the whole table to
// the worker, which sends what differs.
#include <QDialog>
#include <map>
#include <vector>

class CCeehydroSounderApp;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CDialogControl : public QDialog {
    Q_OBJECT
public:
    explicit CDialogControl(CCeehydroSounderApp& app, QWidget* parent = nullptr);
    ~CDialogControl() override;

    const std::map<int, long>& PanelTable() const { return m_table; }
    void OnSettingValue(int key, long value);
    void SendSettings();
    void OnDefaults();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    enum class Kind { Metres0, Metres2, Integer, Gain, Check, Character };
    struct Field {
        int key;
        Kind kind;
        QWidget* control;
    };
    QWidget* AddArrows(int id, QLineEdit* edit);
    void Step(int arrowsId, QLineEdit* edit, int direction);
    void UpdateControls();
    void UpdateEnableState();
    void OnModeChange(bool high);
    QString Text(Kind kind, long value) const;
    long Value(const Field& field) const;
    QWidget* Control(int id) const;

    CCeehydroSounderApp& m_app;
    std::map<int, long> m_table;
    long m_units = 9001;
    char m_modeH = 0;
    char m_modeL = 0;
    std::vector<Field> m_fields;
    std::map<int, QWidget*> m_controls;
};

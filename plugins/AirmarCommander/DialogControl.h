#pragma once
// The Airmar control panel: the master (HF) and slave (LF) settings read from the sounder,
// edited per channel and applied, or reset to factory values. It keeps a table of its own,
// filled by the worker's (key, value) messages; Apply hands the whole table to the worker.
#include <QDialog>
#include <map>

class CAirmarCommanderApp;
class QComboBox;
class QLabel;
class QLineEdit;

class CDialogControl : public QDialog {
    Q_OBJECT
public:
    explicit CDialogControl(CAirmarCommanderApp& app, QWidget* parent = nullptr);
    ~CDialogControl() override;

    const std::map<int, long>& PanelTable() const { return m_table; }
    long UnitCode() const { return m_units; }

    void OnSettingValue(int key, long value);
    void OnApply();
    void OnDefaults();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    struct Column {
        QComboBox* range = nullptr;
        QLineEdit* velocity = nullptr;
        QWidget* velocityArrows = nullptr;
        QComboBox* pings = nullptr;
        QLineEdit* blanking = nullptr;
        QWidget* blankingArrows = nullptr;
        QLineEdit* pulses = nullptr;
        QWidget* pulsesArrows = nullptr;
    };
    void UpdateControls();
    void UpdateEnableState();
    void OnRangeChange(bool master);
    void SendSettings();
    void StepVelocity(QLineEdit* edit, int direction);
    void StepBlanking(QLineEdit* edit, int direction);
    void StepPulses(QLineEdit* edit, int direction, long high);
    // Text of a stored value and back.
    QString VelocityText(long value) const;
    QString BlankingText(long value) const;
    long TextToTenths(const QString& text) const;
    // The channel's range (panel key), -1 when absent.
    long Range(bool master) const;
    // The pings choice of a channel's list; 0 when none.
    long PingsChoice(bool master) const;

    CAirmarCommanderApp& m_app;
    std::map<int, long> m_table;
    long m_units = 9001;
    Column m_master;
    Column m_slave;
    QLabel* m_velocityLabel = nullptr;
    QLabel* m_blankingLabel = nullptr;
};

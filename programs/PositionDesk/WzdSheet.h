#pragma once
// The batch conversion wizard: a text file, a shapefile or two columns of a database table
// converted from one system to another on a worker thread, with progress and cancel.
//
// Pages carry their numbers as ids (1-10; page 8 is never shown) and their controls carry their
// numbers as object names. The wizard's own Cancel during a run stops the run and closes the
// wizard once the worker has ended; the sheet never goes before its worker.
#include "PositionDesk/WzdSettings.h"
#include <QWizard>
#include <QWizardPage>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class CPositionDeskApp;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class CWzdPage10;

class CWzdSheet : public QWizard {
public:
    CWzdSheet(CPositionDeskApp& app, const QString& caption, QWidget* parent = nullptr);
    ~CWzdSheet() override;

    SWzdSettings settings;
    CPositionDeskApp& App() { return m_app; }
    CWzdPage10* ConversionPage() const { return m_page10; }

    // Pickers (grid gives grid and datum; datum gives a datum; false for Cancel), file dialogs
    // (filter in the form "text (*.x);;...", empty for Cancel) and message boxes; tests replace them.
    std::function<bool(std::int32_t& grid, std::int32_t& datum)> selectGrid;
    std::function<bool(std::int32_t& datum)> selectDatum;
    std::function<QString(bool save, const QString& filter, const QString& suffix)> chooseFile;
    std::function<void(const QString&)> showMessage;

    void Message(const QString& text);
    // The connection test of the database pages; true when it connected.
    bool TestConnection(const QString& connection);

    void accept() override;
    void reject() override;

private:
    CPositionDeskApp& m_app;
    CWzdPage10* m_page10 = nullptr;
};

// The conversion page: Finish starts the run, "Cancel Operation" stops it.
class CWzdPage10 : public QWizardPage {
public:
    enum Code { UM_CONVERT_PROGRESS = 1044, UM_CONVERT_COMPLETED = 1045, UM_CONVERT_STATUS = 1046,
                UM_CONVERT_STOPPED = 1047, UM_CONVERT_MESSAGE = 1048 };

    explicit CWzdPage10(CWzdSheet* sheet);
    ~CWzdPage10() override;

    void initializePage() override;
    bool isComplete() const override;
    int nextId() const override { return -1; }

    // Finish pressed on this page: starts a run (false when none could start).
    bool StartRun();
    void OnCancelOperation();
    void UpdateButtons();
    // Waits for the worker to end (the sheet's destructor).
    void JoinWorker();

    bool IsRunning() const;
    bool IsDone() const { return m_done != 0; }
    QString StatusText() const;
    int Progress() const;

    // Close the wizard when the run has ended.
    bool closeWhenStopped = false;

protected:
    bool event(QEvent* e) override;

private:
    void Post(int code, const QString& text);

    CWzdSheet* m_sheet;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_done = 0;
    mutable std::mutex m_lock;
    int m_continue = 0;
    std::thread m_worker;
};

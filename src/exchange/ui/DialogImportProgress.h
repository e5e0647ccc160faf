#pragma once
// The modeless "Import Progress" window: one row per long-running job (keyed by its name, the
// newest on top) with its current action and progress, closing itself one second after every
// listed job has reported completion. Workers reach it through the main window: a posted
// UM_IMPORT_PROGRESS message carries a heap ImportProgressRecord that the window frees.
#include <QDialog>
#include <QString>
#include <cstdint>

class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// One progress report of a job.
struct SImportProgressRecord {
    QString job;     // the row's key, e.g. the file being processed
    QString action;  // empty keeps the action shown
    uint16_t state = 0;  // kCompleted, or running
    uint16_t percent = 0;
    static constexpr uint16_t kCompleted = 1;
};

class CDialogImportProgress : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;
    static constexpr int kCloseAfterMs = 1000;

    explicit CDialogImportProgress(QWidget* parent = nullptr);
    ~CDialogImportProgress() override;

    // Adds or updates the job's row.
    void OnProgress(const SImportProgressRecord& record);
    // The posted form: UM_IMPORT_PROGRESS with a heap record (freed here); other codes and a null
    // record are ignored. Returns 0.
    long OnProgressMessage(std::uintptr_t code, std::intptr_t record);
    // The 100 ms tick: counts the time every job has been complete and closes the window at one
    // second (emitting allCompleted first); a running job resets the count.
    void OnTimer();

    QTreeWidget* Jobs() const { return m_jobs; }
    int CloseCounter() const { return m_closeCounter; }

    // The progress text of a row: "Working - n%" below 100, "Completed - 100%" from there.
    static QString ProgressText(int percent);

signals:
    // Every job finished and the window is closing: the map and the project explorer are refreshed.
    void allCompleted();

protected:
    bool event(QEvent* event) override;

private:
    QTreeWidgetItem* FindRow(const QString& job) const;

    QTreeWidget* m_jobs = nullptr;
    QTimer* m_timer = nullptr;
    int m_closeCounter = 0;
};

#pragma once
// Background side-scan imports. The import wizard writes one job file per source file into the
// Temp data folder (INI text, section "SideScan"); the worker thread CThreadSideScan looks for job
// files every 250 ms and, for each, imports the source into a side-scan file, saves it as ".bvs"
// in the job's folder, builds the mosaic matrix (".mtx") beside it and asks the main window to add
// the matrix as a side-scan map layer.
//
// Everything the worker tells the main window is posted (WM_USER 1048 import progress records,
// the rows of the import progress window (foundation/ImportProgressRecord.h), WM_USER 1064
// add-layer requests): the worker never waits on the user-interface thread. Stopping it is
// cooperative: Cancel makes a running job give up at its next step and remove what it half wrote.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/ProcessThread.h"
#include "foundation/SurveySettings.h"

class CCfg;
class CShapePolygon;

// One job, as the job file holds it.
struct SSideScanJob {
    QString fileName;           // source file
    QString folder;             // output folder (the project's side-scan folder)
    int format = 0;             // import format code (2, 9, 16, 17, 18)
    double velocity = 1500.0;
    int filterType = 0;
    int filterKernel = 3;
    int sampleLimit = 0;
    int unitsH = 9001;
    int unitsV = 9001;
    double gainTVG = 0.0;
    double gainATT = 0.0;
    double matrixCellSize = 0.0;
    QString clipping;           // boundary names separated by ";", or the "<None selected, optional>" text
    int projection = 0;         // grid id of the source positions, 0 = WGS 84 geographic
};

// Writes a job file named "SSI" + a unique suffix into the folder (made when missing); the file
// appears complete under its name or not at all. The path, or empty when it could not be written.
// The job belongs to this program: it holds the file's kernel lock (flock) until its own worker
// takes the job, so that the worker of another program sharing the folder leaves it alone, and
// drops it only once this program has ended.
QString WriteSideScanJobFile(const SSideScanJob& job, const QString& folder);
// Reads the section "SideScan" of a job file, each key by itself and without regard to case.
// False when the file cannot be read (a link is not followed) or lacks FileName, Folder or Format.
bool ReadSideScanJobFile(const QString& path, SSideScanJob& job);

class CThreadSideScan : public CProcessThread {
public:
    // Posts one message to the main window; false when it could not be posted (the sender then
    // frees the payload).
    using Poster = std::function<bool(unsigned code, std::intptr_t payload)>;
    // Builds the clipping polygon of the job's boundary names; false when it cannot.
    using ClippingBuilder = std::function<bool(const QString& names, CShapePolygon& polygon)>;

    // Drops every job file in the folder whose writer has ended (such jobs are never run; each is
    // named in the log); jobs of a program that runs are left to it. An empty folder is the Temp
    // data folder.
    explicit CThreadSideScan(const QString& jobFolder = QString());
    ~CThreadSideScan() override;

    // One polling pass: runs every job this program wrote into the folder, oldest first, and
    // drops (told) those whose writer has ended; jobs of another running program are left to it.
    void RunPendingJobs();
    // Runs one job; true when the matrix was written and the layer requested.
    bool RunJob(const SSideScanJob& job);
    // Sends a status record for the source.
    void ReportStatus(const QString& sourcePath, const QString& message, bool finished, int percent);

    // Set before Start; read on the worker.
    Poster post;
    ClippingBuilder buildClipping;
    CCfg* cfg = nullptr;
    // A job's output folder must pass this test (when set); a job naming another folder is dropped.
    std::function<bool(const QString& folder)> acceptFolder;
    // The side-scan settings (beam widths, towfish offsets) for a job, read when the job starts;
    // without it, or when it fails, those given to SetSideScanSettings (the defaults unless set).
    std::function<bool(CSideScanSettings& settings)> readSettings;
    void SetSideScanSettings(const CSideScanSettings& settings);
    // Makes a running job stop at its next step; no new job starts until it is cleared.
    void Cancel(bool cancel = true) { m_cancel.store(cancel); }
    bool Cancelled() const { return m_cancel.load(); }
    const QString& JobFolder() const { return m_jobFolder; }
    // Cuts the worker off from the program: after it the worker calls none of post, readSettings
    // and buildClipping and no longer uses cfg (what it would post is freed). A call in progress
    // ends first. For a worker that may outlive the objects those reach.
    void CloseHost();
    // The source file of the job running now; empty between jobs. Any thread.
    QString CurrentJob() const;

protected:
    void OnInterval(int argument) override;

private:
    void Post(unsigned code, std::intptr_t payload, void (*release)(std::intptr_t));
    // Runs work while the host is open, holding it open until the work returns; false when closed.
    template <typename Work>
    bool WithHost(Work&& work);
    void SetCurrentJob(const QString& source);

    QString m_jobFolder;
    QString m_outputFolder;
    std::atomic<bool> m_cancel{false};
    std::mutex m_settingsLock;
    CSideScanSettings m_settings;
    std::mutex m_hostLock;
    bool m_hostOpen = true;
    mutable std::mutex m_jobLock;
    QString m_currentJob;
};

// Ends the worker when the program ends: cancels it and waits for its end once, at most boundMs.
// Null when it ended (and is freed). A worker still in a job after that is cut off from the
// program (CloseHost), said in the log with the bound and the job's source, and left to end on its
// own: it is never freed under its job. Returns that worker.
CThreadSideScan* EndSideScanWorker(std::unique_ptr<CThreadSideScan> worker, long boundMs);

#pragma once
// The chart downloader's worker: downloads the queued catalogue cells as ZIP archives into the
// project's map folder and unpacks them into its ENC_ROOT folder. Lines go to the progress
// window ("Working...") and to the "Downloads" log; the end of a run closes the progress window's
// wait.
//
// Command 1 queues a cell record (not owned: the catalogue keeps it), command 2 runs the whole
// download with a heap copy of the map folder (a QString* that the handler deletes). A chart that
// fails (no answer, an HTTP status other than 2xx, a file that cannot be written, an archive that
// is broken or holds a name that leaves ENC_ROOT) is left out; the others are still unpacked.
// A record's ZIP path is set only for a chart whose archive was stored and unpacked; its cell
// files then name the base cells the archive's exchange set catalogue (CATALOG.031) lists and
// that are present inside ENC_ROOT, or ENC_ROOT/<name>/<name>.000 when there is none of them.
#include <QString>
#include <atomic>
#include <vector>

#include "foundation/ProcessThread.h"
#include "foundation/WebInstaller.h"

struct CEncCatalogCell;

class CThreadDownloadEncs : public CProcessThread {
public:
    CThreadDownloadEncs();
    ~CThreadDownloadEncs() override;

    int Start(DWORD waitMs) override;
    // Also ends a transfer under way.
    int Stop(DWORD waitMs) override;

    // A run as the controlling thread sees it: BeginRun before the run's commands are posted;
    // CancelRun ends the transfer under way and leaves the charts not yet tried (those that
    // arrived are still unpacked); IsRunFinished once the run has let go of the cell records.
    void BeginRun()
    {
        m_cancel = false;
        m_runFinished = false;
    }
    void CancelRun() { m_cancel = true; }
    bool IsRunFinished() const { return m_runFinished; }

    // The proxy for the following downloads (set before a run).
    void SetProxy(const CProxySettings& proxy) { m_proxy = proxy; }

    // Command 1: queues the record; -1 for null, else 0.
    int AddChart(CEncCatalogCell* cell);
    // Command 2: the whole run into the folder (deleted here). Always 0.
    int DownloadCharts(QString* folder);
    // Downloads one archive to <folder>/<name>.zip; true when it was stored.
    bool DownloadChart(CEncCatalogCell* cell);
    // Unpacks the chart's stored archive into <folder>/ENC_ROOT. Nothing is written from an archive
    // that names a path outside it. False when the archive cannot be read or a file falls short;
    // a file that cannot be made (its folder leaves ENC_ROOT or cannot be created, the file cannot
    // be created) is told, counted in 'notWritten', and the chart's other files are unpacked.
    bool UnzipChart(CEncCatalogCell* cell, long* notWritten = nullptr);
    // Sets the chart's cell files from the catalogues unpacked for it ('catalogues': their entry
    // names below 'folder'); listed cells that are missing or leave ENC_ROOT are logged.
    void ListChartCells(CEncCatalogCell* cell, const QString& folder, const QStringList& catalogues);

    // A cell name that can stand as a file and folder name: letters, digits, '_' and '-'.
    static bool IsSafeCellName(const QString& name);

protected:
    void OnCommand1(LPARAM argument) override;
    void OnCommand2(LPARAM argument) override;
    void OnCommandDiscarded(int n, LPARAM argument) override;

private:
    // One line to the progress window (with the downloader's prefix) and to the log.
    void Post(int level, const QString& text);

    std::vector<CEncCatalogCell*> m_queue;
    QString m_folder;
    CProxySettings m_proxy;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_runFinished{true};
};

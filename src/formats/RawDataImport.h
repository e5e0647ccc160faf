#pragma once
// The raw data import: every selected file of a foreign format (or a raw data file of another
// project) becomes a new raw data file of the project. For each file the reader registered for
// the format code fills a new file, the records are completed (grid coordinates, vertical
// units) and the file is saved; a file whose reader or completion fails, or whose import is
// cancelled, leaves nothing on disk. The run reports progress and can be cancelled, and may run
// on a worker thread: it creates its files outside the project's collection, which takes them
// afterwards on its own thread (AdoptInto).
//
// Readers plug in through RegisterReader with their format code; CSV/ASCII (0), NMEA 0183 logs
// (1) and raw data files of this system (8) are built in.
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "formats/ImportProgress.h"
#include "formats/ImportSettings.h"
#include "geodesy/CoordSys.h"

class CCfg;
class CRawDataFile;
class CRawDataFiles;
class QSettings;

class CRawDataImport {
public:
    // A reader fills the new file from the path, completes and saves it; 0 on success.
    using Reader = std::function<int(CRawDataImport& run, const QString& path, CRawDataFile* file)>;

    struct Outcome {
        int imported = 0;
        int failed = 0;
        bool cancelled = false;
        bool started = false;                // false: the run could not start (nothing selected, no project)
        QStringList failedPaths;
        // Why each failed file failed, in the order of failedPaths ("" where no reader said why).
        QStringList failedReasons;
        // Files imported with what the surveyor must know of them (a file that ends inside a
        // record, records passed over), and what, in the same order.
        QStringList notedPaths;
        QStringList notes;
        std::vector<std::unique_ptr<CRawDataFile>> files;   // the new files, saved, in order
        // Every file imported, nothing noted, not cancelled.
        bool Clean() const;
        // The closing message: success only when the run is clean; else the counts, each note
        // and each failure with the file's name.
        QString Message() const;
    };

    CRawDataImport();
    ~CRawDataImport();

    // ---- settings ("Preferences/ImportRawData")
    void LoadSettings(QSettings& store);
    void SaveSettings(QSettings& store) const;

    std::int32_t formatCode = -1;           // -1: none chosen yet
    QString folder;
    QStringList selectedFiles;
    CImportSettings settings;
    std::uint32_t sentenceMask = 0xFFFFFFFFu;
    int dateDay = 0;
    int dateMonth = 0;
    int dateYear = 0;
    CCoordSys coordSys;                      // of the coordinates in the files (WGS84 geographic)
    // The grid extent of the imported positions; the bounds keep their start values when no
    // file had more than two positions with grid coordinates.
    double minEasting = 0.0;
    double minNorthing = 0.0;
    double maxEasting = 0.0;
    double maxNorthing = 0.0;
    bool HasExtent() const;

    // The geodesy service: map system, WGS84 to grid, vertical unit and unit table.
    CCfg* cfg = nullptr;

    // Progress: the text of the file being imported, and the fraction done of the whole run
    // (false from onProgress cancels). Both are called on the thread of the run: a window
    // passes them on with queued calls. Start needs the object to live until its future is done.
    std::function<void(const QString& text)> onText;
    std::function<bool(double fraction)> onProgress;
    // Cancels the run from any thread; the file being imported is removed.
    void Cancel() { m_cancel.store(true); }

    // ---- runs

    // Imports the selected files into new files of the collection, on the calling thread.
    Outcome ImportFiles(CRawDataFiles* files, const QString& projectFolder);
    // The same on a worker thread; the collection is only read here (its names). Hand the
    // outcome to AdoptInto on the collection's thread.
    std::future<Outcome> Start(const CRawDataFiles* files, const QString& projectFolder);
    // The run itself: 'taken' holds the names of the files the project already has.
    Outcome Run(const QString& projectFolder, const QStringList& taken);
    // Moves the new files of an outcome into the collection.
    static void AdoptInto(CRawDataFiles* files, Outcome& outcome);

    // ---- steps the readers use

    // Completes the records: grid coordinates of positions with geographic coordinates, and
    // heights, depths, heave and tide from one unit to the other. -1 without a file, without
    // the geodesy service, or when units differ and there is no unit table.
    int ConvertRecords(CRawDataFile* file, std::int32_t fromUnit, std::int32_t toUnit);
    // The vertical unit of the map coordinate system, read from the geodesy service when a run
    // starts (9001 without it).
    std::int32_t MapVerticalUnit() const;
    int ImportAscii(const QString& path, CRawDataFile* file);
    int ImportNmea(const QString& path, CRawDataFile* file);
    int ImportRawDataFile(const QString& path, CRawDataFile* file);
    int ImportXtf(const QString& path, CRawDataFile* file);
    int ImportSegy(const QString& path, CRawDataFile* file);
    int ImportSes(const QString& path, CRawDataFile* file);
    int GridPositionsToGeographic(CRawDataFile* file);
    // Saves the file a reader filled; a file without records is left unsaved for the run to
    // refuse (0); else the file's Save, whose error the run tells.
    int SaveImported(CRawDataFile* file);
    // Progress of the file being read.
    CImportProgress& Progress() { return *m_progress; }
    // A reader that fails tells the user why here (the log tag in front is dropped); the run
    // shows it with the file's name.
    void SetFailureReason(const QString& text);
    // A reader that imports a file in part (it ends inside a record) or passes records over
    // tells the user here (the log tag in front is dropped); the run shows it with the file's
    // name when the file is imported.
    void SetImportNote(const QString& text);

    // ---- the dispatch table
    static void RegisterReader(std::int32_t code, Reader reader);
    static bool HasReader(std::int32_t code);

private:
    std::atomic<bool> m_cancel{false};
    std::unique_ptr<CImportProgress> m_progress;
    std::int32_t m_mapVerticalUnit = 9001;
    QString m_failureReason;   // of the file being imported
    QString m_importNote;      // of the file being imported
};

#pragma once
// The side-scan import wizard: six pages (format, files, options, gain, projection, finish) that
// collect what a background side-scan import needs and, on Finish, write one job file per chosen
// source into the Temp data folder for the side-scan worker. Its settings are kept in the profile
// section "Preferences/ImportSideScanData": loaded when the format page opens and each time the
// file page is shown, saved on Next from the format and file pages and on Finish.
#include <QStringList>
#include <QWizard>
#include <functional>
#include <vector>

#include "geodesy/CoordSys.h"

class CAreas;
class CCfg;
class CConfiguration;

class CPropSheetSideScan : public QWizard {
public:
    enum { PAGE_FORMAT = 0, PAGE_FILES, PAGE_OPTIONS, PAGE_GAIN, PAGE_PROJECTION, PAGE_FINISH };
    static constexpr const char* kNoClipping = "<None selected, optional>";

    // One side-scan source format: import code, file extension, list text and description.
    struct SFormatEntry {
        int code;
        const char* extension;
        const char* text;
        const char* description;
    };
    static const std::vector<SFormatEntry>& Formats();

    // cfg: the geodesy configuration (units, the projection picker; without it the file list stays
    // empty); configuration: the velocity unit; areas: the boundaries the clipping picker offers.
    CPropSheetSideScan(QWidget* parent, CCfg* cfg, CConfiguration* configuration, CAreas* areas);
    ~CPropSheetSideScan() override;

    void LoadSettings();
    void SaveSettings();
    // One job for a source; 0, or -1 when the job file could not be written (or no project is open).
    int WriteJobFile(const QString& sourcePath, int formatCode);
    // The jobs of every selected source: -1 when none is selected (or a job file could not be
    // written), else 0.
    int WriteJobs();

    CCfg* cfg;
    CConfiguration* configuration;
    CAreas* areas;
    // Run on a button of the options page: the side-scan hardware settings (the Preferences sheet
    // on its side-scan page). Run after jobs were written: the project is marked modified.
    std::function<void(QWidget* parent)> hardwareSettings;
    std::function<void()> jobsWritten;
    // Where the job files go (the Temp data folder unless set) and the output folder the jobs
    // name (the project's side-scan folder unless set).
    QString jobFolder;
    QString outputFolder;

    QString folder;
    QString clipping = QString::fromLatin1(kNoClipping);
    QStringList selectedFiles;
    int Format = 9;
    int SampleLimit = 0;
    int FilterType = 6;
    int FilterKernel = 3;
    double MatrixCellSize = 0.0;
    double GainTVG = 0.0;
    double GainATT = 0.0;
    double SoundVelocity = 1500.0;
    CCoordSys coordSys;
    // Paths of the job files written by the last WriteJobs.
    QStringList writtenJobs;
};

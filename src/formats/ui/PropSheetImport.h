#pragma once
// The raw data import wizard: five pages (format, files, ASCII settings, advanced settings,
// finish) that fill a CRawDataImport and run it on Finish. Pages 3 and 4 are skipped by the page
// flags of the chosen format. Draft, folder, format, sentence mask and sounding date are kept in
// the profile between runs ("Preferences/ImportRawData"); the rest starts from defaults.
#include <QWizard>
#include <functional>

#include "formats/ImportFormat.h"
#include "formats/RawDataImport.h"

class CCfg;
class CRawDataFiles;

class CPropSheetImport : public QWizard {
public:
    enum { PAGE_FORMAT = 0, PAGE_FILES, PAGE_ASCII, PAGE_ADVANCED, PAGE_FINISH };

    // files and projectFolder: where the new raw data files go (null: Finish cannot run).
    CPropSheetImport(QWidget* parent, CCfg* cfg, CRawDataFiles* files, const QString& projectFolder);
    ~CPropSheetImport() override;

    void LoadSettings();
    void SaveSettings();
    std::int32_t GetFormatFlags() const { return GetImportFormatFlags(run.formatCode); }
    // Runs the import of the selected files under a progress window with Cancel; -1 when it
    // cannot start (no project, nothing selected), else 0.
    int ImportFiles();

    CRawDataImport run;
    CCfg* cfg;
    // What the program does after a run: the status text of the file being imported, then the
    // chart fitted to the extent of the imported positions and the project redrawn.
    std::function<void(const QString& text)> statusText;
    std::function<void(const CRawDataImport& run)> afterImport;

private:
    CRawDataFiles* m_files;
    QString m_projectFolder;
};

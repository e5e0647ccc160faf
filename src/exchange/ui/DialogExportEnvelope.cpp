/*
 * Writes the echo envelope samples of the selected raw data files to CSV, one output per raw file,
 * limited to a span of pings and samples. Scan measures the selected files and leaves its totals
 * in two members, which Initialize, the two "Select all" buttons and Export use. Initialize needs
 * the selection to be set first, since it scans before laying the stored settings over the result.
 * accept runs Export, which turns the field texts into ranges, stores them and passes the files
 * one by one to a CEnvelopeExport.
 */
#include "exchange/ui/DialogExportEnvelope.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/BinRecord.h"
#include "acquisition/RawDataFile.h"
#include "exchange/EnvelopeExport.h"
#include "exchange/ui/ExportDialogParts.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "platform/Profile.h"
#include "processing/SoundingExport.h"
#include "processing/ui/DialogExportAsciiFields.h"
#include "processing/ui/DialogSelect.h"

namespace {

// Shown while no file is chosen. It shares the field with real names, so Export asks
// NothingSelected about the text.
const char kEnvelopeNone[] = "<None selected, click 'Select...' to add raw data>";
const char kEnvelopeCaption[] = "Export echo return envelope samples";
const char kEnvelopeSection[] = "Preferences\\ExportEnvelope";
// The sounder plug-in whose samples are written as one hexadecimal digit each.
const char kEnvelopeHexPlugin[] = "UnabaraDualfreq.so";

} // namespace

// Builds the window and its handlers but leaves the range fields empty; Initialize fills them. The
// file list and configuration stay the caller's, are used until the window closes, and may each be
// null.
CDialogExportEnvelope::CDialogExportEnvelope(CRawDataFiles* files, CCfg* cfg, bool showComments, QWidget* parent)
    : QDialog(parent), m_files(files), m_cfg(cfg), m_showComments(showComments)
{
    setObjectName(QStringLiteral("CDialogExportEnvelope"));
    setWindowTitle(QLatin1String(kEnvelopeCaption));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // AddRow returns the text field and hands out its button through these pointers, which are
    // connected further down.
    QPushButton* browse = nullptr;
    QPushButton* select = nullptr;
    QPushButton* fields = nullptr;
    m_folder = exportparts::AddRow(grid, 0, QStringLiteral("Output folder:"), "folder", browse, "browse",
                                   QStringLiteral("&Browse..."));
    m_folder->setText(QStringLiteral("<Click 'Browse...' to select the output folder>"));
    m_selection = exportparts::AddRow(grid, 1, QStringLiteral("Selected files:"), "selection", select, "select",
                                      QStringLiteral("&Select..."));
    m_selection->setText(QLatin1String(kEnvelopeNone));
    m_fields = exportparts::AddRow(grid, 2, QStringLiteral("Fields:"), "fields", fields, "selectFields",
                                   QStringLiteral("Select..."));
    // Default columns, kept by Initialize when the profile has no Fields entry.
    m_fields->setText(QStringLiteral("Ping#,Channel,Time,Z-Value"));
    // The field has no parent yet. The dialog adopts it when the grid joins the main layout.
    const auto edit = [](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        return e;
    };
    m_pingMin = edit("pingMin");
    m_pingMax = edit("pingMax");
    m_sampleMin = edit("sampleMin");
    m_sampleMax = edit("sampleMax");
    auto* allPings = new QPushButton(QStringLiteral("Select all pings"));
    allPings->setObjectName(QStringLiteral("allPings"));
    auto* allSamples = new QPushButton(QStringLiteral("Select all samples"));
    allSamples->setObjectName(QStringLiteral("allSamples"));
    grid->addWidget(new QLabel(QStringLiteral("Pings from / to:")), 3, 0);
    auto* pings = new QHBoxLayout;
    pings->addWidget(m_pingMin);
    pings->addWidget(m_pingMax);
    grid->addLayout(pings, 3, 1);
    grid->addWidget(allPings, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("Samples from / to:")), 4, 0);
    auto* samples = new QHBoxLayout;
    samples->addWidget(m_sampleMin);
    samples->addWidget(m_sampleMax);
    grid->addLayout(samples, 4, 1);
    grid->addWidget(allSamples, 4, 2);
    layout->addLayout(grid);
    m_replace = new QCheckBox(QStringLiteral("Overwrite existing files without warning"));
    m_replace->setObjectName(QStringLiteral("replace"));
    layout->addWidget(m_replace);
    layout->addWidget(exportparts::AddOkCancel(this));

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Output folder"), m_folder->text());
        // An empty string means the picker was cancelled, so the present folder stays.
        if (!chosen.isEmpty())
            m_folder->setText(chosen);
    });
    connect(select, &QPushButton::clicked, this, [this] {
        CDialogSelectFiles picker(m_files, m_showComments, this);
        picker.nameList = m_selection->text();
        if (picker.exec() == QDialog::Accepted)
            SetSelection(picker.nameList);
    });
    connect(fields, &QPushButton::clicked, this, [this] {
        CDialogExportAsciiFields chooser(ExportFields::Envelope, this);
        // The chooser starts from the present list and is read back on acceptance alone, so
        // cancelling changes nothing.
        chooser.fieldList = m_fields->text();
        if (chooser.exec() == QDialog::Accepted)
            m_fields->setText(chooser.fieldList);
    });
    // Scans again because the selection may have changed since the last scan. Both totals are
    // renewed, but the sample fields keep what was typed.
    connect(allPings, &QPushButton::clicked, this, [this] {
        if (Scan()) {
            m_pingMin->setText(QStringLiteral("1"));
            m_pingMax->setText(QString::number(m_pingTotal));
        }
    });
    connect(allSamples, &QPushButton::clicked, this, [this] {
        if (Scan()) {
            m_sampleMin->setText(QStringLiteral("1"));
            m_sampleMax->setText(QString::number(m_largest));
        }
    });
}

// Changes the text alone. The range fields and the totals stay as they were until the next Scan.
void CDialogExportEnvelope::SetSelection(const QString& selection)
{
    m_selection->setText(selection.isEmpty() ? QLatin1String(kEnvelopeNone) : selection);
}

void CDialogExportEnvelope::SetOutputFolder(const QString& folder)
{
    m_folder->setText(folder);
}

// Fills the ranges in two passes: first the full span found by Scan, then the values stored in the
// profile on top. Called before SetSelection, it would scan the placeholder text instead of file
// names.
void CDialogExportEnvelope::Initialize()
{
    if (Scan()) {
        m_pingMin->setText(QStringLiteral("1"));
        m_pingMax->setText(QString::number(m_pingTotal));
        m_sampleMin->setText(QStringLiteral("1"));
        m_sampleMax->setText(QString::number(m_largest));
    }
    const QString section = QLatin1String(kEnvelopeSection);
    // The text already in the field is the fallback. If the scan found 1200 pings, PingMax shows
    // 1200 with nothing stored, but 500 when the profile holds 500. A folder given through
    // SetOutputFolder is likewise replaced by a stored one.
    const auto stored = [&section](QLineEdit* e, const char* key) {
        e->setText(bvplatform::CProfile::GetString(section, QLatin1String(key), e->text()));
    };
    stored(m_sampleMin, "SampleMin");
    stored(m_sampleMax, "SampleMax");
    stored(m_pingMin, "PingMin");
    stored(m_pingMax, "PingMax");
    stored(m_folder, "Folder");
    stored(m_fields, "Fields");
    m_replace->setChecked(bvplatform::CProfile::GetInt(section, QStringLiteral("Replace"), m_replace->isChecked() ? 1 : 0)
                          != 0);
}

// Returns false when there is no file list, leaving the totals untouched. A selection that matches
// no file still counts as a scan: it returns true with both totals at 0.
bool CDialogExportEnvelope::Scan()
{
    if (!m_files)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    exportparts::Log(LOG_INFO, QStringLiteral("[Export-Envelope] Scanning selected files..."));
    // The totals are passed on from file to file in the loop, so they have to start from 0 or an
    // earlier selection would still count.
    m_pingTotal = 0;
    m_largest = 0;
    for (CRawDataFile* file : exportparts::Matching(m_files, m_selection->text()))
        CEnvelopeExport::Scan(BinPathOfRawFile(file->path), m_pingTotal, m_largest);
    exportparts::Log(LOG_INFO, FormatText("[Export-Envelope] Scanning completed, the maximum number of pings is: [%ld]. "
                                          "The maximum number of samples is: [%ld].",
                                          static_cast<long>(m_pingTotal), static_cast<long>(m_largest)));
    QApplication::restoreOverrideCursor();
    return true;
}

// Returns 0 when every chosen file was written, otherwise -1. The checks and the overwrite
// question come first, and until they are passed neither a file nor the profile is written.
int CDialogExportEnvelope::Export()
{
    const QString caption = QLatin1String(kEnvelopeCaption);
    if (!m_files)
        return -1;
    const QString folder = m_folder->text();
    if (!QFileInfo(folder).isDir()) {
        exportparts::Ask(this, caption, QStringLiteral("The folder name supplied is invalid, or the folder does not exist."),
                         false);
        return -1;
    }
    const QString selection = m_selection->text();
    const std::vector<CRawDataFile*> chosen = exportparts::Matching(m_files, selection);
    if (exportparts::NothingSelected(selection) || chosen.empty()) {
        exportparts::Ask(this, caption,
                         QStringLiteral("In order to export echo return envelope data, you have to select at least one "
                                        "existing raw data file."),
                         false);
        return -1;
    }
    // Paths and names are copied out while the files are known to exist, because the loop needs
    // them for its messages even when a file has gone.
    QStringList paths, names;
    for (CRawDataFile* file : chosen) {
        paths << CEnvelopeExport::OutputPath(folder, *file);
        names << file->name;
    }
    // The question below can stay open while the project changes. From here on the files are
    // reached through these watches, and chosen is used for its size alone.
    const std::vector<CLifetimeWatch<CRawDataFile>> held = exportparts::Held(chosen);
    if (!exportparts::ConfirmOverwrite(this, caption, paths, m_replace->isChecked()))
        return -1;

    CEnvelopeExport exporter;
    // ApplyRanges gets these texts with the totals of the last Scan and fills the exporter's
    // limits. The texts then go back into the fields and the profile, so what is shown and stored
    // is what was applied.
    QString pMin = m_pingMin->text(), pMax = m_pingMax->text(), sMin = m_sampleMin->text(), sMax = m_sampleMax->text();
    CEnvelopeExport::ApplyRanges(pMin, pMax, sMin, sMax, m_pingTotal, m_largest, exporter.pingMin, exporter.pingMax,
                                 exporter.sampleMin, exporter.sampleMax);
    m_pingMin->setText(pMin);
    m_pingMax->setText(pMax);
    m_sampleMin->setText(sMin);
    m_sampleMax->setText(sMax);
    const QString section = QLatin1String(kEnvelopeSection);
    // Stored ahead of the export itself, so the settings are kept even if files fail.
    bvplatform::CProfile::WriteString(section, QStringLiteral("SampleMin"), sMin);
    bvplatform::CProfile::WriteString(section, QStringLiteral("SampleMax"), sMax);
    bvplatform::CProfile::WriteString(section, QStringLiteral("PingMin"), pMin);
    bvplatform::CProfile::WriteString(section, QStringLiteral("PingMax"), pMax);
    bvplatform::CProfile::WriteString(section, QStringLiteral("Folder"), folder);
    bvplatform::CProfile::WriteString(section, QStringLiteral("Fields"), m_fields->text());
    bvplatform::CProfile::WriteInt(section, QStringLiteral("Replace"), m_replace->isChecked() ? 1 : 0);

    exporter.fields = m_fields->text();
    exporter.cfg = m_cfg;
    // Without a configuration no plug-in can be looked up, and the samples are not written as
    // hexadecimal digits.
    exporter.hexSamples = m_cfg && m_cfg->IsPluginLoaded(QLatin1String(kEnvelopeHexPlugin));
    QStringList failed;
    // The index is shared by held, names and paths, so all three must keep the order of chosen.
    for (std::size_t k = 0; k < held.size(); ++k) {
        const QString& name = names[static_cast<int>(k)];
        // Null once the file has left the project. It then counts as failed, and the loop goes on
        // with the next one.
        const CRawDataFile* file = held[k].Get();
        if (!file) {
            failed << paths[static_cast<int>(k)];
            exportparts::Log(LOG_ERROR, exportparts::LeftTheProject("[Export-Envelope]", name));
            continue;
        }
        exportparts::Log(LOG_INFO, FormatText("[Export-Envelope] Exporting raw data file: [%s]...", qUtf8Printable(name)));
        const long lines = exporter.ExportFile(BinPathOfRawFile(file->path), paths[static_cast<int>(k)]);
        // A negative count means failure, with the reason in Error(). A count of 0 passes as
        // success.
        if (lines < 0) {
            failed << paths[static_cast<int>(k)];
            exportparts::Log(LOG_WARNING, FormatText("[Export-Envelope] Skipping file [%s] because %s.",
                                                     qUtf8Printable(name), qUtf8Printable(exporter.Error())));
            continue;
        }
        exportparts::Log(LOG_SUCCESS, FormatText("[Export-Envelope] Processed file [%s], %ld pings have been written to "
                                                 "the CSV file.",
                                                 qUtf8Printable(name), lines));
    }
    // One failure is enough for -1, though the other files have been written. With one of three
    // failing, two CSV files exist and the message gets one path and the total 3.
    if (!failed.isEmpty()) {
        exportparts::Ask(this, caption, exportparts::FailureText(failed, static_cast<int>(chosen.size())), false);
        return -1;
    }
    return 0;
}

// Closes the window after a complete export alone. After a refusal or a failed file it stays open
// with its fields, so the user can correct them and press OK again.
void CDialogExportEnvelope::accept()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = Export();
    // Qt stacks override cursors, so this undoes the one set above and has to run whatever Export
    // returned.
    QApplication::restoreOverrideCursor();
    if (result != 0)
        return;
    exportparts::Log(LOG_SUCCESS, QStringLiteral("[Export-Envelope] Export has been completed successfully."));
    exportparts::Ask(this, QLatin1String(kEnvelopeCaption),
                     QStringLiteral("Successfully exported one or more raw data file(s) as return envelope (CSV) data."),
                     false);
    if (exportparts::openFolder)
        exportparts::openFolder(m_folder->text());
    QDialog::accept();
}

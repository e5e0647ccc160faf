/*
 * Collects an output folder, raw data files, a sounding channel and a file name prefix, and writes
 * one SEG-Y file per raw data file through CFileSegExport. Changing the channel resets the prefix,
 * and OutputPath joins folder, prefix and raw data name. Export checks the input, asks about
 * overwriting and then writes file by file, carrying on after a failure. Reasons for partly
 * exported files gather in m_notes, which accept shows after a successful run. The dialog closes
 * only when no file failed.
 */
#include "exchange/ui/DialogExportSegY.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/RawDataFile.h"
#include "exchange/ui/ExportDialogParts.h"
#include "formats/FileSegyExport.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "processing/ui/DialogSelect.h"

namespace {

// Shown in place of an empty selection; Export asks NothingSelected about the text before it
// writes anything.
const char kSegYNone[] = "<None selected, click 'Select...' to add files>";
const char kSegYCaption[] = "Export Raw Data Files to SEG-Y";

} // namespace

CDialogExportSegY::CDialogExportSegY(CRawDataFiles* files, CCfg* cfg, bool showComments, QWidget* parent)
    : QDialog(parent), m_files(files), m_cfg(cfg), m_showComments(showComments)
{
    setObjectName(QStringLiteral("CDialogExportSegY"));
    setWindowTitle(QLatin1String(kSegYCaption));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    QPushButton* browse = nullptr;
    QPushButton* select = nullptr;
    m_folder = exportparts::AddRow(grid, 0, QStringLiteral("Output folder:"), "folder", browse, "browse",
                                   QStringLiteral("&Browse..."));
    m_folder->setText(GetProjectReportsFolder());
    m_selection = exportparts::AddRow(grid, 1, QStringLiteral("Selected files:"), "selection", select, "select",
                                      QStringLiteral("&Select..."));
    m_selection->setText(QLatin1String(kSegYNone));
    // The item data, not the row, is the channel number given to the writer: the third row is
    // channel 5. The prefix switch below tests the same numbers, so a new channel needs a case
    // there too, or it gets "HF_".
    m_channel = new QComboBox;
    m_channel->setObjectName(QStringLiteral("channel"));
    m_channel->addItem(QStringLiteral("Hi-Frequency Echogram"), 1);
    m_channel->addItem(QStringLiteral("Lo-Frequency Echogram"), 2);
    m_channel->addItem(QStringLiteral("Sub-Bottom Echogram"), 5);
    grid->addWidget(new QLabel(QStringLiteral("Sounding channel:")), 2, 0);
    grid->addWidget(m_channel, 2, 1);
    // The prefix starts as "HF_" to match the first channel, because the signal that sets it is
    // connected only after the items were added.
    m_prefix = new QLineEdit(QStringLiteral("HF_"));
    m_prefix->setObjectName(QStringLiteral("prefix"));
    grid->addWidget(new QLabel(QStringLiteral("File name prefix:")), 3, 0);
    grid->addWidget(m_prefix, 3, 1);
    layout->addLayout(grid);
    m_replace = new QCheckBox(QStringLiteral("Overwrite existing files without warning"));
    m_replace->setObjectName(QStringLiteral("replace"));
    layout->addWidget(m_replace);
    layout->addWidget(exportparts::AddOkCancel(this));

    // Runs on a change of channel only, so an edited prefix lasts until another channel is chosen
    // and is then replaced.
    connect(m_channel, &QComboBox::currentIndexChanged, this, [this](int) {
        switch (m_channel->currentData().toInt()) {
        case 2: m_prefix->setText(QStringLiteral("LF_")); break;
        case 5: m_prefix->setText(QStringLiteral("SB_")); break;
        default: m_prefix->setText(QStringLiteral("HF_")); break;
        }
    });
    // An empty result means the folder dialog was cancelled, and the box is left alone.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Output folder"), m_folder->text());
        if (!chosen.isEmpty())
            m_folder->setText(chosen);
    });
    // The picker starts from the names now in the box; on Cancel its list is dropped.
    connect(select, &QPushButton::clicked, this, [this] {
        CDialogSelectFiles picker(m_files, m_showComments, this);
        picker.nameList = m_selection->text();
        if (picker.exec() == QDialog::Accepted)
            SetSelection(picker.nameList);
    });
}

// The box is the one place where the selection is kept, so Export sees exactly the text shown.
void CDialogExportSegY::SetSelection(const QString& selection)
{
    m_selection->setText(selection.isEmpty() ? QLatin1String(kSegYNone) : selection);
}

void CDialogExportSegY::SetOutputFolder(const QString& folder)
{
    m_folder->setText(folder);
}

// For example, the prefix "HF_" and the raw data name "Line1" give "HF_Line1.seg" in the output
// folder. Export uses the same paths for the overwrite question and for writing, so the two can't
// differ.
QString CDialogExportSegY::OutputPath(const QString& rawDataName) const
{
    // The prefix is part of a file name: separators in it would lead out of the folder.
    QString prefix = m_prefix->text();
    // Both kinds of slash are replaced on every platform: "a/b\" becomes "a_b_".
    prefix.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return exportparts::WithSlash(m_folder->text()) + prefix + rawDataName + QStringLiteral(".seg");
}

// One failed file doesn't end the run; the rest are still tried, and a single message names the
// failures at the end.
int CDialogExportSegY::Export()
{
    const QString caption = QLatin1String(kSegYCaption);
    exportparts::Log(LOG_INFO, QStringLiteral("[SegY-Export] Starting export..."));
    if (!m_files)
        return -1;
    // With no current item the data is invalid and toInt gives 0, which is why 0 can't serve as a
    // channel number.
    const int channel = m_channel->currentData().toInt();
    if (m_channel->currentIndex() < 0 || channel == 0) {
        exportparts::Ask(this, caption, QStringLiteral("Please select a sounding channel which contains echogram data"),
                         false);
        return -1;
    }
    if (!QFileInfo(m_folder->text()).isDir()) {
        exportparts::Log(LOG_ERROR, QStringLiteral("[SegY-Export] Failed to export data. The selected output folder "
                                                   "doesn't exist or isn't accessible."));
        exportparts::Ask(this, caption, QStringLiteral("The folder name supplied is invalid, or the folder does not exist."),
                         false);
        return -1;
    }
    const QString selection = m_selection->text();
    const std::vector<CRawDataFile*> chosen = exportparts::Matching(m_files, selection);
    // Names that no longer match a file leave chosen empty even though the box isn't, so this is
    // tested beside the placeholder.
    if (exportparts::NothingSelected(selection) || chosen.empty()) {
        exportparts::Log(LOG_ERROR, QStringLiteral("[SegY-Export] Failed to export data. You have to select at least "
                                                   "one file to export."));
        exportparts::Ask(this, caption,
                         QStringLiteral("In order to export raw data, you have to select at least one existing raw data "
                                        "file."),
                         false);
        return -1;
    }
    // Paths and names are copied now because a file may be gone by the time it is written, and the
    // error message still needs its name. Both lists follow the order of chosen, and the loop
    // below pairs them with held by index.
    QStringList paths, names;
    for (CRawDataFile* file : chosen) {
        paths << OutputPath(file->name);
        names << file->name;
    }
    // The watches must be taken before the overwrite question. While it waits for an answer events
    // are still handled and a file can leave the project; its watch then gives null, where the
    // pointer in chosen would dangle.
    const std::vector<CLifetimeWatch<CRawDataFile>> held = exportparts::Held(chosen);
    if (!exportparts::ConfirmOverwrite(this, caption, paths, m_replace->isChecked())) {
        exportparts::Log(LOG_ERROR, QStringLiteral("[SegY-Export] Failed to export data. The selected file(s) already "
                                                   "exist(s) in the output folder."));
        return -1;
    }
    QStringList failed;
    // Cleared for each run, so that notes from an earlier attempt in the same dialog aren't shown
    // again.
    m_notes.clear();
    for (std::size_t k = 0; k < held.size(); ++k) {
        const QString& path = paths[static_cast<int>(k)];
        // Asked for anew in each round rather than once before the loop. A file that is gone
        // counts as failed and the others go on.
        CRawDataFile* file = held[k].Get();
        if (!file) {
            failed << path;
            exportparts::Log(LOG_ERROR, exportparts::LeftTheProject("[SegY-Export]", names[static_cast<int>(k)]));
            continue;
        }
        // A fresh writer per file keeps the error and warning texts apart.
        CFileSegExport writer;
        // Without a configuration the writer isn't called, and the file counts as failed.
        if (!m_cfg || writer.Export(path, file, m_cfg, channel) != 0) {
            failed << path;
            exportparts::Log(LOG_ERROR, QStringLiteral("[SegY-Export] Failed to export raw data file [%1]: %2")
                                            .arg(file->name, writer.Error()));
        } else if (!writer.Warning().isEmpty()) {
            // A warning means the file was written but not in full, so it becomes a note and
            // doesn't turn the result into -1.
            m_notes << QFileInfo(path).fileName() + QStringLiteral(": ") + writer.Warning();
        }
    }
    if (!failed.isEmpty()) {
        // Only the size of chosen is used here; its pointers may be stale by now.
        exportparts::Ask(this, caption, exportparts::FailureText(failed, static_cast<int>(chosen.size())), false);
        return -1;
    }
    return 0;
}

// Runs the export when OK is pressed. After a nonzero result the dialog stays open, so the user
// can change the input and try again.
void CDialogExportSegY::accept()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPushButton* ok = findChild<QPushButton*>(QStringLiteral("IDOK"));
    if (ok)
        ok->setEnabled(false);
    const int result = Export();
    // The cursor and the button are restored before the result is looked at, so both outcomes
    // leave them as they were.
    QApplication::restoreOverrideCursor();
    if (ok)
        ok->setEnabled(true);
    if (result != 0)
        return;
    // The notes go into the success message, since files exported in part don't stop the dialog
    // from closing.
    exportparts::TellExported(this, QLatin1String(kSegYCaption), QStringLiteral("[SegY-Export]"), QStringLiteral("Seg-Y file(s)"), m_notes);
    if (exportparts::openFolder)
        exportparts::openFolder(m_folder->text());
    QDialog::accept();
}

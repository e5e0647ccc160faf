/*
 * Collects an output folder, raw data files and a set of echogram channels, and writes one XTF
 * file per raw data file through CFileXtfExport. The tick boxes form a bit mask, which Channels
 * reads from the tree and which serves both as the stored setting and as the writer's channel
 * selection. Folder, channels and overwrite choice are loaded in the constructor and stored at the
 * start of Export; the file selection isn't stored. Export returns 0 only if no file failed, and
 * accept closes the dialog only then.
 */
#include "exchange/ui/DialogExportXtf.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "acquisition/RawDataFile.h"
#include "exchange/ui/ExportDialogParts.h"
#include "formats/FileXtfExport.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "platform/Profile.h"
#include "processing/ui/DialogSelect.h"

namespace {

const char kXtfNone[] = "<None selected, click 'Select...' to add files>";
const char kXtfCaption[] = "Export Raw Data Files to XTF";
// The constructor and Export must use the same section and the same keys in it, or the settings
// won't come back at the next opening.
const char kXtfSection[] = "Preferences\\ExportXTF";
// The position in this list is the bit number in the stored "Items" value and in the writer's
// channelSelection. Reordering the entries would change which channel a stored setting ticks and
// which one is exported.
const char* const kXtfItems[] = {"Echosounder envelope data (Hi Frequency)", "Echosounder envelope data (Lo Frequency)",
                                 "Echosounder envelope data (Sub Bottom)"};

} // namespace

CDialogExportXtf::CDialogExportXtf(CRawDataFiles* files, CCfg* cfg, bool showComments, QWidget* parent)
    : QDialog(parent), m_files(files), m_cfg(cfg), m_showComments(showComments)
{
    setObjectName(QStringLiteral("CDialogExportXtf"));
    setWindowTitle(QLatin1String(kXtfCaption));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    QPushButton* browse = nullptr;
    QPushButton* select = nullptr;
    // The folder text is filled in further down, together with the other stored settings.
    m_folder = exportparts::AddRow(grid, 0, QStringLiteral("Output folder:"), "folder", browse, "browse",
                                   QStringLiteral("&Browse..."));
    m_selection = exportparts::AddRow(grid, 1, QStringLiteral("Selected files:"), "selection", select, "select",
                                      QStringLiteral("&Select..."));
    m_selection->setText(QLatin1String(kXtfNone));
    layout->addLayout(grid);
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("channels"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    const QString section = QLatin1String(kXtfSection);
    // The default 4095 has its low twelve bits set, so all three boxes start ticked when nothing
    // is stored.
    const int items = bvplatform::CProfile::GetInt(section, QStringLiteral("Items"), 4095);
    // The bound must match the number of entries in kXtfItems.
    for (int k = 0; k < 3; ++k) {
        auto* item = new QTreeWidgetItem(m_tree, QStringList(QLatin1String(kXtfItems[k])));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Box k is ticked when bit k is set: a stored 5 (binary 101) ticks the first and third
        // boxes and leaves the second clear.
        item->setCheckState(0, (items & (1 << k)) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(m_tree);
    auto* row = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("Select All"));
    all->setObjectName(QStringLiteral("selectAll"));
    auto* none = new QPushButton(QStringLiteral("Select None"));
    none->setObjectName(QStringLiteral("selectNone"));
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    layout->addLayout(row);
    m_replace = new QCheckBox(QStringLiteral("Overwrite existing files without warning"));
    m_replace->setObjectName(QStringLiteral("replace"));
    layout->addWidget(m_replace);
    layout->addWidget(exportparts::AddOkCancel(this));
    // The project's reports folder is only the fallback for when no folder was stored by an
    // earlier export.
    m_folder->setText(bvplatform::CProfile::GetString(section, QStringLiteral("Folder"), GetProjectReportsFolder()));
    m_replace->setChecked(bvplatform::CProfile::GetInt(section, QStringLiteral("Overwrite"), 0) != 0);

    // The lambda is local to the constructor, so the two connections below capture it by copy; a
    // reference would dangle once the constructor returns.
    const auto tickAll = [this](Qt::CheckState state) {
        for (int k = 0; k < m_tree->topLevelItemCount(); ++k)
            m_tree->topLevelItem(k)->setCheckState(0, state);
    };
    connect(all, &QPushButton::clicked, this, [tickAll] { tickAll(Qt::Checked); });
    connect(none, &QPushButton::clicked, this, [tickAll] { tickAll(Qt::Unchecked); });
    // The dialog opens at the folder in the box, and cancelling it gives an empty string that is
    // ignored.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Output folder"), m_folder->text());
        if (!chosen.isEmpty())
            m_folder->setText(chosen);
    });
    // The current text goes to the picker as its starting list, and the new list replaces it only
    // when the picker is accepted.
    connect(select, &QPushButton::clicked, this, [this] {
        CDialogSelectFiles picker(m_files, m_showComments, this);
        picker.nameList = m_selection->text();
        if (picker.exec() == QDialog::Accepted)
            SetSelection(picker.nameList);
    });
}

// An empty selection is shown as the placeholder, which Export recognises through NothingSelected.
void CDialogExportXtf::SetSelection(const QString& selection)
{
    m_selection->setText(selection.isEmpty() ? QLatin1String(kXtfNone) : selection);
}

void CDialogExportXtf::SetOutputFolder(const QString& folder)
{
    m_folder->setText(folder);
}

// Builds the mask from the tree, the reverse of the loop in the constructor: the first and third
// boxes ticked give 1 | 4 = 5, and none ticked gives 0.
std::uint32_t CDialogExportXtf::Channels() const
{
    std::uint32_t mask = 0;
    for (int k = 0; k < m_tree->topLevelItemCount(); ++k)
        if (m_tree->topLevelItem(k)->checkState(0) == Qt::Checked)
            mask |= 1u << k;
    return mask;
}

// Stores the settings, checks the input, asks about overwriting and then writes file by file.
// Returns 0 if all of them were written and -1 otherwise, also when the user declines to
// overwrite.
int CDialogExportXtf::Export()
{
    const QString caption = QLatin1String(kXtfCaption);
    const QString section = QLatin1String(kXtfSection);
    // The settings are stored before the checks, so they are kept even if the export is refused or
    // fails. Cancelling the dialog doesn't come through here and stores nothing.
    bvplatform::CProfile::WriteString(section, QStringLiteral("Folder"), m_folder->text());
    bvplatform::CProfile::WriteInt(section, QStringLiteral("Items"), static_cast<int>(Channels()));
    bvplatform::CProfile::WriteInt(section, QStringLiteral("Overwrite"), m_replace->isChecked() ? 1 : 0);
    exportparts::Log(LOG_INFO, QStringLiteral("[XTF-Export] Starting export..."));
    if (!m_files)
        return -1;
    if (!QFileInfo(m_folder->text()).isDir()) {
        exportparts::Log(LOG_ERROR, QStringLiteral("[XTF-Export] Failed to export data. The selected output folder "
                                                   "doesn't exist or isn't accessible."));
        exportparts::Ask(this, caption, QStringLiteral("The folder name supplied is invalid, or the folder does not exist."),
                         false);
        return -1;
    }
    const QString selection = m_selection->text();
    // Turns the names in the box into the files of the project; names without a match drop out, so
    // the result can be empty although text is present.
    const std::vector<CRawDataFile*> chosen = exportparts::Matching(m_files, selection);
    if (exportparts::NothingSelected(selection) || chosen.empty()) {
        exportparts::Log(LOG_ERROR, QStringLiteral("[XTF-Export] Failed to export data. You have to select at least "
                                                   "one file to export."));
        exportparts::Ask(this, caption,
                         QStringLiteral("In order to export raw data, you have to select at least one existing raw data "
                                        "file."),
                         false);
        return -1;
    }
    // An empty mask is refused here, although it was already stored above; the next opening then
    // starts with no box ticked.
    const std::uint32_t mask = Channels();
    if (mask == 0) {
        exportparts::Log(LOG_ERROR, QStringLiteral("[XTF-Export] Failed to export data. You have to select at least "
                                                   "one channel to export."));
        exportparts::Ask(this, caption,
                         QStringLiteral("You have to select which echogram envelopes to export. At this moment nothing "
                                        "is selected."),
                         false);
        return -1;
    }
    // Built once and used for both the overwrite question and the writing. The names are kept
    // apart from the files so that a file that has gone can still be named in the log.
    QStringList paths, names;
    for (CRawDataFile* file : chosen) {
        paths << exportparts::WithSlash(m_folder->text()) + file->name + QStringLiteral(".xtf");
        names << file->name;
    }
    // Taken before the question, which keeps handling events while it is open. From here on the
    // files are reached through the watches, not through the pointers in chosen.
    const std::vector<CLifetimeWatch<CRawDataFile>> held = exportparts::Held(chosen);
    if (!exportparts::ConfirmOverwrite(this, caption, paths, m_replace->isChecked())) {
        exportparts::Log(LOG_ERROR, QStringLiteral("[XTF-Export] Failed to export data. The selected file(s) already "
                                                   "exist(s) in the output folder."));
        return -1;
    }
    QStringList failed;
    // Export can run several times in one dialog, and the notes must belong to the latest run.
    m_notes.clear();
    for (std::size_t k = 0; k < held.size(); ++k) {
        const QString& path = paths[static_cast<int>(k)];
        // Null when the file left the project after the watches were taken. Its path joins the
        // failures, and the loop goes on with the next file.
        CRawDataFile* file = held[k].Get();
        if (!file) {
            failed << path;
            exportparts::Log(LOG_ERROR, exportparts::LeftTheProject("[XTF-Export]", names[static_cast<int>(k)]));
            continue;
        }
        CFileXtfExport writer;
        // The mask has to be set before Export is called on the writer. It was read once ahead of
        // the loop, so the files of a run share the same channels.
        writer.channelSelection = mask;
        // A missing configuration is tested first and counts as a failure, so the writer never
        // receives a null m_cfg.
        if (!m_cfg || writer.Export(path, file, m_cfg) != 0) {
            failed << path;
            exportparts::Log(LOG_ERROR, QStringLiteral("[XTF-Export] Failed to export raw data file [%1]: %2")
                                            .arg(file->name, writer.Error()));
        } else if (!writer.Warning().isEmpty()) {
            // The output file exists but is incomplete. The note starts with its bare file name,
            // without the folder, and leaves the result at 0.
            m_notes << QFileInfo(path).fileName() + QStringLiteral(": ") + writer.Warning();
        }
    }
    // Files written before or after a failed one stay in the folder; the message gives the failed
    // paths and the number of files attempted.
    if (!failed.isEmpty()) {
        exportparts::Ask(this, caption, exportparts::FailureText(failed, static_cast<int>(chosen.size())), false);
        return -1;
    }
    return 0;
}

// Wraps Export in a wait cursor and a disabled OK button, and undoes both before acting on the
// result.
void CDialogExportXtf::accept()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The button is found by its object name. If there is none under that name, the export still
    // runs, just without the button being disabled.
    QPushButton* ok = findChild<QPushButton*>(QStringLiteral("IDOK"));
    if (ok)
        ok->setEnabled(false);
    const int result = Export();
    QApplication::restoreOverrideCursor();
    if (ok)
        ok->setEnabled(true);
    // The user's input stays in the open dialog for another attempt.
    if (result != 0)
        return;
    exportparts::TellExported(this, QLatin1String(kXtfCaption), QStringLiteral("[XTF-Export]"), QStringLiteral("XTF file(s)"), m_notes);
    if (exportparts::openFolder)
        exportparts::openFolder(m_folder->text());
    // Called last, once the message has been shown and the folder hook has run, because it ends
    // the dialog with Accepted.
    QDialog::accept();
}

/*
 * Lets the user pick an output folder and raw data files, then has a CHypackExport detect the
 * projection and write the files. The text boxes hold the state: the picker and the opener put a
 * selection into m_selection, and Detect and Export read it back from there. A new selection goes
 * through SetSelection, so detection runs again for it. OK enters accept, which runs Export and
 * closes the dialog only when that returns 0; otherwise the dialog stays open with its input
 * intact.
 */
#include "exchange/ui/DialogExportHypack.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/RawDataFile.h"
#include "exchange/ui/ExportDialogParts.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "processing/ui/DialogSelect.h"

namespace {

const char kHypackNone[] = "<None selected, click 'Select...' to add files>";
const char kHypackCaption[] = "Export Raw Data Files to HYPACK";
const char kHypackUndetected[] = "<Failed to detect, select files first>";

} // namespace

// The sources go into m_export before any signal is connected, because the file picker, Detect and
// Export all take them from there rather than from members of the dialog.
CDialogExportHypack::CDialogExportHypack(CRawDataFiles* files, CCfg* cfg, const QString& projectName,
                                         bool showComments, QWidget* parent)
    : QDialog(parent), m_showComments(showComments)
{
    m_export.files = files;
    m_export.cfg = cfg;
    m_export.projectName = projectName;
    setObjectName(QStringLiteral("CDialogExportHypack"));
    setWindowTitle(QLatin1String(kHypackCaption));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    QPushButton* browse = nullptr;
    QPushButton* select = nullptr;
    // AddRow returns the line edit and hands its button back through the pointer argument, which
    // the connect calls below rely on.
    m_folder = exportparts::AddRow(grid, 0, QStringLiteral("Output folder:"), "folder", browse, "browse",
                                   QStringLiteral("&Browse..."));
    m_folder->setText(GetProjectReportsFolder());
    m_selection = exportparts::AddRow(grid, 1, QStringLiteral("Selected files:"), "selection", select, "select",
                                      QStringLiteral("&Select..."));
    m_selection->setText(QLatin1String(kHypackNone));
    layout->addLayout(grid);
    auto* group = new QGroupBox(QStringLiteral("Projection and Units"));
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("Currently selected:")));
    m_system = new QLabel(QLatin1String(kHypackUndetected));
    m_system->setObjectName(QStringLiteral("system"));
    row->addWidget(m_system, 1);
    auto* projection = new QPushButton(QStringLiteral("Select..."));
    projection->setObjectName(QStringLiteral("selectProjection"));
    projection->setEnabled(false);
    row->addWidget(projection);
    layout->addWidget(group);
    m_replace = new QCheckBox(QStringLiteral("Overwrite existing files without warning"));
    m_replace->setObjectName(QStringLiteral("replace"));
    layout->addWidget(m_replace);
    layout->addWidget(exportparts::AddOkCancel(this));

    // Cancelling the folder dialog yields an empty string, and the folder already in the box then
    // stays.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Output folder"), m_folder->text());
        if (!chosen.isEmpty())
            m_folder->setText(chosen);
    });
    // nameList carries the selection both ways: the current text goes in, and the user's choice is
    // taken back only on Accepted. It passes through SetSelection rather than straight into the
    // box so that the projection is detected anew.
    connect(select, &QPushButton::clicked, this, [this] {
        CDialogSelectFiles picker(m_export.files, m_showComments, this);
        picker.nameList = m_selection->text();
        if (picker.exec() == QDialog::Accepted)
            SetSelection(picker.nameList);
    });
}

// The box must be filled before Detect runs, since Detect takes the selection from it. An empty
// selection shows the placeholder instead.
void CDialogExportHypack::SetSelection(const QString& selection)
{
    m_selection->setText(selection.isEmpty() ? QLatin1String(kHypackNone) : selection);
    Detect();
}

void CDialogExportHypack::SetOutputFolder(const QString& folder)
{
    m_folder->setText(folder);
}

// Shows the projection found for the current selection, by grid name where one can be read and by
// EPSG number otherwise.
void CDialogExportHypack::Detect()
{
    // Detection comes first in the test, so it runs even without a configuration; cfg is needed
    // only for the label.
    if (!m_export.DetectProjection(m_selection->text()) || !m_export.cfg)
        return;
    QString name;
    // The database is opened just for this lookup and closed only if the opening succeeded. With
    // gridId 0 or a failed opening the name stays empty, and an epsg of 32632 is shown as
    // "EPSG:32632".
    if (m_export.target.gridId != 0 && m_export.cfg->OpenDatabase() == 0) {
        m_export.cfg->GetGridName(m_export.target.gridId, name);
        m_export.cfg->CloseDatabase();
    }
    m_system->setText(name.isEmpty() ? QStringLiteral("EPSG:%1").arg(m_export.epsg) : name);
}

// Returns 0 when all the files and the catalogue were written, and -1 otherwise. The checks run
// from cheap to costly, and nothing is written until the user has agreed to overwriting.
int CDialogExportHypack::Export()
{
    const QString caption = QLatin1String(kHypackCaption);
    exportparts::Log(LOG_INFO, QStringLiteral("[HYPACK-Export] Starting export..."));
    if (!m_export.files)
        return -1;
    if (!QFileInfo(m_folder->text()).isDir()) {
        exportparts::Log(LOG_ERROR, QStringLiteral("[HYPACK-Export] Failed to export data. The selected output folder "
                                                   "doesn't exist or isn't accessible."));
        exportparts::Ask(this, caption, QStringLiteral("The folder name supplied is invalid, or the folder does not exist."),
                         false);
        return -1;
    }
    const QString selection = m_selection->text();
    // A selection can hold text and still match no raw data file of the project, so both cases are
    // tested.
    if (exportparts::NothingSelected(selection) || m_export.Matching(selection).empty()) {
        exportparts::Log(LOG_ERROR, QStringLiteral("[HYPACK-Export] Failed to export data. You have to select at least "
                                                   "one file to export."));
        exportparts::Ask(this, caption,
                         QStringLiteral("In order to export raw data, you have to select at least one existing raw data "
                                        "file."),
                         false);
        return -1;
    }
    // The folder has to be set before OutputPaths, so that the overwrite question is about the
    // files that Export will write.
    m_export.folder = m_folder->text();
    if (!exportparts::ConfirmOverwrite(this, caption, m_export.OutputPaths(selection), m_replace->isChecked())) {
        exportparts::Log(LOG_ERROR, QStringLiteral("[HYPACK-Export] Failed to export data. The selected file(s) already "
                                                   "exist(s) in the output folder."));
        return -1;
    }
    // The selection is passed on as text, so no file pointers are held here while the overwrite
    // question is open.
    const CHypackExport::Result result = m_export.Export(selection);
    // The catalogue counts as one more file. With 3 files written, 1 failed and the catalogue
    // failed, the message is given 2 failures out of 3 + 1 + 1 = 5.
    if (!result.failed.isEmpty() || result.catalogueFailed) {
        QStringList failed = result.failed;
        if (result.catalogueFailed)
            failed << m_export.CataloguePath();
        exportparts::Ask(this, caption,
                         exportparts::FailureText(failed, static_cast<int>(result.written.size() + result.failed.size())
                                                              + (result.catalogueFailed ? 1 : 0)),
                         false);
        return -1;
    }
    return 0;
}

// The base accept, which closes the dialog, is reached only after a successful export.
void CDialogExportHypack::accept()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPushButton* ok = findChild<QPushButton*>(QStringLiteral("IDOK"));
    // OK is disabled while Export runs, so a second click can't start another export inside the
    // first.
    if (ok)
        ok->setEnabled(false);
    const int result = Export();
    QApplication::restoreOverrideCursor();
    if (ok)
        ok->setEnabled(true);
    if (result != 0)
        return;
    exportparts::Log(LOG_SUCCESS, QStringLiteral("[HYPACK-Export] Export has been completed successfully."));
    exportparts::Ask(this, QLatin1String(kHypackCaption),
                     QStringLiteral("Successfully exported one or more raw data file(s) as HYPACK raw data."), false);
    // openFolder is a replaceable hook and may be empty, hence the test before the call.
    if (exportparts::openFolder)
        exportparts::openFolder(m_folder->text());
    QDialog::accept();
}

/*
 * Gathers the settings for writing soundings to text files and runs the export from the OK button.
 * The widgets themselves hold most of the choices, while the destination coordinate system is kept
 * in m_destination. accept stores the field list, calls Export and closes the dialog only when
 * that returns 0. Export checks folder, selection, fields and existing files, in that order,
 * before CSoundingExporter writes anything. A failed check or a file that could not be written
 * leaves the dialog open with its settings in place.
 */
#include "processing/ui/DialogExportSoundings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "platform/Profile.h"
#include "processing/SoundingExport.h"
#include "processing/ui/DialogExportAsciiFields.h"
#include "processing/ui/DialogSelect.h"
#include "project/Soundings.h"

namespace {

// Serves both as the text shown and as the mark for an empty selection: Export compares the field
// with it, so every place that empties the selection must write exactly this text.
const char kNoneSelected[] = "<None selected, click 'Select...' to add soundings>";
const char kProfileSection[] = "Preferences\\ExportSoundings";
// Used until a field list has been stored in the profile.
const char kDefaultFields[] = "Easting,Northing,Corrected Depth (Hi)";

// Shows a Yes/No question or a plain message with OK. The caller compares the answer with Yes, so
// any other way of closing the question counts as a refusal.
QMessageBox::StandardButton ExportSoundingsAsk(QWidget* parent, const QString& text, bool question)
{
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information, QStringLiteral("Export Sounding(s)"),
                    text, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

// Held in a replaceable function object, so the step after a successful export can be exchanged
// or, by assigning an empty function, left out.
std::function<void(const QString&)> CDialogExportSoundings::openFolder = [](const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
};

CDialogExportSoundings::CDialogExportSoundings(const Context& context, QWidget* parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("CDialogExportSoundings"));
    setWindowTitle(QStringLiteral("Export Sounding(s)"));
    // Without cfg the destination keeps its default-constructed value.
    if (m_context.cfg)
        m_destination = m_context.cfg->GetMapCoordSys();
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const auto selectButton = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    const auto readOnly = [](const char* name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        return edit;
    };
    m_folder = readOnly("folder");
    m_folder->setText(GetProjectExportsFolder());
    QPushButton* browse = selectButton("browse", QStringLiteral("&Browse..."));
    grid->addWidget(new QLabel(QStringLiteral("Output folder:")), 0, 0);
    grid->addWidget(m_folder, 0, 1);
    grid->addWidget(browse, 0, 2);
    m_selection = readOnly("selection");
    m_selection->setText(QLatin1String(kNoneSelected));
    QPushButton* select = selectButton("selectSoundings", QStringLiteral("&Select..."));
    grid->addWidget(new QLabel(QStringLiteral("Selected:")), 1, 0);
    grid->addWidget(m_selection, 1, 1);
    grid->addWidget(select, 1, 2);
    m_fields = readOnly("fields");
    // Read back from the entry that accept writes, so the dialog opens with the columns of the
    // last attempt.
    m_fields->setText(bvplatform::CProfile::GetString(QLatin1String(kProfileSection), QStringLiteral("AsciiFields"),
                                                      QLatin1String(kDefaultFields)));
    QPushButton* fields = selectButton("selectFields", QStringLiteral("Select..."));
    grid->addWidget(new QLabel(QStringLiteral("Fields:")), 2, 0);
    grid->addWidget(m_fields, 2, 1);
    grid->addWidget(fields, 2, 2);
    // This text stays until UpdateSystemLabel finds a name in the database.
    m_system = new QLabel(QStringLiteral("WGS84"));
    m_system->setObjectName(QStringLiteral("system"));
    QPushButton* system = selectButton("selectSystem", QStringLiteral("Select..."));
    grid->addWidget(new QLabel(QStringLiteral("Destination system:")), 3, 0);
    grid->addWidget(m_system, 3, 1);
    grid->addWidget(system, 3, 2);
    layout->addLayout(grid);

    m_overwrite = new QCheckBox(QStringLiteral("Overwrite existing files without warning"));
    m_overwrite->setObjectName(QStringLiteral("overwrite"));
    m_merge = new QCheckBox(QStringLiteral("Merge all selected soundings into a single ASCII file"));
    m_merge->setObjectName(QStringLiteral("merge"));
    m_header = new QCheckBox(QStringLiteral("Include header containing field names"));
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setChecked(true);
    for (QCheckBox* box : {m_overwrite, m_merge, m_header})
        layout->addWidget(box);

    auto* form = new QFormLayout;
    m_separator = new QComboBox;
    m_separator->setObjectName(QStringLiteral("separator"));
    // Export passes the index, not the text, to ExportSeparator, so these entries must keep the
    // order that function expects.
    m_separator->addItems({QStringLiteral("Space"), QStringLiteral("Comma"), QStringLiteral("Tab"),
                           QStringLiteral("Pipe"), QStringLiteral("SemiColon")});
    // Index 1 is Comma.
    m_separator->setCurrentIndex(1);
    form->addRow(QStringLiteral("Field separator:"), m_separator);
    m_unit = new QComboBox;
    m_unit->setObjectName(QStringLiteral("unit"));
    if (m_context.units) {
        // Only entries with dimension 1 are offered. The unit's id is stored as item data, which
        // Export reads back, so the displayed name can change freely. Without a unit table the box
        // stays empty and Export passes on 0.
        for (const CUnitEntry* entry = m_context.units->GetFirstUnit(); entry; entry = m_context.units->GetNextUnit())
            if (entry->dimension == 1)
                m_unit->addItem(entry->name, entry->id);
        // findData gives -1 when the destination's vertical unit is not in the box; the first unit
        // is then chosen, as index -1 would leave none selected.
        const int match = m_unit->findData(m_destination.verticalUnit);
        m_unit->setCurrentIndex(match >= 0 ? match : 0);
    }
    form->addRow(QStringLiteral("Depth, tide and elevation data will be stored in:"), m_unit);
    m_format = new QComboBox;
    m_format->setObjectName(QStringLiteral("format"));
    // As with the separator, the index is the setting: geographicFormat is 0 for the first entry
    // and 2 for the last.
    m_format->addItems({QStringLiteral("DDD.DDDDD"), QStringLiteral("DD MM.MMM"), QStringLiteral("DD MM SS.SS")});
    form->addRow(QStringLiteral("Geographic coordinates will be stored using this format:"), m_format);
    layout->addLayout(form);
    // Has to wait until m_format exists, because it also enables or disables that box.
    UpdateSystemLabel();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Output folder"), m_folder->text());
        // An empty string means the folder window was cancelled; the old folder then stays.
        if (!chosen.isEmpty())
            m_folder->setText(chosen);
    });
    connect(select, &QPushButton::clicked, this, [this] {
        CDialogSelectSoundings picker(m_context.soundings, m_context.showComments, this);
        picker.nameList = m_selection->text();
        if (picker.exec() != QDialog::Accepted)
            return;
        // Accepting the picker with nothing chosen brings the placeholder back, so Export
        // recognises the empty selection.
        m_selection->setText(picker.nameList.isEmpty() ? QLatin1String(kNoneSelected) : picker.nameList);
    });
    connect(fields, &QPushButton::clicked, this, [this] {
        CDialogExportAsciiFields chooser(ExportFields::Records, this);
        chooser.fieldList = m_fields->text();
        if (chooser.exec() == QDialog::Accepted)
            m_fields->setText(chooser.fieldList);
    });
    connect(system, &QPushButton::clicked, this, [this] {
        // The projection window is supplied by the caller; without one the button does nothing.
        if (!m_context.projectionDialog)
            return;
        // The window works on a copy, and only the result 1 takes it over, so leaving it any other
        // way keeps the destination as it was.
        CCoordSys edited = m_destination;
        if (m_context.projectionDialog(this, edited) == 1) {
            m_destination = edited;
            UpdateSystemLabel();
        }
    });
}

// An empty string sets the placeholder. Other text is taken as it is; whether it names existing
// soundings is checked only in Export.
void CDialogExportSoundings::SetSelection(const QString& selection)
{
    m_selection->setText(selection.isEmpty() ? QLatin1String(kNoneSelected) : selection);
}

// Takes the folder unchecked; Export refuses one that does not exist.
void CDialogExportSoundings::SetOutputFolder(const QString& folder)
{
    m_folder->setText(folder);
}

void CDialogExportSoundings::UpdateSystemLabel()
{
    CCfg* cfg = m_context.cfg;
    // OpenDatabase reports success with 0, and only then may the names be read and the database be
    // closed again. If it cannot be opened, the label keeps its old text.
    if (cfg && cfg->OpenDatabase() == 0) {
        QString name;
        // A destination with a grid is named after the grid; gridId 0 means there is none, and the
        // datum's name is shown.
        if (m_destination.gridId != 0)
            cfg->GetGridName(m_destination.gridId, name);
        else
            cfg->GetDatumName(m_destination.datumId, name);
        cfg->CloseDatabase();
        if (!name.isEmpty())
            m_system->setText(name);
    }
    // Done even when the database is not available. A disabled box keeps its index, and Export
    // still passes it on.
    m_format->setEnabled(m_destination.projectionMethod == 0);
}

// Returns 0 only when no file failed, and -1 for a refused check, a declined overwrite or a failed
// file. Apart from missing soundings and a declined overwrite, each -1 has been explained to the
// user by then, so the caller adds no message.
int CDialogExportSoundings::Export()
{
    if (!m_context.soundings)
        return -1;
    const QString folder = m_folder->text();
    if (!QFileInfo(folder).isDir()) {
        ExportSoundingsAsk(this, QStringLiteral("The folder name supplied is invalid, or the folder does not exist."),
                           false);
        return -1;
    }
    const QString selection = m_selection->text();
    CSoundingExportSettings settings;
    settings.folder = folder;
    settings.fieldList = m_fields->text();
    settings.separator = ExportSeparator(m_separator->currentIndex());
    settings.header = m_header->isChecked();
    settings.merge = m_merge->isChecked();
    settings.destination = m_destination;
    settings.unit = m_unit->currentData().toInt();
    settings.geographicFormat = m_format->currentIndex();
    settings.reversed = m_context.reversed;
    CSoundingExporter exporter(settings, m_context.cfg, m_context.units);
    // Besides the placeholder this catches a selection whose names match no sounding set in the
    // project.
    if (selection == QLatin1String(kNoneSelected) ||
        CSoundingExporter::SelectedSets(*m_context.soundings, selection).empty()) {
        ExportSoundingsAsk(this,
                           QStringLiteral("In order to export sounding data, you have to select at least one existing "
                                          "sounding."),
                           false);
        return -1;
    }
    // CheckFields answers with the text to show; an empty one means the fields can be exported.
    if (const QString complaint = exporter.CheckFields(); !complaint.isEmpty()) {
        ExportSoundingsAsk(this, complaint, false);
        return -1;
    }
    // Asks once for all files together, before the first is written, so a No leaves every file
    // untouched.
    if (!m_overwrite->isChecked()) {
        bool exists = false;
        for (const QString& path : exporter.OutputFiles(*m_context.soundings, selection))
            exists = exists || QFileInfo::exists(path);
        if (exists && ExportSoundingsAsk(this,
                                         QStringLiteral("One or more files already exist. Do you want to overwrite "
                                                        "these file(s) ?"),
                                         true) != QMessageBox::Yes)
            return -1;
    }
    const CSoundingExporter::Result result = exporter.Export(*m_context.soundings, selection);
    if (!result.failed.isEmpty()) {
        QStringList names;
        // The two-argument arg() fills both places in one go, so a "%2" inside a path is not
        // mistaken for a place mark. value(i) gives an empty text if a failure has no reason.
        for (qsizetype i = 0; i < result.failed.size(); ++i)
            names << QStringLiteral("[%1]: %2").arg(QDir::toNativeSeparators(result.failed[i]), result.reasons.value(i));
        // The total is failed plus written: one failure beside three written files reads "1 of 4".
        // The file names go in last, so that no later arg() can replace a percent sign in them.
        ExportSoundingsAsk(this,
                           QStringLiteral("%1 of %2 file(s) could not be written:\n%3\nA file that was there is left as it "
                                          "was.")
                               .arg(result.failed.size())
                               .arg(result.failed.size() + result.written.size())
                               .arg(names.join(QLatin1Char('\n'))),
                           false);
        // Files that were written stay on disk even though the result is -1; a second attempt will
        // therefore ask about overwriting them unless the box is ticked.
        return -1;
    }
    return 0;
}

void CDialogExportSoundings::accept()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QPushButton* ok = findChild<QPushButton*>(QStringLiteral("IDOK"));
    // Disabled during the export so that OK cannot start a second one, and enabled again
    // afterwards for another try.
    if (ok)
        ok->setEnabled(false);
    // Stored before the export, so the chosen columns are remembered even if it fails; Cancel does
    // not store them.
    bvplatform::CProfile::WriteString(QLatin1String(kProfileSection), QStringLiteral("AsciiFields"), m_fields->text());
    const int result = Export();
    QApplication::restoreOverrideCursor();
    if (ok)
        ok->setEnabled(true);
    // The dialog stays open so that the user can correct the settings.
    if (result != 0)
        return;
    ExportSoundingsAsk(this, QStringLiteral("Data has been exported successfuly"), false);
    // Calling an empty std::function would throw, hence the test.
    if (openFolder)
        openFolder(m_folder->text());
    QDialog::accept();
}

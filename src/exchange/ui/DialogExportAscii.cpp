/*
 * Lets the user export one project object as delimited text and opens the result. The constructor
 * collects the exportable objects in m_entries and fills the data list with their names, each item
 * carrying its index into m_entries. SelectedEntry turns the current item back into an entry, on
 * which the unit controls, the field selection and the export depend. OnOK saves the field list
 * and calls Export, which checks the input, sets up a CAsciiObjectExport and calls the write
 * method for the entry's kind.
 */
#include "exchange/ui/DialogExportAscii.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/HelperFiles.h"
#include "foundation/UnitConverter.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogCoordSys.h"
#include "map/Layers.h"
#include "platform/Profile.h"
#include "processing/SoundingExport.h"
#include "processing/ui/DialogExportAsciiFields.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/Waypoints.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

// The angle brackets matter: Export takes any path containing '<' or '>' as no file chosen, which
// covers this text.
const char* const CDialogExportAscii::kNoOutput = "<click 'Browse...' to enter filename>";
const char* const CDialogExportAscii::kNoData =
    "No data to export. Only boundaries, matrices, route, comment and waypoint data can be exported!";

namespace {

const char kExportAsciiSection[] = "Preferences\\ExportASCII";
const char kExportAsciiDefaultFields[] = "Easting,Northing,Z-Value";
// In the order of the items in m_separator, whose index picks the character; both lists must
// change together.
const char kExportAsciiSeparators[] = {' ', ',', '\t', '|', ';'};

} // namespace

CDialogExportAscii::CDialogExportAscii(CSurveyApp* app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("CDialogExportAscii"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Export ASCII Data"));
    auto* layout = new QVBoxLayout(this);
    // Names each widget after its control number, so that it can be found by that number.
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Output file:")), 0, 0);
    m_output = new QLineEdit(QString::fromLatin1(kNoOutput));
    m_output->setReadOnly(true);
    m_output->setMinimumWidth(320);
    grid->addWidget(named(m_output, IDC_OUTPUT), 0, 1);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    grid->addWidget(named(browse, IDC_BROWSE), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Data To Save:")), 1, 0);
    m_data = new QComboBox;
    grid->addWidget(named(m_data, IDC_DATA), 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Exported Fields:")), 2, 0);
    m_fields = new QLineEdit;
    m_fields->setReadOnly(true);
    grid->addWidget(named(m_fields, IDC_FIELDS), 2, 1);
    auto* selectFields = new QPushButton(QStringLiteral("Select..."));
    grid->addWidget(named(selectFields, IDC_SELECT_FIELDS), 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Field Separator:")), 3, 0);
    m_separator = new QComboBox;
    m_separator->addItems({QStringLiteral("Space"), QStringLiteral("Comma"), QStringLiteral("Tab"), QStringLiteral("Pipe"),
                           QStringLiteral("SemiColon")});
    grid->addWidget(named(m_separator, IDC_SEPARATOR), 3, 1);
    m_header = new QCheckBox(QStringLiteral("Include header containing field names"));
    m_header->setChecked(true);
    grid->addWidget(named(m_header, IDC_HEADER), 4, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Currently selected:")), 5, 0);
    m_systemText = new QLabel(QStringLiteral("WGS84"));
    grid->addWidget(named(m_systemText, IDC_SYSTEM_TEXT), 5, 1);
    auto* selectSystem = new QPushButton(QStringLiteral("Select..."));
    grid->addWidget(named(selectSystem, IDC_SELECT_SYSTEM), 5, 2);
    m_unitsLabel = new QLabel(QStringLiteral("The depth or elevation data (if available) will be stored in:"));
    grid->addWidget(named(m_unitsLabel, IDC_UNITS_LABEL), 6, 0, 1, 2);
    m_units = new QComboBox;
    grid->addWidget(named(m_units, IDC_UNITS), 6, 2);
    layout->addLayout(grid);
    layout->addWidget(named(NewProcessingHelpLink(QStringLiteral("Click here to open the documentation on exporting map "
                                                                 "objects to an ASCII file."),
                                                  QStringLiteral("export-ascii"), this),
                            IDC_LINK));
    auto* buttons = new QDialogButtonBox;
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    m_ok->setDefault(true);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(selectFields, &QPushButton::clicked, this, [this] { OnSelectFields(); });
    connect(selectSystem, &QPushButton::clicked, this, [this] { OnSelectSystem(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Opening: the map's system as destination, the field list of the profile, Comma.
    CCfg* cfg = m_app ? m_app->cfg.get() : nullptr;
    // Only a starting value; OnSelectSystem can change it for this export.
    if (cfg)
        m_destination = cfg->GetMapCoordSys();
    m_fields->setText(bvplatform::CProfile::GetString(QLatin1String(kExportAsciiSection), QStringLiteral("AsciiFields"),
                                                      QLatin1String(kExportAsciiDefaultFields)));
    // Index 1 is Comma in the list filled above.
    m_separator->setCurrentIndex(1);

    // The objects: boundaries, matrix layers, the waypoints, the comments, routes.
    const CProjectLists& lists = ProjectLists();
    // Entries hold plain pointers to the project's objects, so these must stay alive while the
    // dialog is open.
    if (lists.areas)
        for (CArea* area : lists.areas->Elements())
            m_entries.push_back({ASCII_EXPORT_BOUNDARY, area});
    if (auto* layers = dynamic_cast<CLayers*>(lists.layers))
        for (int i = 0; i < layers->GetCount(); ++i)
            if (CLayer* layer = layers->GetAt(i); layer && layer->kind == LAYER_MATRIX)
                m_entries.push_back({ASCII_EXPORT_MATRIX, nullptr, layer->path});
    // Waypoints and comments are one entry for the whole list, offered only when the list holds
    // something; boundaries and routes get an entry each.
    if (lists.waypoints && lists.waypoints->GetCount() > 0)
        m_entries.push_back({ASCII_EXPORT_WAYPOINTS, lists.waypoints});
    if (lists.comments && lists.comments->GetCount() > 0)
        m_entries.push_back({ASCII_EXPORT_COMMENTS, lists.comments});
    if (lists.routes)
        for (CRoute* route : lists.routes->Elements())
            m_entries.push_back({ASCII_EXPORT_ROUTE, route});
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const SEntry& e = m_entries[i];
        QString text;
        switch (e.kind) {
        case ASCII_EXPORT_BOUNDARY: text = static_cast<CArea*>(e.object)->name; break;
        case ASCII_EXPORT_MATRIX:
            if (const auto* layers = dynamic_cast<CLayers*>(lists.layers))
                if (const CLayer* layer = layers->Find(e.path))
                    text = layer->name;
            break;
        case ASCII_EXPORT_WAYPOINTS: text = QStringLiteral("Waypoints"); break;
        case ASCII_EXPORT_COMMENTS: text = QStringLiteral("Comments"); break;
        default: text = static_cast<CRoute*>(e.object)->name; break;
        }
        // The item carries the index into m_entries, so the vector must not be reordered or
        // shortened from here on.
        m_data->addItem(text, static_cast<int>(i));
    }
    if (!m_entries.empty())
        m_data->setCurrentIndex(0);

    // The units of length, the destination's vertical unit selected.
    if (cfg && m_app->units) {
        for (const CUnitEntry* unit = m_app->units->GetFirstUnit(); unit; unit = m_app->units->GetNextUnit())
            if (unit->dimension == 1 && m_units->findData(unit->id) < 0)
                m_units->addItem(unit->name, unit->id);
        const int32_t vertical = m_destination.verticalUnit > 0 ? m_destination.verticalUnit : 9001;
        // findData gives -1 for a unit that is not listed; max() then falls back to the first one.
        m_units->setCurrentIndex(std::max(0, m_units->findData(vertical)));
    }
    UpdateSystemText();
    // Connected after the lists are filled, so filling them does not trigger the handler; the
    // direct call below sets the first state.
    connect(m_data, &QComboBox::currentIndexChanged, this, [this] { OnDataChanged(); });
    OnDataChanged();
}

CDialogExportAscii::~CDialogExportAscii() = default;

// With nothing to export the user is told once, even if the dialog is shown again. The zero timer
// puts the message off until the event loop runs, so that it does not block inside the show event.
void CDialogExportAscii::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_entries.empty() && !m_toldNoData) {
        m_toldNoData = true;
        // Called for its message only; the returned kind is not used.
        QTimer::singleShot(0, this, [this] { GetDataKind(); });
    }
}

// Gives kNoOutput until a file has been chosen, and the full path after a successful export.
QString CDialogExportAscii::OutputPath() const
{
    return m_output->text();
}

// Null when nothing is selected or the entry has neither object nor path. The pointer leads into
// m_entries and stays valid as long as that vector is not changed.
const CDialogExportAscii::SEntry* CDialogExportAscii::SelectedEntry() const
{
    const int index = m_data->currentIndex() >= 0 ? m_data->currentData().toInt() : -1;
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return nullptr;
    const SEntry& entry = m_entries[static_cast<size_t>(index)];
    if (!entry.object && entry.path.isEmpty())
        return nullptr;
    return &m_entries[static_cast<size_t>(index)];
}

int CDialogExportAscii::GetDataKind()
{
    // Without the project's lists this returns quietly; the message is for a project that has
    // lists but nothing to export.
    if (!ProjectLists().comments || !ProjectLists().waypoints)
        return ASCII_EXPORT_NONE;
    const SEntry* entry = SelectedEntry();
    if (!entry) {
        QMessageBox::warning(this, windowTitle(), QString::fromLatin1(kNoData));
        return ASCII_EXPORT_NONE;
    }
    return entry->kind;
}

void CDialogExportAscii::OnDataChanged()
{
    const SEntry* entry = SelectedEntry();
    // Only boundaries and matrices have their heights converted to the chosen unit, so the unit
    // controls are hidden for the other kinds. Hiding keeps the selection.
    const bool heights = entry && (entry->kind == ASCII_EXPORT_MATRIX || entry->kind == ASCII_EXPORT_BOUNDARY);
    m_units->setVisible(heights);
    m_unitsLabel->setVisible(heights);
}

void CDialogExportAscii::OnBrowse()
{
    SFileRequest request;
    request.save = true;
    request.title = QStringLiteral("Save As");
    request.folder = GetProjectExportsFolder();
    const QStringList files = ChooseFiles(this, request);
    // Cancelling returns no files and leaves the earlier path in place.
    if (!files.isEmpty())
        m_output->setText(files.first());
}

void CDialogExportAscii::OnSelectFields()
{
    const SEntry* entry = SelectedEntry();
    if (!entry)
        return;
    // The field dialog is given the kind of the selected object, so it cannot open without an
    // entry. Its list is taken over on OK only.
    CDialogExportAsciiFields dialog(entry->kind, this);
    dialog.fieldList = m_fields->text();
    if (dialog.exec() == QDialog::Accepted)
        m_fields->setText(dialog.fieldList);
}

void CDialogExportAscii::OnSelectSystem()
{
    // The dialog is handed m_destination itself, not a copy. The height unit selected in m_units
    // is not adjusted to the new system.
    CDialogCoordSys dialog(&m_destination, this, m_app ? m_app->cfg.get() : nullptr);
    if (dialog.exec() == QDialog::Accepted)
        UpdateSystemText();
}

void CDialogExportAscii::UpdateSystemText()
{
    CCfg* cfg = m_app ? m_app->cfg.get() : nullptr;
    // When the database cannot be opened the label keeps its previous text.
    if (!cfg || cfg->OpenDatabase() != 0)
        return;
    QString name;
    // A grid id of 0 means a system without a projection, which is shown by the name of its datum.
    if (m_destination.gridId != 0)
        cfg->GetGridName(m_destination.gridId, name);
    else
        cfg->GetDatumName(m_destination.datumId, name);
    // Each successful OpenDatabase is matched by this call, after both name lookups.
    cfg->CloseDatabase();
    m_systemText->setText(name);
}

// Returns true only when the file was written. The checks run from the cheapest to the one that
// touches the disk, and nothing is written until all have passed.
bool CDialogExportAscii::Export()
{
    const SEntry* entry = SelectedEntry();
    if (!entry) {
        QMessageBox::warning(this, windowTitle(), QString::fromLatin1(kNoData));
        return false;
    }
    QString path = m_output->text();
    if (path.contains(QLatin1Char('<')) || path.contains(QLatin1Char('>'))) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("You did not specify a valid filename."));
        return false;
    }
    if (m_fields->text().trimmed().isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("You did not select which fields to export"));
        return false;
    }
    // A bare name is placed in the documents folder: "points.txt" becomes that folder followed by
    // "points.txt". Without such a folder the user has to choose one.
    if (!path.contains(QLatin1Char('/'))) {
        const QString documents = GetUserDocumentsFolder();
        if (documents.isEmpty()) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("Filename does not contain folder.\nDefault folder for this type of file "
                                                "has not been set.\nPlease select both folder and filename, or setup "
                                                "default folders first (Settings=>Misc=>Default Folders)."));
            return false;
        }
        path = AppendBackslash(documents) + path;
    }
    const QString cannotWrite =
        QStringLiteral("Failed to open outputfile, make sure the path is correct and the file is not write-protected.");
    // Tested before the writer is set up, so an unusable path is reported before any work is done.
    if (!IsFileWritable(path)) {
        QMessageBox::warning(this, windowTitle(), cannotWrite);
        return false;
    }
    CAsciiObjectExport writer;
    writer.fieldList = m_fields->text();
    writer.separator = m_separator->currentIndex() >= 0 ? kExportAsciiSeparators[m_separator->currentIndex()] : ',';
    writer.header = m_header->isChecked();
    writer.destination = m_destination;
    // Without a selected unit the value falls back to 9001, the writer's own default.
    writer.unit = m_units->currentIndex() >= 0 ? m_units->currentData().toInt() : 9001;
    writer.cfg = m_app ? m_app->cfg.get() : nullptr;
    writer.units = m_app ? m_app->units.get() : nullptr;
    int result = ASCII_EXPORT_MISSING;
    switch (entry->kind) {
    case ASCII_EXPORT_BOUNDARY:
        // The unit list stays empty without cfg or a unit table, and a boundary is then not
        // exported.
        if (m_units->currentIndex() < 0)
            return false;
        // The casts here and below rely on the constructor having paired each kind with an object
        // of that type.
        result = writer.WriteBoundary(path, *static_cast<CArea*>(entry->object));
        break;
    case ASCII_EXPORT_MATRIX: {
        auto* layers = dynamic_cast<CLayers*>(ProjectLists().layers);
        CLayer* layer = layers ? layers->Find(entry->path) : nullptr;
        if (!layer) {
            QMessageBox::warning(this, windowTitle(), QString::fromLatin1(kNoData));
            return false;
        }
        result = writer.WriteMatrix(path, *layer);
        break;
    }
    case ASCII_EXPORT_WAYPOINTS: result = writer.WriteWaypoints(path, *static_cast<CWaypoints*>(entry->object)); break;
    case ASCII_EXPORT_COMMENTS: result = writer.WriteComments(path, *static_cast<CComments*>(entry->object)); break;
    case ASCII_EXPORT_ROUTE: result = writer.WriteRoute(path, *static_cast<CRoute*>(entry->object)); break;
    default: return false;
    }
    if (result == ASCII_EXPORT_CANNOT_CREATE)
        QMessageBox::warning(this, windowTitle(), cannotWrite);
    // The path may have gained the documents folder above; storing it lets OnOK open the file that
    // was really written.
    if (result == ASCII_EXPORT_OK)
        m_output->setText(path);
    return result == ASCII_EXPORT_OK;
}

// The field list is saved before the export, so the choice is kept even when the export fails.
void CDialogExportAscii::OnOK()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Disabled during the export so that it cannot be started a second time; the button and the
    // cursor are restored before the result is looked at, on success and failure alike.
    m_ok->setEnabled(false);
    bvplatform::CProfile::WriteString(QLatin1String(kExportAsciiSection), QStringLiteral("AsciiFields"), m_fields->text());
    const bool exported = Export();
    m_ok->setEnabled(true);
    QApplication::restoreOverrideCursor();
    // On failure the dialog stays open, so that the input can be corrected and tried again.
    if (!exported)
        return;
    OpenInNotepad(m_output->text());
    accept();
}

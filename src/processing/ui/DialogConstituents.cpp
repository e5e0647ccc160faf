/*
 * Browses and edits tidal stations kept in an SQLite database, each with a datum, a time zone and
 * a table of constituents. Choosing a station in the list reads it into the fields and grid;
 * adding or modifying changes only the widgets until Save checks them and writes everything in one
 * transaction. Apart from deletion, no other step writes to the database. The handlers share
 * m_mode, which decides what may be edited and what OK and Cancel do, and m_station, where 0
 * stands for no station. After a write the list is rebuilt from the database before the current
 * station is determined again.
 */
#include "processing/ui/DialogConstituents.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/AppServices.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"
#include "foundation/SQLite.h"
#include "foundation/WholeFile.h"
#include "geodesy/Cfg.h"
#include "geodesy/Projections.h"
#include "processing/TidalConstituentFile.h"
#include "shell/dialogs/FileChooser.h"

namespace {

// The tests run left to right and stop at the first failure, so a null cfg is never dereferenced.
// On false the callers skip their database work.
bool OpenStationsDb(CCfg* cfg, CSQLite& db)
{
    return cfg && db.Initialize() == 0 && db.Open(cfg->GetGeoDatabasePath()) == 0;
}

// A whole text as a finite decimal number with a point ("1.5", "-5", " 2 "); false for "1,5", "",
// "1.5x" or "inf".
bool StationNumber(const QString& text, double& value)
{
    // The bytes need a variable of their own: the string_view passed below only points into them
    // and would dangle if it were made from a temporary.
    const QByteArray bytes = text.trimmed().toLatin1();
    return ReadFieldNumber(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), value);
}

// The item has no owner until setItem hands it to the table, which then deletes it with its row,
// so each result must go straight into a grid.
QTableWidgetItem* GridCell(const QString& text)
{
    return new QTableWidgetItem(text);
}

} // namespace

// Builds the widgets, fills the boxes and the list, sets the browsing state and only then connects
// the signals, so none of this filling runs a handler. If the database can't be opened, the boxes
// and the list stay empty and the window still opens.
CDialogConstituents::CDialogConstituents(CCfg* cfg, std::int32_t station, QWidget* parent)
    : QDialog(parent), m_cfg(cfg), m_station(station)
{
    setObjectName(QStringLiteral("CDialogConstituents"));
    setWindowTitle(QStringLiteral("Manage Tidal Stations"));
    // Gives the widget its numeric id as object name, so it can be found by that id, and returns
    // it so that the call fits inside addWidget.
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    m_list = new QTreeWidget;
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QStringLiteral("Country or Region"), QStringLiteral("Station Name")});
    m_list->setMinimumSize(380, 320);
    m_list->setColumnWidth(0, 180);
    left->addWidget(named(m_list, IDC_LIST));
    auto* stationButtons = new QHBoxLayout;
    m_add = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), QStringLiteral("Add..."));
    m_modify = new QPushButton(QIcon::fromTheme(QStringLiteral("document-edit")), QStringLiteral("Modify"));
    m_delete = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-delete")), QStringLiteral("Delete..."));
    stationButtons->addWidget(named(m_add, IDC_ADD));
    stationButtons->addWidget(named(m_modify, IDC_MODIFY));
    stationButtons->addWidget(named(m_delete, IDC_DELETE));
    left->addLayout(stationButtons);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Name:")), 0, 0);
    m_name = new QLineEdit(QStringLiteral("N/A"));
    fields->addWidget(named(m_name, IDC_NAME), 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Country:")), 1, 0);
    m_country = new QComboBox;
    fields->addWidget(named(m_country, IDC_COUNTRY), 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Datum:")), 2, 0);
    m_datum = new QLineEdit(QStringLiteral("N/A"));
    fields->addWidget(named(m_datum, IDC_DATUM), 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("Timezone:")), 3, 0);
    m_timezone = new QLineEdit(QStringLiteral("N/A"));
    fields->addWidget(named(m_timezone, IDC_TIMEZONE), 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("Units:")), 4, 0);
    m_unitBox = new QComboBox;
    fields->addWidget(named(m_unitBox, IDC_UNITS), 4, 1);
    right->addLayout(fields);
    // The column order of name, amplitude and phase is relied on by index wherever the grid is
    // filled, checked, exported or saved.
    m_grid = new QTableWidget(0, 3);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Constituent"), QStringLiteral("Amplitude"), QStringLiteral("Phase")});
    m_grid->verticalHeader()->hide();
    m_grid->setMinimumHeight(200);
    right->addWidget(named(m_grid, IDC_GRID));
    auto* rowButtons = new QHBoxLayout;
    // Both arrays and m_rowButtons share one index, and the connections at the end of the
    // constructor use the same positions: 0 adds a row, 1 removes one, 2 imports, 3 exports.
    // Reordering the texts means reordering the ids and the connections too.
    const char* const rowTexts[4] = {"Add...", "Remove...", "&Import...", "&Export..."};
    const int rowIds[4] = {IDC_ADD_ROW, IDC_REMOVE_ROW, IDC_IMPORT, IDC_EXPORT};
    for (int i = 0; i < 4; ++i) {
        m_rowButtons[i] = new QPushButton(QString::fromLatin1(rowTexts[i]));
        rowButtons->addWidget(named(m_rowButtons[i], rowIds[i]));
    }
    right->addLayout(rowButtons);
    auto* closeButtons = new QHBoxLayout;
    closeButtons->addStretch();
    m_ok = new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-ok")), QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("IDOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-cancel")), QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("IDCANCEL"));
    closeButtons->addWidget(m_ok);
    closeButtons->addWidget(m_cancel);
    right->addLayout(closeButtons);
    layout->addLayout(right);

    // Countries with their flags, units by name.
    CSQLite db;
    if (OpenStationsDb(m_cfg, db)) {
        QStringList flags;
        m_cfg->LoadCountryFlags(flags);
        // QueryA and NextRow return 1 while there is a row to read, so the loop ends both at the
        // last row and on an error.
        for (int row = db.QueryA("SELECT numId, strCountry FROM tblCountries ORDER BY strCountry"); row == 1;
             row = db.NextRow()) {
            int id = 0;
            QString name;
            db.GetFieldInt("numId", id);
            db.GetFieldString("strCountry", name);
            const int flag = m_cfg->FindFlagIndex(id);
            // The country's number travels as item data, which is how ShowStation finds the entry
            // and Save gets the value to store. A country without a usable flag index still gets
            // its entry, with an empty icon.
            m_country->addItem(flag >= 0 && flag < flags.size() ? QIcon(flags[flag]) : QIcon(), name, id);
        }
        for (int row = db.QueryA("SELECT numId, strUnit FROM tblUnits"); row == 1; row = db.NextRow()) {
            int id = 0;
            QString name;
            db.GetFieldInt("numId", id);
            db.GetFieldString("strUnit", name);
            m_unitBox->addItem(name, id);
        }
        db.Close();
        // The query has no order of its own, so the entries are sorted by name here. This moves
        // them to other indexes, so the current unit must be looked up afterwards, as happens
        // below.
        m_unitBox->model()->sort(0);
    }
    // A combo box makes its first added entry current by itself. Resetting to -1 keeps that
    // country from passing as a choice, since Validate refuses an index below 0.
    m_country->setCurrentIndex(-1);
    m_unitBox->setCurrentIndex(m_unitBox->findData(m_units));

    FillList();
    SetMode(Mode::Browsing);

    // The item is null when the list loses its current item, and an id of 0 means no station; both
    // leave the shown station alone. The mode test keeps a change of current item from overwriting
    // fields that are being edited.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_mode == Mode::Browsing && item && item->data(0, Qt::UserRole).toInt() != 0) {
            m_station = item->data(0, Qt::UserRole).toInt();
            ShowStation(m_station);
        }
    });
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // showing a station doesn't pass through here. The datum text isn't converted: with 1.50 in
    // the field, choosing another unit makes Save read the same 1.50 in that unit.
    connect(m_unitBox, &QComboBox::activated, this, [this] { m_units = m_unitBox->currentData().toInt(); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_modify, &QPushButton::clicked, this, [this] { OnModify(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_rowButtons[0], &QPushButton::clicked, this, [this] { OnAddRow(); });
    connect(m_rowButtons[1], &QPushButton::clicked, this, [this] { OnRemoveRow(); });
    connect(m_rowButtons[2], &QPushButton::clicked, this, [this] { OnImport(); });
    connect(m_rowButtons[3], &QPushButton::clicked, this, [this] { OnExport(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CDialogConstituents::~CDialogConstituents() = default;

// Rebuilds the list from the database, with signals blocked so that clearing it doesn't start
// ShowStation. Clearing also drops the current item, so callers must mark a station again or take
// m_station as 0. The inner join leaves out stations whose country number isn't in tblCountries.
void CDialogConstituents::FillList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QSignalBlocker block(m_list);
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    CSQLite db;
    if (OpenStationsDb(m_cfg, db)) {
        QStringList flags;
        m_cfg->LoadCountryFlags(flags);
        for (int row = db.QueryA("SELECT *, tblCountries.strCountry FROM tblTidalStations INNER JOIN tblCountries ON "
                                 "tblCountries.numId = tblTidalStations.numCountry ORDER BY numCountry DESC, "
                                 "strStation DESC;");
             row == 1; row = db.NextRow()) {
            int id = 0, country = 0;
            QString countryName, station;
            db.GetFieldInt("numId", id);
            db.GetFieldInt("numCountry", country);
            db.GetFieldString("strCountry", countryName);
            db.GetFieldString("strStation", station);
            auto* item = new QTreeWidgetItem({countryName, station});
            item->setData(0, Qt::UserRole, id);
            const int flag = m_cfg->FindFlagIndex(country);
            if (flag >= 0 && flag < flags.size())
                item->setIcon(0, QIcon(flags[flag]));
            // Each row goes in at the top, which turns the descending query into an ascending
            // list. Rows arriving as (2, B), (2, A), (1, C) end up as C, A, B. The order of the
            // groups follows the country number, not its name.
            m_list->insertTopLevelItem(0, item);
        }
        db.Close();
    }
    m_list->setUpdatesEnabled(true);
    // Override cursors form a stack, so this must match the one set at the start on each path
    // through the method; an early return in between would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
}

// Reads one station into the fields and its constituents into the grid. The fields change only if
// the station's row is found, whereas the grid is emptied in either case, so a number without a
// row leaves the old fields above an empty grid. Setting m_units here keeps the later conversion
// in Save in step with the unit shown.
void CDialogConstituents::ShowStation(std::int32_t station)
{
    CSQLite db;
    if (!OpenStationsDb(m_cfg, db))
        return;
    if (db.PrepareA("SELECT *, tblCountries.strCountry FROM tblTidalStations INNER JOIN tblCountries ON "
                    "tblCountries.numId = tblTidalStations.numCountry WHERE ( tblTidalStations.numId = ?1 );") == 0 &&
        db.BindInt(1, station) == 0 && db.Step() == 1) {
        QString name;
        int units = 9001, country = 0;
        double level = 0.0, offset = 0.0;
        db.GetFieldString("strStation", name);
        db.GetFieldInt("numUnits", units);
        db.GetFieldInt("numCountry", country);
        db.GetFieldDouble("dblLevel", level);
        db.GetFieldDouble("dblOffset", offset);
        m_name->setText(name);
        m_units = units;
        m_unitBox->setCurrentIndex(m_unitBox->findData(units));
        // The level is stored in metres and shown in the station's own unit; Save converts it back
        // with UnitsToMetres. The text written here is also what Validate parses.
        m_datum->setText(QString::asprintf("%.2f", MetresToUnits(units, level)));
        m_timezone->setText(QString::asprintf("%.2f", offset));
        m_country->setCurrentIndex(m_country->findData(country));
    }
    m_grid->setRowCount(0);
    if (db.PrepareA("SELECT * FROM tblTidalConstituents WHERE numStation = ?1 ORDER BY dblAmplitude DESC") == 0 &&
        db.BindInt(1, station) == 0) {
        for (int row = db.Step(); row == 1; row = db.NextRow()) {
            QString name;
            double amplitude = 0.0, phase = 0.0;
            db.GetFieldString("strConstituent", name);
            db.GetFieldDouble("dblAmplitude", amplitude);
            db.GetFieldDouble("dblPhase", phase);
            const int r = m_grid->rowCount();
            m_grid->insertRow(r);
            // Save writes the cell's text, so the form returned by TidalConstituentName is the one
            // that goes into the database the next time the station is saved.
            m_grid->setItem(r, 0, GridCell(TidalConstituentName(name)));
            m_grid->setItem(r, 1, GridCell(QString::asprintf("%.4f", amplitude)));
            m_grid->setItem(r, 2, GridCell(QString::asprintf("%.2f", phase)));
        }
    }
    db.Close();
}

// Marks the station without telling the handlers, as signals are blocked; the caller has to call
// ShowStation itself. It must run after FillList, because the items it searches are replaced
// there. If no item has the number, nothing is left selected.
void CDialogConstituents::SelectInList(std::int32_t station)
{
    const QSignalBlocker block(m_list);
    m_list->clearSelection();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == station) {
            m_list->setCurrentItem(item);
            item->setSelected(true);
            m_list->scrollToItem(item);
        }
    }
}

// A tree can have a current item that isn't selected, so both are required. Returns 0 if there is
// no such item, which the callers store in m_station as no station.
std::int32_t CDialogConstituents::MarkedStation() const
{
    QTreeWidgetItem* item = m_list->currentItem();
    return item && item->isSelected() ? item->data(0, Qt::UserRole).toInt() : 0;
}

// Switches the widgets between browsing and the two editing modes; it changes neither the data
// shown nor m_station, which the callers set. The name can be typed only while adding, so
// modifying saves it unchanged.
void CDialogConstituents::SetMode(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::Browsing;
    m_name->setReadOnly(mode != Mode::Adding);
    m_datum->setReadOnly(!editing);
    m_timezone->setReadOnly(!editing);
    m_unitBox->setEnabled(editing);
    m_country->setEnabled(editing);
    for (QPushButton* b : m_rowButtons)
        b->setEnabled(editing);
    m_grid->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
    // Add stays available while modifying. OnAdd then turns the edit into a new station that
    // starts with the constituents already in the grid.
    m_add->setEnabled(mode != Mode::Adding);
    m_modify->setEnabled(!editing);
    m_delete->setEnabled(!editing);
    // With the list disabled during an edit, its marked item stays where it was, and OnCancel
    // relies on that to find the station to return to.
    m_list->setEnabled(!editing);
    m_ok->setText(editing ? QStringLiteral("&Save") : QStringLiteral("OK"));
}

// Prepares a new station. m_station is 0 until Save gives it a number, and the empty name makes
// Validate refuse it until one is typed. The grid, the country and the unit keep what was last
// shown, so a similar station can serve as a starting point.
void CDialogConstituents::OnAdd()
{
    m_station = 0;
    m_name->setText(QString());
    m_datum->setText(QStringLiteral("0.00"));
    m_timezone->setText(QStringLiteral("0.00"));
    m_unitBox->setCurrentIndex(m_unitBox->findData(m_units));
    SetMode(Mode::Adding);
    m_name->setFocus();
}

void CDialogConstituents::OnModify()
{
    if (m_station == 0)
        return;
    SetMode(Mode::Modifying);
    m_datum->setFocus();
}

// Deletes the station after a confirmation, then reloads the list whether or not the deletion
// worked, so that it shows what the database holds.
void CDialogConstituents::OnDelete()
{
    if (m_station == 0)
        return;
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("Are you sure you want to delete the selected tidal station from the list?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    CSQLite db;
    if (!OpenStationsDb(m_cfg, db))
        return;
    // The station and its constituents go together.
    bool done = db.ExecuteA("BEGIN") == 0;
    // Each step runs only if the ones before it succeeded, and a Step result of 0 means that the
    // statement finished without returning a row. A failure in either deletion leads to the
    // rollback, so a station can't lose its constituents and stay behind.
    done = done && db.PrepareA("DELETE FROM tblTidalConstituents WHERE numStation = ?1") == 0 &&
           db.BindInt(1, m_station) == 0 && db.Step() == 0;
    done = done && db.PrepareA("DELETE FROM tblTidalStations WHERE ( numId = ?1 )") == 0 &&
           db.BindInt(1, m_station) == 0 && db.Step() == 0;
    // The text is fetched before COMMIT or ROLLBACK runs, since another statement on the same
    // connection can replace the error.
    const QString error = db.GetErrorText();
    db.ExecuteA(done ? "COMMIT" : "ROLLBACK");
    db.Close();
    if (!done)
        QMessageBox::warning(this, windowTitle(), error);
    FillList();
    // The rebuilt list has nothing selected, so this gives 0. Modify and Delete then do nothing
    // until a station is chosen again.
    m_station = MarkedStation();
    ShowStation(m_station);
}

// Appends a row with placeholder values to be overwritten. Its numbers already pass Validate, as
// an amplitude of 0 is allowed, and nothing reaches the database before Save.
void CDialogConstituents::OnAddRow()
{
    if (m_mode == Mode::Browsing)
        return;
    const int r = m_grid->rowCount();
    m_grid->insertRow(r);
    m_grid->setItem(r, 0, GridCell(QStringLiteral("XXXX")));
    m_grid->setItem(r, 1, GridCell(QStringLiteral("0.0000")));
    m_grid->setItem(r, 2, GridCell(QStringLiteral("0.00")));
}

// Removes the row of the current cell only, not a whole selection. The current row is -1 if no
// cell is current, as in an empty grid.
void CDialogConstituents::OnRemoveRow()
{
    if (m_mode == Mode::Browsing || m_grid->currentRow() < 0)
        return;
    m_grid->removeRow(m_grid->currentRow());
}

// Appends the constituents of a file to the grid and returns how many were added, 0 if the file
// can't be opened or has no usable line. Rows already there stay, so importing the same file twice
// gives each constituent twice. The mode isn't tested here; OnImport does that.
int CDialogConstituents::ImportFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString message = QStringLiteral("The constituents could not be read from [%1]: %2. The grid was left as it was.")
                                    .arg(path, file.errorString());
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Tides] ") + message);
        QMessageBox::warning(this, windowTitle(), message);
        return 0;
    }
    std::vector<STidalConstituentRefusal> refused;
    const std::vector<STidalConstituentRow> rows = ReadTidalConstituents(file.readAll(), &refused);
    for (const STidalConstituentRow& row : rows) {
        const int r = m_grid->rowCount();
        m_grid->insertRow(r);
        m_grid->setItem(r, 0, GridCell(row.name));
        m_grid->setItem(r, 1, GridCell(QString::asprintf("%.4f", row.amplitude)));
        m_grid->setItem(r, 2, GridCell(QString::asprintf("%.2f", row.phase)));
    }
    // A line left out is told with its number and why, so that no constituent goes missing from
    // a station's predictions unseen.
    if (!refused.empty() || rows.empty()) {
        QString message;
        if (refused.empty()) {
            message = QStringLiteral("No constituent was read from [%1]: it holds no lines of name, amplitude and phase.").arg(path);
        } else {
            // Limits the message to ten refused lines and counts the rest: with 12 refusals, ten
            // are written out and followed by "2 more".
            constexpr std::size_t kListed = 10;
            QStringList lines;
            // The line number is filled in first, then text and reason in a single arg call. Qt
            // replaces both in one pass, so a "%3" inside the text read from the file isn't taken
            // for a place marker.
            for (std::size_t i = 0; i < refused.size() && i < kListed; ++i)
                lines << QStringLiteral("line %1 \"%2\": %3").arg(refused[i].line).arg(refused[i].text, refused[i].reason);
            if (refused.size() > kListed)
                lines << QStringLiteral("%1 more").arg(refused.size() - kListed);
            // The joined lines go in last, so percent signs quoted from the file can't be replaced
            // by a later arg.
            message = QStringLiteral("%1 constituent(s) read from [%2]; %3 line(s) refused and left out of the grid: %4.")
                          .arg(rows.size())
                          .arg(path)
                          .arg(refused.size())
                          .arg(lines.join(QStringLiteral("; ")));
        }
        WriteLogText(GetTimeSeconds(), LOG_WARNING, QStringLiteral("General"), QStringLiteral("[Tides] ") + message);
        QMessageBox::warning(this, windowTitle(), message);
    }
    return static_cast<int>(rows.size());
}

void CDialogConstituents::OnImport()
{
    if (m_mode == Mode::Browsing)
        return;
    SFileRequest request;
    const QStringList chosen = ChooseFiles(this, request);
    if (!chosen.isEmpty())
        ImportFile(chosen.first());
}

// Writes the grid as it stands, unsaved edits included, with one constituent per line, tabs
// between the cells and the system's local 8-bit encoding. The texts aren't passed through
// Validate, and a missing cell becomes an empty field.
void CDialogConstituents::OnExport()
{
    if (m_mode == Mode::Browsing || m_grid->rowCount() == 0)
        return;
    SFileRequest request;
    request.save = true;
    const QStringList chosen = ChooseFiles(this, request);
    if (chosen.isEmpty())
        return;
    QByteArray text;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 3; ++c)
            cells << (m_grid->item(r, c) ? m_grid->item(r, c)->text() : QString());
        text += (cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n")).toLocal8Bit();
    }
    QString why;
    if (!WriteWholeFile(chosen.first(), text, &why)) {
        const QString message = QStringLiteral("The constituents could not be written to [%1] (%2); a file that was there is "
                                               "left as it was.").arg(chosen.first(), why);
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Tides] ") + message);
        QMessageBox::warning(this, windowTitle(), message);
    }
}

// Checks the fields, then the grid, and reports only the first problem found. The number tests in
// the chain also fill datum and offset, so the caller may use the two only when the result is
// true.
bool CDialogConstituents::Validate(double& datum, double& offset)
{
    const char* problem = nullptr;
    if (m_name->text().isEmpty())
        problem = "Please enter a name for the tidal station.";
    else if (m_datum->text().isEmpty())
        problem = "Please enter a datum or offset for the tidal station.";
    else if (m_country->currentIndex() < 0 || m_country->currentData().toInt() == 0)
        problem = "Please select a country for the tidal station.";
    else if (!StationNumber(m_datum->text(), datum))
        problem = "Please enter the datum as a number with a decimal point, for example 1.5.";
    else if (!StationNumber(m_timezone->text(), offset))
        problem = "Please enter the time zone as a number of hours with a decimal point, for example -5.0.";
    if (problem) {
        QMessageBox::warning(this, windowTitle(), QString::fromLatin1(problem));
        return false;
    }
    // Every constituent's amplitude and phase must be a number: one stored as 0 would go into
    // the predictions unseen.
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        // A cell without an item reads as empty text, which StationNumber refuses, so an
        // incomplete row can't be saved.
        auto cell = [&](int c) { return m_grid->item(r, c) ? m_grid->item(r, c)->text() : QString(); };
        double value = 0.0;
        QString message;
        // Amplitudes of "0,412" and "-0.1" are both refused, the first because it doesn't parse
        // and the second because it is below 0. The phase below only has to be a number, so -30 or
        // 400 passes.
        if (!StationNumber(cell(1), value) || value < 0.0)
            message = QStringLiteral("Please enter the amplitude of %1 (row %2) as a number with a decimal point, not "
                                     "below 0, for example 0.412.");
        else if (!StationNumber(cell(2), value))
            message = QStringLiteral("Please enter the phase of %1 (row %2) as a number of degrees with a decimal point, "
                                     "for example 120.5.");
        if (!message.isEmpty()) {
            // The row is counted from 1 for the reader, so grid row 0 is reported as row 1.
            QMessageBox::warning(this, windowTitle(), message.arg(cell(0)).arg(r + 1));
            return false;
        }
    }
    return true;
}

// Writes the station and its whole grid in one transaction and returns true only after the dialog
// is back in browsing mode. The new number stays in a local variable until then, so a failed save
// leaves m_station and the mode as they were and the user can try again.
bool CDialogConstituents::Save()
{
    double datum = 0.0, offset = 0.0;
    if (!Validate(datum, offset))
        return false;
    CSQLite db;
    if (!OpenStationsDb(m_cfg, db))
        return false;
    const int country = m_country->currentData().toInt();
    // Uses m_units rather than the box's current entry; ShowStation and the box's activated signal
    // keep the two together.
    const double level = UnitsToMetres(m_units, datum);
    const bool adding = m_mode == Mode::Adding;
    std::int32_t station = m_station;
    bool done = db.ExecuteA("BEGIN") == 0;
    if (done && adding) {
        int last = 0;
        // A new station gets the highest number plus one, for example 58 after 57. The count
        // starts from 0, so the first number is 1 and never the 0 that means no station.
        if (db.QueryA("SELECT MAX(numId) as numRecord FROM tblTidalStations;") == 1)
            db.GetFieldInt("numRecord", last);
        // Only one row is read from the query, so it is ended explicitly before the same
        // connection prepares the INSERT.
        db.EndQuery();
        station = last + 1;
        done = db.PrepareA("INSERT INTO tblTidalStations ( numId, numCountry, numUnits, strStation, dblLevel, "
                           "dblOffset ) VALUES ( ?1, ?2, ?3, ?4, ?5, ?6 )") == 0 &&
               db.BindInt(1, station) == 0 && db.BindInt(2, country) == 0 && db.BindInt(3, m_units) == 0 &&
               db.BindString(4, m_name->text()) == 0 && db.BindDouble(5, level) == 0 &&
               db.BindDouble(6, offset) == 0 && db.Step() == 0;
    } else if (done) {
        done = db.PrepareA("UPDATE tblTidalStations SET strStation = ?1, numCountry = ?2, numUnits = ?3, dblLevel = "
                           "?4, dblOffset = ?5 WHERE ( numId = ?6 )") == 0 &&
               db.BindString(1, m_name->text()) == 0 && db.BindInt(2, country) == 0 && db.BindInt(3, m_units) == 0 &&
               db.BindDouble(4, level) == 0 && db.BindDouble(5, offset) == 0 && db.BindInt(6, station) == 0 &&
               db.Step() == 0;
    }
    // The constituents of the grid replace the station's rows.
    done = done && db.PrepareA("DELETE FROM tblTidalConstituents WHERE numStation = ?1") == 0 &&
           db.BindInt(1, station) == 0 && db.Step() == 0;
    // The loop stops at the first row that can't be written. The rollback below then brings back
    // the station's earlier constituents, which were deleted just before.
    for (int r = 0; done && r < m_grid->rowCount(); ++r) {
        auto cell = [&](int c) { return m_grid->item(r, c) ? m_grid->item(r, c)->text() : QString(); };
        double amplitude = 0.0, phase = 0.0;
        // Both were checked by Validate.
        StationNumber(cell(1), amplitude);
        StationNumber(cell(2), phase);
        done = db.PrepareA("INSERT INTO tblTidalConstituents ( numStation, strConstituent, dblAmplitude, dblPhase ) "
                           "VALUES ( ?1, ?2, ?3, ?4 )") == 0 &&
               db.BindInt(1, station) == 0 && db.BindString(2, cell(0)) == 0 && db.BindDouble(3, amplitude) == 0 &&
               db.BindDouble(4, phase) == 0 && db.Step() == 0;
    }
    const QString error = db.GetErrorText();
    db.ExecuteA(done ? "COMMIT" : "ROLLBACK");
    db.Close();
    if (!done) {
        // Nothing was written; the dialog stays in its mode.
        QMessageBox::warning(this, windowTitle(), error);
        return false;
    }
    m_station = station;
    // The order matters: the list must be rebuilt before the station can be marked in it, because
    // a new station has no item until then. ShowStation comes last and shows what was actually
    // stored.
    FillList();
    SetMode(Mode::Browsing);
    SelectInList(m_station);
    ShowStation(m_station);
    return true;
}

// While editing, the button only saves, and the dialog stays open whether that succeeds or not; a
// further click in browsing mode closes it. Before closing, the station is read again, so fields
// and grid match the database.
void CDialogConstituents::OnOK()
{
    if (m_mode != Mode::Browsing) {
        Save();
        return;
    }
    if (m_station != 0)
        ShowStation(m_station);
    accept();
}

// While editing, this drops the changes and stays open; only in browsing mode does it close the
// dialog. Nothing has to be undone in the database, since edits live in the widgets until Save.
void CDialogConstituents::OnCancel()
{
    if (m_mode == Mode::Browsing) {
        QDialog::reject();
        return;
    }
    SetMode(Mode::Browsing);
    // Adding has set m_station to 0, so the station to go back to is taken from the list, where it
    // is still marked. If none is marked, the texts return to the placeholders they had when the
    // dialog opened.
    m_station = MarkedStation();
    if (m_station != 0) {
        ShowStation(m_station);
    } else {
        m_name->setText(QStringLiteral("N/A"));
        m_datum->setText(QStringLiteral("N/A"));
        m_timezone->setText(QStringLiteral("N/A"));
        m_grid->setRowCount(0);
    }
}

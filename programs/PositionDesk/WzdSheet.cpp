/*
 * Runs the batch conversion wizard, whose pages gather the user's choices in the sheet's one
 * settings object and read it in nextId to choose the path. Text files go through the layout page
 * and databases through the table page, both then through the preview; shape files go from the
 * destination system straight to the start page. There Finish starts a worker thread, which reads
 * the same settings and reports by posted window messages that the page handles in event(). The
 * worker has to be joined before the sheet's members are destroyed.
 */
#include "PositionDesk/WzdSheet.h"
#include "PositionDesk/ConvertShp.h"
#include "PositionDesk/DatabaseConversion.h"
#include "PositionDesk/DialogDatabase.h"
#include "PositionDesk/PositionDeskApp.h"
#include "PositionDesk/TextConversion.h"
#include "platform/SyncEvent.h"
#include "platform/WindowMessage.h"
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Counting from 1 makes kStart 10, in step with CWzdPage10. The pages are registered under these
// ids, and nextId returns them to choose the route.
enum PageId { kType = 1, kFiles, kDataSource, kSourceSystem, kDestinationSystem, kLayout, kTable, kEmpty, kPreview,
              kStart };

// Makes the control number the object name, by which the widget can be looked up. A number is
// unique only within its page: 1101 is the destination file on one page and the source grid on
// another.
template <typename W>
W* Numbered(W* widget, int number)
{
    widget->setObjectName(QString::number(number));
    return widget;
}

QLabel* AddLabel(QVBoxLayout* layout, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

// A read-only edit with a button beside it.
QPushButton* AddPicker(QVBoxLayout* layout, QLineEdit*& edit, int editId, const QString& button, int buttonId,
                       QWidget* parent)
{
    auto* row = new QHBoxLayout;
    // Sets the caller's member through the reference, so handlers connected afterwards can use it.
    // Read-only is the default here; the database page lifts it again for the edits that accept
    // typing.
    edit = Numbered(new QLineEdit(parent), editId);
    edit->setReadOnly(true);
    auto* b = Numbered(new QPushButton(button, parent), buttonId);
    row->addWidget(edit, 1);
    row->addWidget(b);
    layout->addLayout(row);
    return b;
}

// Works only once the page has been added to the sheet, because until then window() is the page
// itself and the cast would be wrong. Page constructors therefore call it only inside handlers
// that run later.
CWzdSheet* SheetOf(const QWizardPage* page)
{
    return static_cast<CWzdSheet*>(page->window());
}

// True when both paths name one file: the same text, or the same file reached another way.
bool SameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    // Device and inode together identify a file, so a symbolic or hard link to the source is
    // recognised too. When either path cannot be read by stat, as with a destination that does not
    // exist yet, the absolute paths are compared instead.
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// ---------------------------------------------------------------------------------------------

class CWzdPage01 : public QWizardPage {
public:
    CWzdPage01()
    {
        setTitle(QStringLiteral("Select the type of conversion you want to perform"));
        auto* layout = new QVBoxLayout(this);
        AddLabel(layout, QStringLiteral("Pleas select the type of data you want to convert:"), this);
        const std::pair<int, const char*> buttons[] = {
            {1093, "ASCII textfile or comma separated (CSV) file."},
            {1123, "ESRI Shape File (SHP)."},
            {1125, "SQLite database file or other ODBC compatible database."},
        };
        // The index doubles as the SWzdSettings::Kind value, so the buttons have to stay in the
        // order text file 0, shape file 1, database 2.
        for (int kind = 0; kind < 3; ++kind) {
            m_radio[kind] = Numbered(new QRadioButton(QString::fromLatin1(buttons[kind].second), this),
                                     buttons[kind].first);
            layout->addWidget(m_radio[kind]);
            // Written at the click instead of in validatePage, because nextId reads the kind from
            // the settings to tell which page follows.
            connect(m_radio[kind], &QRadioButton::clicked, this, [this, kind] { SheetOf(this)->settings.kind = kind; });
        }
        layout->addStretch();
    }
    // The clamp keeps the index inside m_radio: a kind of 5 checks button 2 and leaves the setting
    // as it is. setChecked emits no clicked signal, so showing the page does not write to the
    // settings.
    void initializePage() override { m_radio[std::clamp(SheetOf(this)->settings.kind, 0, 2)]->setChecked(true); }
    int nextId() const override
    {
        return SheetOf(this)->settings.kind == SWzdSettings::Database ? kDataSource : kFiles;
    }

private:
    QRadioButton* m_radio[3] = {};
};

// ---------------------------------------------------------------------------------------------

class CWzdPage02 : public QWizardPage {
public:
    CWzdPage02()
    {
        setTitle(QStringLiteral("Select the source and destination files used during conversion"));
        auto* layout = new QVBoxLayout(this);
        AddLabel(layout, QStringLiteral("Select Source File (To convert from):"), this);
        auto* source = AddPicker(layout, m_source, 1126, QStringLiteral("Browse..."), 1127, this);
        AddLabel(layout, QStringLiteral("Select Destination File (To convert to):"), this);
        auto* destination = AddPicker(layout, m_destination, 1101, QStringLiteral("Browse..."), 1102, this);
        layout->addStretch();
        connect(source, &QPushButton::clicked, this, [this] { Browse(false); });
        connect(destination, &QPushButton::clicked, this, [this] { Browse(true); });
    }
    void initializePage() override
    {
        m_source->setText(SheetOf(this)->settings.sourcePath);
        m_destination->setText(SheetOf(this)->settings.destinationPath);
    }
    // The wizard calls this on Next and stays on the page when it returns false. The paths reach
    // the settings only after all the checks have passed, so a refusal leaves the earlier ones in
    // place.
    bool validatePage() override
    {
        CWzdSheet* sheet = SheetOf(this);
        const QString source = m_source->text(), destination = m_destination->text();
        if (source.isEmpty() || destination.isEmpty()) {
            sheet->Message(QStringLiteral("You did not specify a valid filename."));
            return false;
        }
        if (SameFile(source, destination)) {
            sheet->Message(QStringLiteral("You cannot specify the same file as source and destination file."));
            return false;
        }
        // Only tests that the source can be read at this moment; the QFile closes itself on
        // return.
        QFile probe(source);
        if (!probe.open(QIODevice::ReadOnly)) {
            sheet->Message(
                QStringLiteral("Failed to open input file, please check filename and make sure it is accessible."));
            return false;
        }
        sheet->settings.sourcePath = source;
        sheet->settings.destinationPath = destination;
        return true;
    }
    int nextId() const override { return kSourceSystem; }

private:
    // The kind chosen on the first page decides the filter and the default suffix, "shp" for shape
    // files and "txt" otherwise. An empty path means that the dialog was cancelled, and the edit
    // then keeps its text.
    void Browse(bool save)
    {
        CWzdSheet* sheet = SheetOf(this);
        const bool shapes = sheet->settings.kind == SWzdSettings::ShapeFile;
        const QString filter = shapes ? QStringLiteral("ESRI Shape Files (*.shp)")
                                      : QStringLiteral("All Files (*);;CSV Files (*.csv);;TXT/ASCII Files (*.txt)");
        const QString path = sheet->chooseFile(save, filter, shapes ? QStringLiteral("shp") : QStringLiteral("txt"));
        if (!path.isEmpty())
            (save ? m_destination : m_source)->setText(path);
    }

    QLineEdit* m_source = nullptr;
    QLineEdit* m_destination = nullptr;
};

// ---------------------------------------------------------------------------------------------

class CWzdPage03 : public QWizardPage {
public:
    // Both modes end in one value, the text of m_connection: a typed or browsed path rewrites it
    // through textChanged, while ODBC mode lets the user edit it directly. The test button and
    // validatePage therefore read m_connection alone, whichever radio button is checked.
    CWzdPage03()
    {
        setTitle(QStringLiteral("Select the database source or file to be converted"));
        auto* layout = new QVBoxLayout(this);
        m_fileMode = Numbered(new QRadioButton(QStringLiteral("Select SQLite database file"), this), 1093);
        layout->addWidget(m_fileMode);
        auto* browse = AddPicker(layout, m_path, 1130, QStringLiteral("Browse..."), 1099, this);
        m_path->setReadOnly(false);
        m_browse = browse;
        m_odbcMode = Numbered(new QRadioButton(QStringLiteral("Specify ODBC datasource"), this), 1129);
        layout->addWidget(m_odbcMode);
        m_test = AddPicker(layout, m_connection, 1118, QStringLiteral("Test..."), 1115, this);
        m_connection->setReadOnly(false);
        layout->addStretch();
        m_fileMode->setChecked(true);
        // Needed because setChecked emits no clicked signal. It touches m_path, m_browse and
        // m_connection, so it has to come after all three have been created.
        SetMode(true);
        connect(m_fileMode, &QRadioButton::clicked, this, [this] { SetMode(true); });
        connect(m_odbcMode, &QRadioButton::clicked, this, [this] { SetMode(false); });
        connect(m_path, &QLineEdit::textChanged, this,
                [this](const QString& path) { m_connection->setText(databaseconversion::SQLiteConnection(path)); });
        connect(browse, &QPushButton::clicked, this, [this] {
            const QString path = SheetOf(this)->chooseFile(
                false, QStringLiteral("SQLite Database Files (*.db *.sqlite *.sqlite3);;All Files (*)"), QString());
            if (!path.isEmpty())
                m_path->setText(path);
        });
        connect(m_test, &QPushButton::clicked, this, [this] {
            if (SheetOf(this)->TestConnection(m_connection->text()))
                SheetOf(this)->Message(QStringLiteral("Connection OK!"));
        });
    }
    // Restores the connection text only; the path edit is not worked out from it. An empty setting
    // leaves the page as it stands.
    void initializePage() override
    {
        if (!SheetOf(this)->settings.connection.isEmpty())
            m_connection->setText(SheetOf(this)->settings.connection);
    }
    // The text is stored before the test, so the settings hold it even when the test fails and the
    // wizard stays on this page.
    bool validatePage() override
    {
        CWzdSheet* sheet = SheetOf(this);
        sheet->settings.connection = m_connection->text();
        return sheet->TestConnection(sheet->settings.connection);
    }
    int nextId() const override { return kSourceSystem; }

private:
    void SetMode(bool file)
    {
        m_path->setEnabled(file);
        m_browse->setEnabled(file);
        m_connection->setEnabled(!file);
    }

    QRadioButton* m_fileMode = nullptr;
    QRadioButton* m_odbcMode = nullptr;
    QLineEdit* m_path = nullptr;
    QLineEdit* m_connection = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_test = nullptr;
};

// ---------------------------------------------------------------------------------------------

// The source (page 4) and destination (page 5) systems.
class CWzdSystemPage : public QWizardPage {
public:
    // One class serves both sides. The flag picks the texts and control numbers here and, through
    // GridId and DatumId, the half of the settings that the page edits.
    explicit CWzdSystemPage(bool destination) : m_destinationSide(destination)
    {
        setTitle(destination ? QStringLiteral("Select the destination coordinate system to convert to")
                             : QStringLiteral("Select the source coordinate system used"));
        auto* layout = new QVBoxLayout(this);
        AddLabel(layout,
                 destination
                     ? QStringLiteral("Select the destination map grid, or keep untouched if it is Latitude / Longitude:")
                     : QStringLiteral("Select the map grid used in the file, or keep untouched if it is Latitude / "
                                      "Longitude:"),
                 this);
        auto* grid = AddPicker(layout, m_grid, destination ? 1109 : 1101, QStringLiteral("Select..."), 1111, this);
        AddLabel(layout,
                 destination ? QStringLiteral("If Latitude / Longitude, please select the destination map datum:")
                             : QStringLiteral("If Latitude / Longitude, please select the map datum used in the file:"),
                 this);
        auto* datum = AddPicker(layout, m_datum, destination ? 1110 : 1105, QStringLiteral("Select..."), 1112, this);
        layout->addStretch();
        connect(grid, &QPushButton::clicked, this, [this] {
            // The callback works on copies, so a cancelled selection leaves the settings alone. It
            // can change the datum along with the grid, which is why both are taken over. When no
            // callback is set, the button does nothing.
            std::int32_t g = GridId(), d = DatumId();
            if (SheetOf(this)->selectGrid && SheetOf(this)->selectGrid(g, d)) {
                GridId() = g;
                DatumId() = d;
                Refresh();
            }
        });
        connect(datum, &QPushButton::clicked, this, [this] {
            std::int32_t d = DatumId();
            if (SheetOf(this)->selectDatum && SheetOf(this)->selectDatum(d)) {
                // Choosing a datum means latitude and longitude, and that is expressed by grid 0:
                // the later pages test the grid id for their labels, the preview format and the
                // choice of coordinate format.
                GridId() = 0;
                DatumId() = d;
                Refresh();
            }
        });
    }
    void initializePage() override { Refresh(); }
    // One id is enough, since 0 means none: grid 0 with datum 7 passes, grid 0 with datum 0 is
    // refused. There is nothing to copy here, as the select handlers have already written to the
    // settings.
    bool validatePage() override
    {
        if (GridId() != 0 || DatumId() != 0)
            return true;
        SheetOf(this)->Message(m_destinationSide
                                   ? QStringLiteral("You have to select either a destination map grid or map datum to "
                                                    "perform translations")
                                   : QStringLiteral("You have to select either a source map grid or map datum to "
                                                    "perform translations"));
        return false;
    }
    // The source page always leads to the destination page. From there a text file needs its
    // columns chosen and a database its table and fields, while a shape file skips those pages and
    // the preview.
    int nextId() const override
    {
        if (!m_destinationSide)
            return kDestinationSystem;
        switch (SheetOf(this)->settings.kind) {
        case SWzdSettings::TextFile: return kLayout;
        case SWzdSettings::ShapeFile: return kStart;
        default: return kTable;
        }
    }

private:
    // Returns a reference into the sheet's settings, so an assignment to GridId() in a handler
    // changes the run's settings at once.
    std::int32_t& GridId()
    {
        SWzdSettings& s = SheetOf(this)->settings;
        return m_destinationSide ? s.destinationGrid : s.sourceGrid;
    }
    std::int32_t& DatumId()
    {
        SWzdSettings& s = SheetOf(this)->settings;
        return m_destinationSide ? s.destinationDatum : s.sourceDatum;
    }
    // Looks up both names again, because choosing a grid can change the datum and choosing a datum
    // clears the grid.
    void Refresh()
    {
        QString grid, datum;
        SheetOf(this)->App().GetGridName(GridId(), grid);
        SheetOf(this)->App().GetDatumName(DatumId(), datum);
        m_grid->setText(grid);
        m_datum->setText(datum);
    }

    bool m_destinationSide;
    QLineEdit* m_grid = nullptr;
    QLineEdit* m_datum = nullptr;
};

// ---------------------------------------------------------------------------------------------

class CWzdPage06 : public QWizardPage {
public:
    CWzdPage06()
    {
        setTitle(QStringLiteral("Select source file fields and format"));
        auto* layout = new QGridLayout(this);
        auto add = [&](int row, const char* text, QComboBox*& box, int id) {
            layout->addWidget(new QLabel(QString::fromLatin1(text), this), row, 0);
            box = Numbered(new QComboBox(this), id);
            layout->addWidget(box, row, 1);
        };
        add(0, "Field Separator (select \"autodetect\" if unknown):", m_separator, 1150);
        add(1, "Longitude or Easting field:", m_x, 1107);
        add(2, "Latitude or Northing field:", m_y, 1148);
        add(3, "Altitude field (optional):", m_altitude, 1108);
        add(4, "Specify the latitude and longitude format of the input file:", m_format, 1122);
        m_headers = Numbered(new QCheckBox(QStringLiteral("The file contains column headers"), this), 1106);
        layout->addWidget(m_headers, 5, 0, 1, 2);
        // How Autodetect split the file, where the surveyor may have meant another split.
        m_note = new QLabel(this);
        m_note->setObjectName(QStringLiteral("splitNote"));
        m_note->setWordWrap(true);
        layout->addWidget(m_note, 6, 0, 1, 2);
        layout->setRowStretch(7, 1);
        // The position of an item is the stored value, format 0 to 4 here and separatorChoice 0 to
        // 5 below. Semicolon, for example, stands at index 2, which is choice 2 in the settings. A
        // new order would change what the stored numbers mean.
        m_format->addItems({"Decimal degrees ( DDD.DDDDDD )", "Degrees, minutes ( DDD MM.MMM )",
                            "Degrees, minutes, no spaces ( DDDMM.MMM )", "Degrees, minutes and seconds ( DDD MM SS.SS )",
                            "Degrees, minutes and seconds, no spaces ( DDDMMSS.SS )"});
        m_separator->addItems({"Autodetect", "Comma Separated", "Semicolon Separated", "Pipe Separated",
                               "Space Separated", "Tab Separated"});
    }
    void initializePage() override
    {
        SWzdSettings& s = SheetOf(this)->settings;
        // The coordinate format concerns latitude and longitude texts, so it can be changed only
        // while the source has no grid.
        m_format->setEnabled(s.sourceGrid == 0);
        m_x->clear();
        m_y->clear();
        m_altitude->clear();
        // With "N/A" at index 0, the altitude index equals the one-based column number and 0 means
        // no altitude. The X and Y lists start directly with the first column, so their index is
        // one less than the column number.
        m_altitude->addItem(QStringLiteral("N/A"));
        QStringList names;
        if (textconversion::ReadFieldNames(s, names)) {
            m_x->addItems(names);
            m_y->addItems(names);
            m_altitude->addItems(names);
        }
        m_note->setText(s.splitNote);
        m_note->setVisible(!s.splitNote.isEmpty());
        m_x->setCurrentIndex(s.xColumn - 1);
        m_y->setCurrentIndex(s.yColumn - 1);
        // A stored column that the file does not have falls back to "N/A". With two fields the
        // list has three entries, so the default column 3 becomes 0; with three fields it has
        // four, and 3 selects the third field.
        m_altitude->setCurrentIndex(s.altitudeColumn < m_altitude->count() ? s.altitudeColumn : 0);
        m_separator->setCurrentIndex(s.separatorChoice);
        m_format->setCurrentIndex(s.format);
        m_headers->setChecked(s.headers != 0);
    }
    bool validatePage() override
    {
        SWzdSettings& s = SheetOf(this)->settings;
        s.xColumn = m_x->currentIndex() + 1;
        s.yColumn = m_y->currentIndex() + 1;
        // A combo box without a selection reports -1, which has to become 0, the value for no
        // altitude.
        s.altitudeColumn = std::max(0, m_altitude->currentIndex());
        s.separatorChoice = m_separator->currentIndex();
        s.format = m_format->currentIndex();
        s.headers = m_headers->isChecked() ? 1 : 0;
        return true;
    }
    int nextId() const override { return kPreview; }

private:
    QComboBox* m_separator = nullptr;
    QComboBox* m_x = nullptr;
    QComboBox* m_y = nullptr;
    QComboBox* m_altitude = nullptr;
    QComboBox* m_format = nullptr;
    QCheckBox* m_headers = nullptr;
    QLabel* m_note = nullptr;
};

// ---------------------------------------------------------------------------------------------

class CWzdPage07 : public QWizardPage {
public:
    CWzdPage07()
    {
        setTitle(QStringLiteral("Select database table and fields"));
        auto* layout = new QGridLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Database Table:"), this), 0, 0);
        m_table = Numbered(new QComboBox(this), 1122);
        layout->addWidget(m_table, 0, 1);
        // Rows 0 and 1 are the source fields, rows 2 and 3 the destination fields, and in each
        // pair latitude or northing comes before longitude or easting. The labels and validatePage
        // depend on this order.
        for (int i = 0; i < 4; ++i) {
            m_labels[i] = Numbered(new QLabel(this), 1136 + i);
            m_fields[i] = Numbered(new QComboBox(this), 1131 + i);
            layout->addWidget(m_labels[i], i + 1, 0);
            layout->addWidget(m_fields[i], i + 1, 1);
        }
        layout->setRowStretch(5, 1);
        // The activated signal comes from a choice by the user and not from setCurrentIndex, so
        // filling the table list in initializePage does not ask for columns.
        connect(m_table, &QComboBox::activated, this, [this](int) { OnTable(); });
    }
    void initializePage() override
    {
        const SWzdSettings& s = SheetOf(this)->settings;
        // Set on each call, ahead of the early return below, because the grids may have been
        // changed on the system pages while the connection stayed the same.
        m_labels[0]->setText(s.sourceGrid ? QStringLiteral("Source Northing Field:") : QStringLiteral("Source Latitude Field:"));
        m_labels[1]->setText(s.sourceGrid ? QStringLiteral("Source Easting Field:") : QStringLiteral("Source Longitude Field:"));
        m_labels[2]->setText(s.destinationGrid ? QStringLiteral("Destination Northing Field:")
                                               : QStringLiteral("Destination Latitude Field:"));
        m_labels[3]->setText(s.destinationGrid ? QStringLiteral("Destination Easting Field:")
                                               : QStringLiteral("Destination Longitude Field:"));
        // With an unchanged connection the lists are kept, so the table and fields already chosen
        // survive a way back through the earlier pages and the database is not queried again.
        if (m_filled == s.connection)
            return;
        m_filled = s.connection;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QStringList tables;
        databaseconversion::ListTables(s.connection, tables);
        QApplication::restoreOverrideCursor();
        m_table->clear();
        m_table->addItems(tables);
        // Adding items to an empty combo box selects the first one. Clearing that selection makes
        // the user choose a table, shows the placeholder and gives validatePage the -1 it tests
        // for.
        m_table->setCurrentIndex(-1);
        m_table->setPlaceholderText(QStringLiteral("Select Table..."));
        for (QComboBox* f : m_fields)
            f->clear();
    }
    bool validatePage() override
    {
        CWzdSheet* sheet = SheetOf(this);
        if (m_table->currentIndex() < 0) {
            sheet->Message(QStringLiteral("You have to select a database table first."));
            return false;
        }
        QString f[4];
        for (int i = 0; i < 4; ++i) {
            f[i] = m_fields[i]->currentIndex() >= 0 ? m_fields[i]->currentText() : QString();
            if (f[i].isEmpty()) {
                sheet->Message(QStringLiteral("You have to select the source and destination database fields first."));
                return false;
            }
        }
        // With source fields LAT and LON, a destination pair of LAT and LON2 is refused because
        // f[2] equals f[0]. The two destination fields must differ as well, or one result would
        // take the place of the other.
        if (f[2] == f[0] || f[2] == f[1] || f[3] == f[0] || f[3] == f[1] || f[2] == f[3]) {
            sheet->Message(QStringLiteral("The destination fields must be two other fields than the source fields; "
                                          "the source values would be lost."));
            return false;
        }
        SWzdSettings& s = sheet->settings;
        s.table = m_table->currentText();
        s.sourceField1 = f[0];
        s.sourceField2 = f[1];
        s.destinationField1 = f[2];
        s.destinationField2 = f[3];
        return true;
    }
    int nextId() const override { return kPreview; }

private:
    // Refills all four field boxes with the columns of the chosen table and drops the earlier
    // field choices, which may not exist in this one.
    void OnTable()
    {
        QStringList columns;
        databaseconversion::ListColumns(SheetOf(this)->settings.connection, m_table->currentText(), columns);
        for (QComboBox* f : m_fields) {
            f->clear();
            f->addItems(columns);
            f->setCurrentIndex(-1);
            f->setPlaceholderText(QStringLiteral("Select Field..."));
        }
    }

    QComboBox* m_table = nullptr;
    QLabel* m_labels[4] = {};
    QComboBox* m_fields[4] = {};
    // A starting value that differs from a real connection text, the empty one included, so that
    // the first visit does not take the early return in initializePage.
    QString m_filled = QStringLiteral("\x01");
};

// ---------------------------------------------------------------------------------------------

class CWzdPage08 : public QWizardPage {
public:
    CWzdPage08() { setTitle(QString()); }
};

class CWzdPage09 : public QWizardPage {
public:
    CWzdPage09()
    {
        setTitle(QStringLiteral("Preview and check source coordinates"));
        auto* layout = new QVBoxLayout(this);
        m_list = Numbered(new QTreeWidget(this), 1113);
        m_list->setRootIsDecorated(false);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setAllColumnsShowFocus(true);
        layout->addWidget(m_list, 1);
        AddLabel(layout,
                 QStringLiteral("If the source coordinates in the table above are correct, press 'Finish' to start "
                                "conversion, or press 'Back' to change settings."),
                 this);
    }
    void initializePage() override
    {
        CWzdSheet* sheet = SheetOf(this);
        const SWzdSettings& s = sheet->settings;
        QStringList headers = s.sourceGrid ? QStringList{"Easting", "Northing"} : QStringList{"Longitude", "Latitude"};
        if (s.altitudeColumn > 0)
            headers << QStringLiteral("Altitude");
        m_list->clear();
        m_list->setHeaderLabels(headers);
        // Shares the width evenly after taking off 25 pixels, with a minimum of 60 for each
        // column. A viewport of 625 with three columns gives 200 each; one of 145 would give 40
        // and is raised to 60.
        const int width = std::max(60, (m_list->viewport()->width() - 25) / static_cast<int>(headers.size()));
        for (int c = 0; c < headers.size(); ++c)
            m_list->setColumnWidth(c, width);
        if (s.kind == SWzdSettings::TextFile) {
            for (const QStringList& row : textconversion::ReadPreview(s))
                m_list->addTopLevelItem(new QTreeWidgetItem(row));
            return;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::vector<std::pair<double, double>> rows;
        QString message;
        const bool ok = databaseconversion::ReadPreview(s, rows, message);
        // Restored before a failure is reported below, so that the message does not appear under
        // the wait cursor.
        QApplication::restoreOverrideCursor();
        const char* format = s.sourceGrid ? "%3.2f" : "%3.6f";
        // The pair holds latitude or northing first, but the columns start with longitude or
        // easting, so f2 goes into the first cell. Inserting at 0 also turns the order round: rows
        // read as 1, 2, 3 are listed as 3, 2, 1.
        for (const auto& [f1, f2] : rows)
            m_list->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{QString::asprintf(format, f2),
                                                                          QString::asprintf(format, f1)}));
        if (!ok)
            sheet->Message(message);
    }
    int nextId() const override { return kStart; }

private:
    QTreeWidget* m_list = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------------------------

CWzdSheet::CWzdSheet(CPositionDeskApp& app, const QString& caption, QWidget* parent) : QWizard(parent), m_app(app)
{
    setWindowTitle(caption);
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setPage(kType, new CWzdPage01);
    setPage(kFiles, new CWzdPage02);
    setPage(kDataSource, new CWzdPage03);
    setPage(kSourceSystem, new CWzdSystemPage(false));
    setPage(kDestinationSystem, new CWzdSystemPage(true));
    setPage(kLayout, new CWzdPage06);
    setPage(kTable, new CWzdPage07);
    setPage(kEmpty, new CWzdPage08);
    setPage(kPreview, new CWzdPage09);
    // Kept in a member because accept, reject and the destructor need the worker's state. setPage
    // hands the page to the wizard, which deletes it with its other children.
    m_page10 = new CWzdPage10(this);
    setPage(kStart, m_page10);
    setStartId(kType);
    resize(640, 460);

    // Gives an empty string when the dialog is cancelled, which the callers take as no change. An
    // existing destination is accepted without a question, since the overwrite prompt is turned
    // off.
    chooseFile = [this](bool save, const QString& filter, const QString& suffix) {
        QFileDialog dialog(this, QString(), QString(), filter);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!suffix.isEmpty())
            dialog.setDefaultSuffix(suffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
}

// The worker holds a reference to the settings, a member of this sheet. The pages are deleted as
// child widgets only after the sheet's members are gone, so the join in the page's own destructor
// would come too late.
CWzdSheet::~CWzdSheet()
{
    m_page10->JoinWorker();
}

// A showMessage callback, when set, replaces the message box altogether. Otherwise the box is
// modal and the call returns once the user has closed it.
void CWzdSheet::Message(const QString& text)
{
    if (showMessage) {
        showMessage(text);
        return;
    }
    QMessageBox::warning(this, QString::fromLatin1(CPositionDeskApp::kTitle), text);
}

// Blocks until the dialog closes, and only an accepted dialog counts as success. The test button
// and validatePage of the database page both come through here, so pressing Next tests the
// connection again.
bool CWzdSheet::TestConnection(const QString& connection)
{
    CDialogDatabase dialog(connection, [this](const QString& text) { Message(text); }, this);
    return dialog.exec() == QDialog::Accepted;
}

// Finish arrives here. On the start page the first press starts the run and keeps the wizard open;
// after a completed run IsDone() holds and the next press closes it. An aborted or failed run
// leaves it unset, so Finish starts another run.
void CWzdSheet::accept()
{
    if (currentPage() == m_page10 && !m_page10->IsDone()) {
        if (!m_page10->IsRunning())
            m_page10->StartRun();
        return;
    }
    QWizard::accept();
}

// Closing during a run is put off: the request is noted in closeWhenStopped, the worker is told to
// stop, and event() closes the wizard when the final message arrives.
void CWzdSheet::reject()
{
    if (m_page10->IsRunning()) {
        // The worker still uses the page and the settings: stop it and close when it has ended.
        m_page10->closeWhenStopped = true;
        m_page10->OnCancelOperation();
        return;
    }
    QWizard::reject();
}

// ---------------------------------------------------------------------------------------------

CWzdPage10::CWzdPage10(CWzdSheet* sheet) : m_sheet(sheet)
{
    setTitle(QStringLiteral("Start the coordinate conversion"));
    auto* layout = new QVBoxLayout(this);
    m_progress = Numbered(new QProgressBar(this), 1128);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    m_status = Numbered(new QLabel(this), 1140);
    m_status->setWordWrap(true);
    m_status->setText(QStringLiteral(
        "Conversion has been configured. Please click the \"Finish\" button to start the conversion process."));
    layout->addWidget(m_status);
    m_cancel = Numbered(new QPushButton(QStringLiteral("Cancel Operation"), this), 1056);
    layout->addWidget(m_cancel, 0, Qt::AlignLeft);
    layout->addStretch();
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancelOperation(); });
    m_cancel->setEnabled(false);
}

CWzdPage10::~CWzdPage10()
{
    JoinWorker();
}

// Stops the worker and waits for it; without a worker it returns at once, so a second call does no
// harm. The lock has to be released before the join, because the worker takes it in keepGoing and
// the two threads would otherwise wait for each other.
void CWzdPage10::JoinWorker()
{
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_continue = 0;
    }
    m_worker.join();
    // Texts posted by the worker belong to the page: take them now.
    QCoreApplication::sendPostedEvents(this, CWindowMessage::EventType());
}

void CWzdPage10::initializePage()
{
    UpdateButtons();
}

// Reports the continue flag and not the thread itself: after a cancel this is false at once,
// although the worker may go on until it next asks keepGoing.
bool CWzdPage10::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_continue == 1;
}

bool CWzdPage10::isComplete() const
{
    return !IsRunning();
}

QString CWzdPage10::StatusText() const
{
    return m_status->text();
}

int CWzdPage10::Progress() const
{
    return m_progress->value();
}

// The order matters: completeChanged makes QWizard set its buttons from isComplete, and the states
// set afterwards have the last word. Disabling Back during a run also keeps the user from changing
// the settings that the worker is reading. After a completed run Back stays disabled.
void CWzdPage10::UpdateButtons()
{
    const bool running = IsRunning();
    emit completeChanged();
    if (QAbstractButton* back = m_sheet->button(QWizard::BackButton))
        back->setEnabled(!m_done && !running);
    if (QAbstractButton* finish = m_sheet->button(QWizard::FinishButton))
        finish->setEnabled(!running);
    m_cancel->setEnabled(!m_done && running);
}

// Only clears the flag. The worker sees this at its next keepGoing call, and the texts and buttons
// change when its final message is handled in event().
void CWzdPage10::OnCancelOperation()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_continue = 0;
}

// The text travels as a heap copy in UTF-8 whose ownership passes with the message; event() frees
// it. The copy is needed because the message is handled after this call has returned and its
// temporary is gone.
void CWzdPage10::Post(int code, const QString& text)
{
    PostWindowMessage(this, WM_USER, static_cast<WPARAM>(code),
                      reinterpret_cast<LPARAM>(::strdup(text.toUtf8().constData())));
}

bool CWzdPage10::StartRun()
{
    // A worker from an earlier run may still be joinable, and assigning a new thread to a joinable
    // std::thread ends the program.
    if (m_worker.joinable())
        m_worker.join();
    SWzdSettings& s = m_sheet->settings;
    // The engine is loaded here, so that the worker neither reads geo.db nor shows a message.
    if (!PrepareBatchRun(m_sheet->App(), s)) {
        m_status->setText(QString::fromLatin1(batchtexts::kFailed));
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set before the thread is created, or the worker's first keepGoing could find 0 and abort
        // the run straight away. When PrepareBatchRun fails this point is not reached, so the page
        // does not count as running and Finish can be tried again.
        m_continue = 1;
    }
    // Shared with the thread, because the wait below can give up before the thread has started.
    // The event then has to outlive this function for the Set call.
    auto started = std::make_shared<bvplatform::CSyncEvent>(true, false);
    // The worker reads the settings through a reference, without a copy or a lock, so they must
    // not change or go away during the run. It leaves the widgets alone and reports by posting
    // messages, which are handled on the page's own thread.
    m_worker = std::thread([this, started, &s] {
        started->Set();
        SBatchRun run{s, m_sheet->App(), {}, {}, {}, {}};
        run.keepGoing = [this] {
            std::lock_guard<std::mutex> lock(m_lock);
            return m_continue == 1;
        };
        run.progress = [this](int percent) {
            // The percentage is carried in lParam itself and not as a pointer, unlike the texts
            // sent by Post; event() has to tell the two apart by the code.
            PostWindowMessage(this, WM_USER, UM_CONVERT_PROGRESS, static_cast<LPARAM>(percent));
        };
        run.status = [this](const QString& text) { Post(UM_CONVERT_STATUS, text); };
        run.error = [this](const QString& text) { Post(UM_CONVERT_MESSAGE, text); };
        EBatchEnd end = EBatchEnd::Failed;
        switch (s.kind) {
        case SWzdSettings::TextFile: end = textconversion::Run(run); break;
        case SWzdSettings::ShapeFile: end = CConvertShp(run).Run(); break;
        default: end = databaseconversion::Run(run); break;
        }
        // Exactly one final message is posted per run, and it is the last thing the thread does.
        // An abort and a failure share one code and differ only in their text.
        if (end == EBatchEnd::Completed)
            Post(UM_CONVERT_COMPLETED, QString::fromLatin1(batchtexts::kCompleted));
        else
            Post(UM_CONVERT_STOPPED,
                 QString::fromLatin1(end == EBatchEnd::Aborted ? batchtexts::kAborted : batchtexts::kFailed));
    });
    // The flag is already 1, so this switches the buttons to the running state. If the wait gives
    // up, they keep their state until another update.
    if (started->Wait(10000))
        UpdateButtons();
    return true;
}

// Handles the worker's messages on the page's thread and leaves other event types to QWizardPage.
// Window messages other than WM_USER are swallowed.
bool CWzdPage10::event(QEvent* e)
{
    if (e->type() != CWindowMessage::EventType())
        return QWizardPage::event(e);
    auto* m = static_cast<CWindowMessage*>(e);
    if (m->message != WM_USER)
        return true;
    const int code = static_cast<int>(m->wParam);
    // Has to be dealt with before the cast below, since lParam is a plain number here: 42 would
    // otherwise be taken for an address and passed to free.
    if (code == UM_CONVERT_PROGRESS) {
        m_progress->setValue(static_cast<int>(m->lParam));
        return true;
    }
    char* heap = reinterpret_cast<char*>(m->lParam);
    const QString text = heap ? QString::fromUtf8(heap) : QString();
    // Freed before the switch, so a code without a case loses no memory either. The text has been
    // copied into the QString by then, and free accepts null.
    std::free(heap);
    switch (code) {
    case UM_CONVERT_MESSAGE:
        m_sheet->Message(text);
        break;
    case UM_CONVERT_STATUS:
        m_status->setText(text);
        // The bar starts again from zero with each status text.
        m_progress->setValue(0);
        break;
    case UM_CONVERT_COMPLETED:
    case UM_CONVERT_STOPPED:
        m_status->setText(text);
        // Only a completed run sets m_done, which makes the next Finish close the wizard. After a
        // stop it is 0, so Back becomes available again and Finish restarts.
        if (code == UM_CONVERT_COMPLETED) {
            m_progress->setValue(100);
            m_done = 1;
        } else {
            m_progress->setValue(0);
            m_done = 0;
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Needed after a normal end too, where nobody has cancelled: with the flag left at 1,
            // UpdateButtons would keep Finish and Back disabled.
            m_continue = 0;
        }
        // The wait is short, as this message was the worker's last action. When JoinWorker
        // delivers the message itself, the thread has already been joined, hence the test.
        if (m_worker.joinable())
            m_worker.join();
        UpdateButtons();
        // Carries out the close that CWzdSheet::reject put off, whether the run was stopped or
        // completed before it noticed the cancel. The base class is called directly, so the check
        // for a running worker is not repeated.
        if (closeWhenStopped) {
            closeWhenStopped = false;
            m_sheet->QWizard::reject();
        }
        break;
    default:
        break;
    }
    return true;
}

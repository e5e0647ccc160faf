/*
 * Runs the raw data import as a five-page wizard and then carries out the import itself. The pages
 * share one CRawDataImport, the sheet's run, and a settings store: the first four reload the run
 * from the store when they are entered, and a page that is accepted writes its choices back before
 * the next one loads. The flags of the chosen format decide which pages follow the file list and
 * which controls are enabled. Finish calls ImportFiles, which starts the run on a worker, keeps
 * the window responsive while polling it, and adopts the new files on the calling thread.
 */
#include "formats/ui/PropSheetImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "formats/ImportFormat.h"
#include "foundation/HelperText.h"
#include "foundation/ui/DialogNumericFormat.h"
#include "foundation/ui/WindowHelpers.h"
#include "geodesy/Cfg.h"
#include "geodesy/Projections.h"
#include "geodesy/ui/DialogProjection.h"
#include "foundation/WholeFile.h"

namespace {

// The store is created on first use and then shared by all pages, so a value saved by one page is
// what the next one loads.
QSettings& ImportProfile()
{
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tervaloquine"),
                              QStringLiteral("Bathovista"));
    return settings;
}

// Returns the widget with its own type, so it can be created, named and assigned in one
// expression. The number becomes the object name, by which a widget can be looked up from outside
// these classes.
template <class T> T* Named(T* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// A page reaches the sheet as its wizard.
class CImportPage : public QWizardPage {
protected:
    // The cast is unchecked, so these pages may only be added to a CPropSheetImport. Before
    // setPage has added the page, wizard() is null; the page constructors therefore call this only
    // inside slots that run later.
    CPropSheetImport* Sheet() const { return static_cast<CPropSheetImport*>(wizard()); }
};

// ---- page 1: the format

class CPropPageImport1 : public CImportPage {
public:
    CPropPageImport1()
    {
        setObjectName(QStringLiteral("CPropPageImport1"));
        setTitle(QStringLiteral("Select the format of the file(s) to import"));
        auto* layout = new QVBoxLayout(this);
        m_combo = Named(new QComboBox, 1012);
        for (const CImportFormat& row : RawDataImportFormats())
            m_combo->addItem(row.description, row.code);
        m_help = Named(new QLabel, 1583);
        m_help->setWordWrap(true);
        layout->addWidget(m_combo);
        layout->addWidget(m_help);
        layout->addStretch();
        // Connected after the rows are added, so filling the combo does not set the help text;
        // initializePage does that.
        connect(m_combo, &QComboBox::currentIndexChanged, this,
                [this] { m_help->setText(ImportFormatHelpText(m_combo->currentData().toInt())); });
    }
    void initializePage() override
    {
        CPropSheetImport* sheet = Sheet();
        sheet->LoadSettings();
        // findData gives -1 when the stored code is not in the list, as with the initial -1 for no
        // format chosen. The first row is then selected.
        const int row = m_combo->findData(sheet->run.formatCode);
        m_combo->setCurrentIndex(row >= 0 ? row : 0);
        // Set explicitly because currentIndexChanged is not emitted when the selected row stays
        // the same, for example when row 0 is selected again.
        m_help->setText(ImportFormatHelpText(m_combo->currentData().toInt()));
    }
    bool validatePage() override
    {
        CPropSheetImport* sheet = Sheet();
        sheet->run.formatCode = m_combo->currentData().toInt();
        // Must be saved here, because the files page reloads the run from the store before it
        // filters its list by the format code.
        sheet->SaveSettings();
        return true;
    }
    int nextId() const override { return CPropSheetImport::PAGE_FILES; }

private:
    QComboBox* m_combo;
    QLabel* m_help;
};

// ---- page 2: the files

class CPropPageImport2 : public CImportPage {
public:
    CPropPageImport2()
    {
        setObjectName(QStringLiteral("CPropPageImport2"));
        setTitle(QStringLiteral("Select the file(s) to import"));
        auto* layout = new QGridLayout(this);
        m_folder = Named(new QLineEdit, 1078);
        m_folder->setReadOnly(true);
        auto* browse = Named(new QPushButton(QStringLiteral("Browse...")), 1097);
        layout->addWidget(new QLabel(QStringLiteral("Input Folder:")), 0, 0);
        layout->addWidget(m_folder, 0, 1);
        layout->addWidget(browse, 0, 2);
        m_list = Named(new QTreeWidget, 1452);
        m_list->setRootIsDecorated(false);
        m_list->setHeaderLabels({QStringLiteral("FileName"), QStringLiteral("Size")});
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->header()->setStretchLastSection(false);
        m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        layout->addWidget(m_list, 1, 0, 1, 3);
        auto* buttons = new QHBoxLayout;
        auto* all = Named(new QPushButton(QStringLiteral("Select All")), 1332);
        auto* none = Named(new QPushButton(QStringLiteral("Select None")), 1174);
        auto* refresh = Named(new QPushButton(QStringLiteral("Refresh")), 1420);
        buttons->addWidget(all);
        buttons->addWidget(none);
        buttons->addStretch();
        buttons->addWidget(refresh);
        layout->addLayout(buttons, 2, 0, 1, 3);
        connect(browse, &QPushButton::clicked, this, [this] {
            QString chosen;
            if (BrowseForFolder(m_folder->text(), chosen))
                m_folder->setText(chosen);
            // The list is rebuilt even when the folder dialog was cancelled, which also clears the
            // ticks.
            Refresh();
        });
        connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
        connect(all, &QPushButton::clicked, this, [this] { CheckAll(Qt::Checked); });
        connect(none, &QPushButton::clicked, this, [this] { CheckAll(Qt::Unchecked); });
    }
    void initializePage() override
    {
        CPropSheetImport* sheet = Sheet();
        sheet->LoadSettings();
        m_folder->setText(sheet->run.folder);
        Refresh();
    }
    // Collects the ticked files as full paths in list order, which is by name, and that is the
    // order the run receives them in. With nothing ticked it returns false, so the wizard stays on
    // this page and nothing is saved.
    bool validatePage() override
    {
        CPropSheetImport* sheet = Sheet();
        sheet->run.selectedFiles.clear();
        QString folder = m_folder->text();
        // The list holds bare file names, so the folder needs exactly one separator at its end:
        // "/data" and "a.csv" give "/data/a.csv", while the root "/" is left alone.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
                sheet->run.selectedFiles << folder + m_list->topLevelItem(i)->text(0);
        if (sheet->run.selectedFiles.isEmpty())
            return false;
        sheet->run.folder = m_folder->text();
        sheet->SaveSettings();
        return true;
    }
    // The flags select the path through the wizard. A format with the ASCII flag gets the ASCII
    // page, one with other flags only goes to the advanced page, and one with no flags goes
    // straight to the finish page.
    int nextId() const override
    {
        const std::int32_t flags = Sheet()->GetFormatFlags();
        if (flags & IMPORT_PAGE_ASCII)
            return CPropSheetImport::PAGE_ASCII;
        return flags ? CPropSheetImport::PAGE_ADVANCED : CPropSheetImport::PAGE_FINISH;
    }

private:
    // Rebuilds the list from the folder on disk. All rows start unticked, so earlier ticks are
    // lost. An empty folder name leaves the list empty; without this test QDir would list the
    // current directory of the program.
    void Refresh()
    {
        m_list->clear();
        const CImportFormat* format = FindRawDataImportFormat(Sheet()->run.formatCode);
        const QString folder = m_folder->text();
        if (folder.isEmpty())
            return;
        // Hidden files are listed too, since the entry filter names them explicitly.
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& entry : entries) {
            // A writer's temporary is no file to import (the file it was written for is); a
            // surveyor's own copy of a recording is, as every listing of recordings takes it.
            if (IsWholeFileLeftover(entry.filePath()) || (format && !ImportFormatAdmits(*format, entry.filePath())))
                continue;
            auto* item = new QTreeWidgetItem(m_list);
            item->setText(0, entry.fileName());
            // Rounds up to whole kilobytes: 1 byte shows as 1 KB, 1024 bytes as 1 KB and 1025
            // bytes as 2 KB; only an empty file shows 0 KB.
            item->setText(1, QStringLiteral("%1 KB").arg(QLocale().toString((entry.size() + 1023) / 1024)));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    void CheckAll(Qt::CheckState state)
    {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            m_list->topLevelItem(i)->setCheckState(0, state);
    }

    QLineEdit* m_folder;
    QTreeWidget* m_list;
};

// ---- page 3: the ASCII settings

class CPropPageImport3 : public CImportPage {
public:
    CPropPageImport3()
    {
        setObjectName(QStringLiteral("CPropPageImport3"));
        setTitle(QStringLiteral("ASCII Settings"));
        auto* form = new QFormLayout(this);
        m_separator = Named(new QComboBox, 1199);
        const std::pair<const char*, char> separators[] = {{"Auto", '?'}, {"Comma", ','}, {"Tab", '\t'},
                                                          {"Space", ' '}, {"Pipe", '|'}, {"SemiColon", ';'}};
        // The separator is kept as its character code, so a comma is stored as 44. The cast
        // through unsigned char keeps the code within 0 to 255, the range of the setting it is
        // saved to.
        for (const auto& [text, c] : separators)
            m_separator->addItem(QString::fromLatin1(text), int(static_cast<unsigned char>(c)));
        form->addRow(QStringLiteral("Field Separator:"), m_separator);
        m_skip = Spin(1357, 0);
        form->addRow(QStringLiteral("Number of lines to skip from start of file:"), m_skip);
        m_coordFormat = Named(new QComboBox, 1017);
        m_coordFormat->addItem(QStringLiteral("Decimal"), 0);
        m_coordFormat->addItem(QStringLiteral("DDMM.SSS"), 1);
        m_coordFormat->addItem(QStringLiteral("DDMMSS.SS"), 2);
        form->addRow(QStringLiteral("Coordinate field format:"), m_coordFormat);
        auto* localeRow = new QHBoxLayout;
        m_locale = Named(new QLineEdit, 1700);
        auto* select = Named(new QPushButton(QStringLiteral("Select...")), 1699);
        localeRow->addWidget(m_locale);
        localeRow->addWidget(select);
        form->addRow(QStringLiteral("Numeric values format (optional):"), localeRow);
        // Field indexes count from 1, unlike the number of lines to skip, which may be 0.
        m_x = Spin(1667, 1);
        m_y = Spin(1668, 1);
        m_z = Spin(1669, 1);
        form->addRow(QStringLiteral("Easting or Longitude field index:"), WithHint(m_x, "(default: 1st field)"));
        form->addRow(QStringLiteral("Northing or Latitude field index:"), WithHint(m_y, "(default: 2nd field)"));
        form->addRow(QStringLiteral("Depth or Elevation field index:"), WithHint(m_z, "(default: 3rd field)"));
        connect(select, &QPushButton::clicked, this, [this] {
            CDialogNumericFormat dialog(this);
            if (dialog.exec() == QDialog::Accepted)
                m_locale->setText(dialog.localeName);
        });
    }
    void initializePage() override
    {
        CPropSheetImport* sheet = Sheet();
        sheet->LoadSettings();
        const CImportSettings& s = sheet->run.settings;
        m_skip->setValue(s.linesToSkip);
        m_x->setValue(s.xColumn);
        m_y->setValue(s.yColumn);
        m_z->setValue(s.zColumn);
        m_locale->setText(s.localeName);
        // The stored code is matched against the item data and not the row, so the entries can be
        // reordered without changing the meaning of saved settings.
        SelectData(m_separator, s.separator);
        SelectData(m_coordFormat, s.coordinateFormat);
    }
    bool validatePage() override
    {
        CPropSheetImport* sheet = Sheet();
        // Reloading first gives the settings this page does not show their stored values, so that
        // saving does not replace them with something else. It has to come before the assignments
        // below, which it would otherwise overwrite.
        sheet->LoadSettings();
        CImportSettings& s = sheet->run.settings;
        s.xColumn = static_cast<std::uint8_t>(m_x->value());
        s.yColumn = static_cast<std::uint8_t>(m_y->value());
        s.zColumn = static_cast<std::uint8_t>(m_z->value());
        s.linesToSkip = static_cast<std::uint8_t>(m_skip->value());
        s.localeName = m_locale->text().trimmed();
        // Takes the item data, not the row number: Tab is saved as 9 although it is the third
        // entry.
        s.separator = static_cast<std::uint8_t>(m_separator->currentData().toInt());
        s.coordinateFormat = static_cast<std::uint8_t>(m_coordFormat->currentData().toInt());
        sheet->SaveSettings();
        return true;
    }
    int nextId() const override { return CPropSheetImport::PAGE_ADVANCED; }

private:
    // The upper limit of 255 matches the 8-bit settings these values are cast to in validatePage;
    // a larger number would wrap there, 256 becoming 0.
    static QSpinBox* Spin(int id, int minimum)
    {
        auto* spin = Named(new QSpinBox, id);
        spin->setRange(minimum, 255);
        return spin;
    }
    static QWidget* WithHint(QWidget* field, const char* hint)
    {
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(field);
        row->addWidget(new QLabel(QString::fromLatin1(hint)));
        row->addStretch();
        return box;
    }
    // When the stored value has no entry, the combo keeps its current selection.
    static void SelectData(QComboBox* combo, int data)
    {
        const int row = combo->findData(data);
        if (row >= 0)
            combo->setCurrentIndex(row);
    }

    QComboBox* m_separator;
    QSpinBox* m_skip;
    QComboBox* m_coordFormat;
    QLineEdit* m_locale;
    QSpinBox* m_x;
    QSpinBox* m_y;
    QSpinBox* m_z;
};

// ---- page 4: the advanced settings

class CPropPageImport4 : public CImportPage {
public:
    CPropPageImport4()
    {
        setObjectName(QStringLiteral("CPropPageImport4"));
        setTitle(QStringLiteral("Advanced Settings"));
        auto* layout = new QVBoxLayout(this);

        m_projectionGroup = Named(new QGroupBox(QStringLiteral("Projection and Units")), 1191);
        auto* pg = new QGridLayout(m_projectionGroup);
        m_projectionNote = Named(new QLabel(QStringLiteral(
                                     "If the coordinates used in the file(s) are not in WGS84 Latitude-Longitude\n"
                                     "Projection, select the projection used by clicking on the 'Select' button.")),
                                 1189);
        m_selectProjection = Named(new QPushButton(QStringLiteral("Select...")), 1126);
        m_currentLabel = Named(new QLabel(QStringLiteral("Currently selected:")), 1190);
        m_projectionName = Named(new QLabel(QStringLiteral("WGS84")), 1206);
        pg->addWidget(m_projectionNote, 0, 0, 1, 2);
        pg->addWidget(m_selectProjection, 0, 2);
        pg->addWidget(m_currentLabel, 1, 0);
        pg->addWidget(m_projectionName, 1, 1, 1, 2);
        layout->addWidget(m_projectionGroup);

        m_depthGroup = Named(new QGroupBox(QStringLiteral("Depth")), 1381);
        auto* dg = new QGridLayout(m_depthGroup);
        m_sentenceLabel = Named(new QLabel(QStringLiteral("NMEA Sentence:")), 1432);
        m_sentence = Named(new QComboBox, 1002);
        // The order matters: initializePage tests the first four rows as depth sentences and falls
        // back to the fifth. The bit of each row is its item data and goes into the sentence mask.
        const std::pair<const char*, std::uint32_t> sentences[] = {
            {"$SDDBK", 0x1000}, {"$SDDBS", 0x2000}, {"$SDDBT", 0x4000}, {"$SDDPT", 0x8000}, {"$SDXDR", 0x2000000}};
        for (const auto& [text, bit] : sentences)
            m_sentence->addItem(QString::fromLatin1(text), static_cast<uint>(bit));
        m_offsetLabel = Named(new QLabel(QStringLiteral("Sounder Offset:")), 1433);
        m_offset = Named(new QLineEdit(QStringLiteral("0.000")), 1003);
        m_unit = Named(new QLabel, 1160);
        dg->addWidget(m_sentenceLabel, 0, 0);
        dg->addWidget(m_sentence, 0, 1);
        dg->addWidget(new QLabel(QStringLiteral("(Check NMEA log for correct sentence)")), 0, 2, 1, 2);
        dg->addWidget(m_offsetLabel, 1, 0);
        dg->addWidget(m_offset, 1, 1);
        dg->addWidget(m_unit, 1, 2);
        dg->addWidget(new QLabel(QStringLiteral("(Distance waterline to bottom transducer)")), 1, 3);
        layout->addWidget(m_depthGroup);

        m_dateGroup = Named(new QGroupBox(QStringLiteral("Sounding Date - (Enter sounding date in GMT/UTC)")), 1575);
        auto* tg = new QHBoxLayout(m_dateGroup);
        m_dateLabel = Named(new QLabel(QStringLiteral("Date:")), 1576);
        m_date = Named(new QDateEdit(QDate::currentDate()), 1262);
        m_date->setCalendarPopup(true);
        tg->addWidget(m_dateLabel);
        tg->addWidget(m_date);
        tg->addStretch();
        layout->addWidget(m_dateGroup);
        layout->addWidget(new QLabel(QStringLiteral(
            "Make sure to select the correct NMEA0183 sentence for the depth information.\n"
            "When the imported data doesn't contain depth data, double check with the selected files.")));
        layout->addStretch();
        // This default stays in place for as long as the stored mask is still all ones.
        m_sentence->setCurrentIndex(2);   // $SDDBT
        connect(m_selectProjection, &QPushButton::clicked, this, [this] {
            CPropSheetImport* sheet = Sheet();
            // The dialog gets a pointer to the run's own coordinate system, so the choice does not
            // pass through this page. Only the displayed name has to be refreshed.
            CDialogProjection dialog(&sheet->run.coordSys, this, sheet->cfg);
            if (dialog.exec() == QDialog::Accepted)
                RefreshName();
        });
    }
    void initializePage() override
    {
        CPropSheetImport* sheet = Sheet();
        // Done once per wizard, on the first entry to the page, and not in the constructor, where
        // the sheet cannot be reached yet. The unit read here serves both directions of the offset
        // conversion, so the number shown and the number read back always use the same unit.
        if (!m_initialised) {
            m_initialised = true;
            RefreshName();
            m_unitCode = sheet->cfg ? sheet->cfg->GetVerticalUnits() : 9001;
            QString name;
            if (sheet->cfg)
                sheet->cfg->GetUnitShortName(m_unitCode, name);
            m_unit->setText(name);
        }
        const std::int32_t flags = sheet->GetFormatFlags();
        // Each control is switched on its own as well as through its group box, so its state
        // follows the format's flags. The depth group is enabled when the format uses either the
        // sentence or the offset.
        for (QWidget* w : {static_cast<QWidget*>(m_projectionNote), static_cast<QWidget*>(m_selectProjection),
                           static_cast<QWidget*>(m_currentLabel), static_cast<QWidget*>(m_projectionName)})
            w->setEnabled(flags & IMPORT_PAGE_COORDSYS);
        m_projectionGroup->setEnabled(flags & IMPORT_PAGE_COORDSYS);
        m_depthGroup->setEnabled(flags & (IMPORT_PAGE_DEPTH_SENTENCE | IMPORT_PAGE_DRAFT));
        m_sentenceLabel->setEnabled(flags & IMPORT_PAGE_DEPTH_SENTENCE);
        m_sentence->setEnabled(flags & IMPORT_PAGE_DEPTH_SENTENCE);
        m_offsetLabel->setEnabled(flags & IMPORT_PAGE_DRAFT);
        m_offset->setEnabled(flags & IMPORT_PAGE_DRAFT);
        m_unit->setEnabled(flags & IMPORT_PAGE_DRAFT);
        m_dateGroup->setEnabled(flags & IMPORT_PAGE_DATE);

        sheet->LoadSettings();
        const std::uint32_t mask = sheet->run.sentenceMask;
        // All ones means that no sentence has been chosen yet. Testing that mask would match the
        // first row, $SDDBK, so it is skipped and the default stays.
        if (mask != 0xFFFFFFFFu) {
            int row = 4;   // $SDXDR unless one of the depth sentences is set
            // The first match wins. A stored mask of 0x2404009 has neither 0x1000 nor 0x2000 but
            // does have 0x4000, so row 2, $SDDBT, is selected. The bit of $SDXDR is not tested
            // because validatePage sets it in every mask it stores.
            for (int i = 0; i < 4; ++i)
                if (mask & m_sentence->itemData(i).toUInt()) {
                    row = i;
                    break;
                }
            m_sentence->setCurrentIndex(row);
        }
        // The draft is held in metres and shown in the map's vertical unit with three decimals.
        // Accepting the page reads this text back, so the stored value is rounded to what is
        // shown.
        m_offset->setText(QString::asprintf("%.3f", MetresToUnits(m_unitCode, sheet->run.settings.draft)));
        const QDate stored(sheet->run.dateYear, sheet->run.dateMonth, sheet->run.dateDay);
        // A date that was never stored is 0/0/0 and not valid; the field then keeps the current
        // date it was created with.
        if (stored.isValid())
            m_date->setDate(stored);
    }
    bool validatePage() override
    {
        CPropSheetImport* sheet = Sheet();
        bool ok = false;
        // Parsed in the C locale, with a decimal point, to match the text written by
        // initializePage whatever the user's locale is. Text that is not a number gives a draft of
        // 0.
        const double offset = QLocale::c().toDouble(m_offset->text().trimmed(), &ok);
        sheet->run.settings.draft = ok ? UnitsToMetres(m_unitCode, offset) : 0.0;
        // The constant adds fixed bits to the chosen sentence. $SDDBT, 0x4000, becomes 0x2404009;
        // $SDXDR, 0x2000000, is already part of the constant, so choosing it gives 0x2400009
        // alone.
        sheet->run.sentenceMask = m_sentence->currentData().toUInt() | 0x2400009u;
        const QDate date = m_date->date();
        sheet->run.dateDay = date.day();
        sheet->run.dateMonth = date.month();
        sheet->run.dateYear = date.year();
        // Derived from the same date with the time 0:00:00. The separate day, month and year are
        // what initializePage uses to restore the field.
        sheet->run.settings.startDate = MakeLocalTime(date.day(), date.month(), date.year(), 0, 0, 0);
        sheet->SaveSettings();
        return true;
    }
    int nextId() const override { return CPropSheetImport::PAGE_FINISH; }

private:
    // Shows the grid's name when a grid is chosen, else the datum's name. The names are read
    // between OpenDatabase and CloseDatabase, so a return added between the two must also close
    // the database. Without the geodesy service, or when the database does not open, the label
    // keeps its previous text.
    void RefreshName()
    {
        CPropSheetImport* sheet = Sheet();
        CCfg* cfg = sheet->cfg;
        if (!cfg || cfg->OpenDatabase() != 0)
            return;
        QString name;
        if (sheet->run.coordSys.gridId != 0)
            cfg->GetGridName(sheet->run.coordSys.gridId, name);
        else
            cfg->GetDatumName(sheet->run.coordSys.datumId, name);
        cfg->CloseDatabase();
        m_projectionName->setText(name);
    }

    bool m_initialised = false;
    std::int32_t m_unitCode = 9001;
    QGroupBox* m_projectionGroup;
    QLabel* m_projectionNote;
    QPushButton* m_selectProjection;
    QLabel* m_currentLabel;
    QLabel* m_projectionName;
    QGroupBox* m_depthGroup;
    QLabel* m_sentenceLabel;
    QComboBox* m_sentence;
    QLabel* m_offsetLabel;
    QLineEdit* m_offset;
    QLabel* m_unit;
    QGroupBox* m_dateGroup;
    QLabel* m_dateLabel;
    QDateEdit* m_date;
};

// ---- page 5: finish

class CPropPageImport5 : public CImportPage {
public:
    CPropPageImport5()
    {
        setObjectName(QStringLiteral("CPropPageImport5"));
        setTitle(QStringLiteral("Start Import"));
        setFinalPage(true);
        auto* layout = new QVBoxLayout(this);
        auto* a = new QLabel(QStringLiteral("Information on which files need to be imported and what settings to use is "
                                            "collected.\nClick the finish button to start the importing process."));
        auto* b = new QLabel(QStringLiteral("You can watch the importing progress at the bottom of the screen where the "
                                            "file currently being processed will be displayed."));
        a->setWordWrap(true);
        b->setWordWrap(true);
        layout->addWidget(a);
        layout->addWidget(b);
        layout->addStretch();
    }
    // The import runs inside the validation of the last page. A zero result lets the wizard close,
    // while -1, when nothing could be started, keeps it open so the user can go back and change
    // the selection.
    bool validatePage() override
    {
        CPropSheetImport* sheet = Sheet();
        sheet->SaveSettings();
        return sheet->ImportFiles() == 0;
    }
    int nextId() const override { return -1; }
};

} // namespace

// The format code and sentence mask are set to their "not chosen" values, which the pages
// recognise. The wizard takes ownership of the pages passed to setPage, and their ids are the
// values the nextId methods return, so both must come from the same enumeration.
CPropSheetImport::CPropSheetImport(QWidget* parent, CCfg* config, CRawDataFiles* files, const QString& projectFolder)
    : QWizard(parent), cfg(config), m_files(files), m_projectFolder(projectFolder)
{
    setObjectName(QStringLiteral("CPropSheetImport"));
    setWindowTitle(QStringLiteral("Import Data Wizard"));
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    run.cfg = config;
    run.formatCode = -1;
    run.sentenceMask = 0xFFFFFFFFu;
    setPage(PAGE_FORMAT, new CPropPageImport1);
    setPage(PAGE_FILES, new CPropPageImport2);
    setPage(PAGE_ASCII, new CPropPageImport3);
    setPage(PAGE_ADVANCED, new CPropPageImport4);
    setPage(PAGE_FINISH, new CPropPageImport5);
    setStartId(PAGE_FORMAT);
    button(QWizard::BackButton)->setObjectName(QStringLiteral("ID_WIZBACK"));
    button(QWizard::NextButton)->setObjectName(QStringLiteral("ID_WIZNEXT"));
    button(QWizard::FinishButton)->setObjectName(QStringLiteral("ID_WIZFINISH"));
    button(QWizard::CancelButton)->setObjectName(QStringLiteral("IDCANCEL"));
    resize(640, 480);
}

CPropSheetImport::~CPropSheetImport() = default;

void CPropSheetImport::LoadSettings()
{
    run.LoadSettings(ImportProfile());
}

void CPropSheetImport::SaveSettings()
{
    // sync writes the settings to disk at once, so they are kept even if the wizard is cancelled
    // later.
    run.SaveSettings(ImportProfile());
    ImportProfile().sync();
}

// Runs the import on a worker and returns only when it has ended, so the run outlives its worker
// as Start requires. Returns -1 when there is no collection, no selected file or the run could not
// start. It returns 0 for a run that did start, even if files failed or the user cancelled; the
// closing message tells those cases apart.
int CPropSheetImport::ImportFiles()
{
    if (!m_files || run.selectedFiles.isEmpty())
        return -1;
    // The run goes on a worker; the texts and the fraction come back through the event loop.
    struct Shared {
        std::atomic<int> permille{0};
        QString text;
        std::mutex lock;
    };
    // The callbacks hold a share of this state, so it stays valid for as long as either of them
    // exists. They run on the worker and must not touch widgets; they only leave values here for
    // the loop below to pick up.
    auto shared = std::make_shared<Shared>();
    run.onText = [shared](const QString& text) {
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->text = text;
    };
    run.onProgress = [shared](double fraction) {
        // The fraction becomes thousandths, cut off and not rounded, to fit the dialog's range of
        // 0 to 1000: 0.2567 gives 256.
        shared->permille.store(static_cast<int>(fraction * 1000.0));
        // Always true, because cancelling goes through run.Cancel() and not through this result.
        return true;
    };
    QProgressDialog progress(QStringLiteral("Importing..."), QStringLiteral("Cancel"), 0, 1000, this);
    progress.setObjectName(QStringLiteral("ImportProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // Together with the next call this keeps the dialog from closing or resetting itself when the
    // value reaches 1000, since the run may still have work to finish at that point.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    connect(&progress, &QProgressDialog::canceled, this, [this] { run.Cancel(); });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::future<CRawDataImport::Outcome> pending = run.Start(m_files, m_projectFolder);
    QString shown;
    // Each round waits up to 20 ms for the worker and then handles pending events, so the window
    // repaints and the Cancel button works. A blocking wait would stop both.
    while (pending.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        QString text;
        {
            // The lock is held only for the copy. The widgets are updated outside it, so the
            // worker does not wait for the screen.
            std::lock_guard<std::mutex> hold(shared->lock);
            text = shared->text;
        }
        // Updates the label and the status line only when the text has changed, not on every
        // round.
        if (text != shown) {
            shown = text;
            progress.setLabelText(text);
            if (statusText)
                statusText(text);
        }
        progress.setValue(shared->permille.load());
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    CRawDataImport::Outcome outcome = pending.get();
    // Cleared only once the future has delivered its outcome. The worker calls these functions, so
    // they must not be changed while it is running.
    run.onText = nullptr;
    run.onProgress = nullptr;
    QApplication::restoreOverrideCursor();
    progress.close();
    if (!outcome.started)
        return -1;
    // The worker only read the collection's names; the new files are moved in here, on the thread
    // that owns the collection. A cancelled run passes through here as well, so the files it had
    // finished are kept.
    CRawDataImport::AdoptInto(m_files, outcome);
    if (statusText)
        statusText(QString());
    // Called after the adoption, so the receiver finds the new files in the collection, and before
    // the message box, which blocks until it is dismissed.
    if (afterImport)
        afterImport(run);
    // The information icon is used only when no file failed, nothing was cancelled and no note was
    // left; a file imported in part therefore shows a warning although it counts as imported.
    QMessageBox box(outcome.failed == 0 && !outcome.cancelled && outcome.notes.isEmpty() ? QMessageBox::Information
                                                                                   : QMessageBox::Warning,
                    windowTitle(), outcome.Message(), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ImportResult"));
    box.exec();
    return 0;
}

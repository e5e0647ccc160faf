/*
 * Collects the choices for a side-scan import in a wizard and writes one job file for each
 * selected source file. The sheet holds the state the pages share: a page fills its widgets from
 * it when shown and stores them back when left. Part of that state is also kept in a user profile,
 * and because the file page reloads the profile each time it is shown, the format page has to save
 * before it lets the user go on. Finish saves the settings again and has the sheet turn them into
 * jobs.
 */
#include "processing/ui/PropSheetSideScan.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/ui/WindowHelpers.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogProjection.h"
#include "processing/ThreadSideScan.h"
#include "project/ui/DialogSelectBoundaries.h"
#include "foundation/WholeFile.h"

namespace {

// QSettings cannot be copied, so the object has to be built in the return statement itself.
QSettings SideScanProfile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tervaloquine"), QStringLiteral("Bathovista"));
}

// The trailing slash lets key names be appended directly. In the INI file the first part becomes
// the section and the rest belongs to the key, as in [Preferences] with ImportSideScanData\Folder.
const char* const kSideScanSection = "Preferences/ImportSideScanData/";

// Gives the widget its number as object name and hands it back with its own type, so that
// creating, naming and storing fit in one expression.
template <class T> T* SideScanNamed(T* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// Reads with the C locale, so the decimal sign is a point whatever the system language, matching
// the asprintf texts put into the fields. Text that is not a number gives 0: " 0.250 " reads as
// 0.25 and "Auto" as 0.
double NumberOf(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? v : 0.0;
}

// A page learns each time it becomes the current page, forward or back.
class CSideScanPage : public QWizardPage {
public:
    // Called from the sheet's currentIdChanged connection. initializePage would not do for this,
    // since QWizard does not call it when the user comes back to a page.
    virtual void OnSetActive() {}

protected:
    // Valid once setPage has put the page into the sheet. In a page constructor wizard() is still
    // null, so the constructors touch the sheet just inside lambdas that run on a later click.
    CPropSheetSideScan* Sheet() const { return static_cast<CPropSheetSideScan*>(wizard()); }
};

// ---- format

class CPropPageSideScan1 : public CSideScanPage {
public:
    CPropPageSideScan1()
    {
        setObjectName(QStringLiteral("CPropPageSideScan1"));
        setTitle(QStringLiteral("Select the format of the file(s) to import"));
        auto* layout = new QVBoxLayout(this);
        m_combo = SideScanNamed(new QComboBox, 1012);
        for (const CPropSheetSideScan::SFormatEntry& f : CPropSheetSideScan::Formats())
            m_combo->addItem(QString::fromLatin1(f.text), f.code);
        m_help = SideScanNamed(new QLabel, 1583);
        m_help->setWordWrap(true);
        layout->addWidget(m_combo);
        layout->addWidget(m_help);
        layout->addStretch();
        // Connected after the fill, because adding the first item already changes the current
        // index; with both widgets in place ShowDescription can run at any time.
        connect(m_combo, &QComboBox::currentIndexChanged, this, [this] { ShowDescription(); });
    }
    void initializePage() override
    {
        Sheet()->LoadSettings();
        // The format is looked up by its code and not by its row, so reordering the table does not
        // change a saved choice. A code that is no longer in the table selects the first row.
        const int row = m_combo->findData(Sheet()->Format);
        m_combo->setCurrentIndex(row >= 0 ? row : 0);
        // Needed although the combo box is connected: setting the index it already has sends no
        // signal, and the description would stay empty.
        ShowDescription();
    }
    bool validatePage() override
    {
        if (m_combo->currentIndex() >= 0)
            Sheet()->Format = m_combo->currentData().toInt();
        // Must happen before the file page is shown. That page calls LoadSettings, which would
        // otherwise put the previously saved format back and list files with the wrong extension.
        Sheet()->SaveSettings();
        return true;
    }

private:
    void ShowDescription()
    {
        for (const CPropSheetSideScan::SFormatEntry& f : CPropSheetSideScan::Formats())
            if (f.code == m_combo->currentData().toInt())
                m_help->setText(QString::fromLatin1(f.description));
    }
    QComboBox* m_combo;
    QLabel* m_help;
};

// ---- files

class CPropPageSideScan2 : public CSideScanPage {
public:
    CPropPageSideScan2()
    {
        setObjectName(QStringLiteral("CPropPageSideScan2"));
        setTitle(QStringLiteral("Select the file(s) to import"));
        auto* layout = new QGridLayout(this);
        m_folder = SideScanNamed(new QLineEdit(QStringLiteral("<click 'Browse...' to select an input folder>")), 1078);
        m_folder->setReadOnly(true);
        auto* browse = SideScanNamed(new QPushButton(QStringLiteral("Browse...")), 1097);
        layout->addWidget(new QLabel(QStringLiteral("Input Folder:")), 0, 0);
        layout->addWidget(m_folder, 0, 1);
        layout->addWidget(browse, 0, 2);
        m_list = SideScanNamed(new QTreeWidget, 1452);
        m_list->setRootIsDecorated(false);
        m_list->setHeaderLabels({QStringLiteral("FileName"), QStringLiteral("Size")});
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->header()->setStretchLastSection(false);
        m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        layout->addWidget(m_list, 1, 0, 1, 3);
        auto* buttons = new QHBoxLayout;
        auto* all = SideScanNamed(new QPushButton(QStringLiteral("Select All")), 1332);
        auto* none = SideScanNamed(new QPushButton(QStringLiteral("Select None")), 1174);
        auto* refresh = SideScanNamed(new QPushButton(QStringLiteral("Refresh")), 1420);
        buttons->addWidget(all);
        buttons->addWidget(none);
        buttons->addStretch();
        buttons->addWidget(refresh);
        layout->addLayout(buttons, 2, 0, 1, 3);
        connect(browse, &QPushButton::clicked, this, [this] {
            QString chosen;
            if (BrowseForFolder(m_current, chosen)) {
                m_current = chosen;
                m_folder->setText(chosen);
            }
            // Runs whether or not a folder was chosen. The rows are built anew, so earlier check
            // marks are gone.
            FillFileList();
        });
        connect(refresh, &QPushButton::clicked, this, [this] { FillFileList(); });
        connect(all, &QPushButton::clicked, this, [this] { CheckAll(Qt::Checked); });
        connect(none, &QPushButton::clicked, this, [this] { CheckAll(Qt::Unchecked); });
    }
    void OnSetActive() override
    {
        // Runs on each visit, forward or back, so the list follows a format that was changed on
        // the page before. The rows start unchecked each time.
        Sheet()->LoadSettings();
        m_current = Sheet()->folder;
        // With no saved folder the field keeps its prompt text.
        if (!m_current.isEmpty())
            m_folder->setText(m_current);
        FillFileList();
    }
    bool validatePage() override
    {
        CPropSheetSideScan* sheet = Sheet();
        // Emptied first, so pressing Next again after coming back does not add the same files
        // twice.
        sheet->selectedFiles.clear();
        QString folder = m_current;
        // Makes the folder end in a separator, so that the file names can be appended directly.
        AppendBackslash(folder);
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
                sheet->selectedFiles << folder + m_list->topLevelItem(i)->text(0);
        // Returning false keeps the user on this page until at least one file is checked.
        if (sheet->selectedFiles.isEmpty())
            return false;
        // The folder reaches the sheet and the profile here and not while browsing, so a folder
        // that was just looked at is not remembered.
        sheet->folder = m_current;
        sheet->SaveSettings();
        return true;
    }

    // The files of the folder with the chosen format's extension (case ignored).
    void FillFileList()
    {
        // While cfg is null the method returns before it touches the list.
        if (!Sheet()->cfg)
            return;
        m_list->clear();
        QString extension;
        for (const CPropSheetSideScan::SFormatEntry& f : CPropSheetSideScan::Formats())
            if (f.code == Sheet()->Format)
                extension = QString::fromLatin1(f.extension);
        // An empty path has to be stopped here, because QDir would take it for the working
        // directory of the program and list that.
        if (m_current.isEmpty() || extension.isEmpty())
            return;
        // Hidden files are listed too, sorted by name; subfolders are not searched.
        const QFileInfoList entries = QDir(m_current).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (IsWholeFileTemporary(entry.fileName()) || !HasExtensionInList(entry.fileName(), extension))
                continue;
            auto* item = new QTreeWidgetItem(m_list);
            item->setText(0, entry.fileName());
            // Rounds up to whole KB: 1 and 1024 bytes both show 1 KB, 1025 bytes show 2 KB, and an
            // empty file shows 0 KB.
            item->setText(1, QStringLiteral("%1 KB").arg(QLocale().toString((entry.size() + 1023) / 1024)));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }

private:
    void CheckAll(Qt::CheckState state)
    {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            m_list->topLevelItem(i)->setCheckState(0, state);
    }

    // The real folder path, empty while none is chosen. The text field cannot serve for this,
    // since it may show the prompt.
    QString m_current;
    QLineEdit* m_folder;
    QTreeWidget* m_list;
};

// ---- options

class CPropPageSideScan3 : public CSideScanPage {
public:
    CPropPageSideScan3()
    {
        setObjectName(QStringLiteral("CPropPageSideScan3"));
        setTitle(QStringLiteral("Select sidescan import options"));
        auto* layout = new QGridLayout(this);
        m_velocity = SideScanNamed(new QLineEdit, 1683);
        m_velocityUnit = SideScanNamed(new QLabel(QStringLiteral("m/s")), 1160);
        layout->addWidget(new QLabel(QStringLiteral("Sound Velocity:")), 0, 0);
        layout->addWidget(m_velocity, 0, 1);
        layout->addWidget(m_velocityUnit, 0, 2);
        m_samples = SideScanNamed(new QLineEdit, 1734);
        layout->addWidget(new QLabel(QStringLiteral("Sample Limit:")), 1, 0);
        layout->addWidget(m_samples, 1, 1);
        layout->addWidget(new QLabel(QStringLiteral("(0 = no limit)")), 1, 2);
        m_filter = SideScanNamed(new QComboBox, 1015);
        const std::pair<const char*, int> filters[] = {
            {"Disabled", 0}, {"Smoothing Mean", 4}, {"Smoothing Gaussian", 5}, {"Smoothing Median", 6}};
        for (const auto& [text, value] : filters)
            m_filter->addItem(QString::fromLatin1(text), value);
        // Row 3 is the median filter, value 6. It stays selected if OnSetActive finds no row for
        // the sheet's filter type, for example for a value of 2, and Store then writes 6.
        m_filter->setCurrentIndex(3);
        layout->addWidget(new QLabel(QStringLiteral("Filter:")), 2, 0);
        layout->addWidget(m_filter, 2, 1);
        m_clipping = SideScanNamed(new QLineEdit(QString::fromLatin1(CPropSheetSideScan::kNoClipping)), 1125);
        m_clipping->setReadOnly(true);
        auto* select = SideScanNamed(new QPushButton(QStringLiteral("&Select...")), 1126);
        layout->addWidget(new QLabel(QStringLiteral("Clipping Boundaries:")), 3, 0);
        layout->addWidget(m_clipping, 3, 1);
        layout->addWidget(select, 3, 2);
        m_cellSize = SideScanNamed(new QComboBox, 1017);
        m_cellUnit = SideScanNamed(new QLabel, 1269);
        layout->addWidget(new QLabel(QStringLiteral("Matrix Cell Size:")), 4, 0);
        layout->addWidget(m_cellSize, 4, 1);
        layout->addWidget(m_cellUnit, 4, 2);
        auto* hardware = SideScanNamed(new QPushButton(QStringLiteral("Sidescan Hardware Settings...")), 1735);
        layout->addWidget(hardware, 5, 0, 1, 3);
        layout->setRowStretch(6, 1);
        connect(select, &QPushButton::clicked, this, [this] {
            CDialogSelectBoundaries dialog(Sheet()->areas, this, Sheet()->configuration);
            // The placeholder stands for no boundaries, so the dialog gets an empty text instead
            // of a name it could not find.
            dialog.names = m_clipping->text() == QLatin1String(CPropSheetSideScan::kNoClipping) ? QString() : m_clipping->text();
            if (dialog.exec() == QDialog::Accepted)
                m_clipping->setText(dialog.names.isEmpty() ? QString::fromLatin1(CPropSheetSideScan::kNoClipping) : dialog.names);
        });
        connect(hardware, &QPushButton::clicked, this, [this] {
            // The callback is optional; without one the button does nothing.
            if (Sheet()->hardwareSettings)
                Sheet()->hardwareSettings(this);
        });
    }
    void OnSetActive() override
    {
        CPropSheetSideScan* sheet = Sheet();
        // This part needs the sheet and so cannot be in the constructor. It runs on the first
        // visit alone: a second run would append the cell sizes again and reset the user's choice
        // to "Auto".
        if (!m_opened) {
            m_opened = true;
            if (sheet->configuration) {
                CUnitsSettings units;
                sheet->configuration->GetUnits(units);
                m_feet = units.velocityUnits == 1;
            }
            m_velocityUnit->setText(m_feet ? QStringLiteral("f/s") : QStringLiteral("m/s"));
            // Without a cfg the unit is 9001, which leads to the smaller, not feet-based sizes
            // below.
            const std::int32_t unit = sheet->cfg ? sheet->cfg->GetHorizontalUnits() : 9001;
            QString name;
            if (sheet->cfg)
                sheet->cfg->GetUnitShortName(unit, name);
            m_cellUnit->setText(name);
            // Feet-based maps get larger cells.
            const bool feet = unit == 9002 || unit == 9003;
            m_cellSize->addItem(QStringLiteral("Auto"));
            // Doubling gives nine sizes either way: 0.125 to 32 or, for feet, 0.5 to 128. These
            // powers of two are exact in a double, so the comparison with the upper end includes
            // it, and three decimals print each size without rounding.
            for (double size = feet ? 0.5 : 0.125; size <= (feet ? 128.0 : 32.0); size *= 2.0)
                m_cellSize->addItem(QString::asprintf("%.3f", size));
            m_cellSize->setCurrentIndex(0);
        }
        // The sheet keeps the velocity in m/s; feet exist just in the field. 1500 m/s is shown as
        // 4921.26 f/s, and Store turns that back into 1500.00005 m/s, the small difference coming
        // from the two decimals.
        m_velocity->setText(QString::asprintf("%.2f", m_feet ? sheet->SoundVelocity / 0.3048 : sheet->SoundVelocity));
        m_samples->setText(QString::number(sheet->SampleLimit));
        const int row = m_filter->findData(sheet->FilterType);
        if (row >= 0)
            m_filter->setCurrentIndex(row);
    }
    bool validatePage() override
    {
        Store();
        return true;
    }
    void cleanupPage() override { Store(); }

private:
    // Copies the fields into the sheet without saving them to the profile; the finish page does
    // that.
    void Store()
    {
        CPropSheetSideScan* sheet = Sheet();
        sheet->MatrixCellSize = NumberOf(m_cellSize->currentText());   // "Auto" reads as 0
        const double velocity = NumberOf(m_velocity->text());
        sheet->SoundVelocity = m_feet ? velocity * 0.3048 : velocity;
        // Taken over as shown, so without a selection the sheet and later the job hold the
        // kNoClipping text and not an empty string.
        sheet->clipping = m_clipping->text();
        // Text that is not a whole number gives 0, which means no limit.
        sheet->SampleLimit = m_samples->text().trimmed().toInt();
        sheet->FilterType = m_filter->currentData().toInt();
        // There is no field for the kernel, so a value loaded from the profile is replaced here.
        // WriteJobFile uses the same fixed 3, and the two should be changed together.
        sheet->FilterKernel = 3;
    }

    bool m_opened = false;
    // Whether the velocity field is in feet per second. It is set on the first visit and has to
    // stay the same afterwards, because showing and storing convert by it.
    bool m_feet = false;
    QLineEdit* m_velocity;
    QLabel* m_velocityUnit;
    QLineEdit* m_samples;
    QComboBox* m_filter;
    QLineEdit* m_clipping;
    QComboBox* m_cellSize;
    QLabel* m_cellUnit;
};

// ---- gain

class CPropPageSideScan4 : public CSideScanPage {
public:
    CPropPageSideScan4()
    {
        setObjectName(QStringLiteral("CPropPageSideScan4"));
        setTitle(QStringLiteral("Specify gain settings"));
        auto* layout = new QGridLayout(this);
        m_gain = SideScanNamed(new QComboBox, 1015);
        // The item value is the factor in front of logR, and it is this number that goes into
        // GainTVG.
        const std::pair<const char*, int> gains[] = {{"Disabled", 0}, {"10logR", 10}, {"20logR", 20}, {"30logR", 30}, {"40logR", 40}};
        for (const auto& [text, value] : gains)
            m_gain->addItem(QString::fromLatin1(text), value);
        layout->addWidget(new QLabel(QStringLiteral("Time Varied Gain:")), 0, 0);
        layout->addWidget(m_gain, 0, 1);
        m_absorption = SideScanNamed(new QLineEdit, 1738);
        auto* calculate = SideScanNamed(new QPushButton(QStringLiteral("Calculate...")), 1142);
        layout->addWidget(new QLabel(QStringLiteral("Absorption:")), 1, 0);
        layout->addWidget(m_absorption, 1, 1);
        layout->addWidget(calculate, 1, 2);
        layout->addWidget(new QLabel(QStringLiteral("(Enter a value in dB/meter)")), 2, 1);
        layout->setRowStretch(3, 1);
        // Starts the calculator and reads nothing back; the user types the result into the field.
        connect(calculate, &QPushButton::clicked, this, [this] {
            if (Sheet()->cfg)
                Sheet()->cfg->RunExternalTool(QStringLiteral("AcousticLoss.exe"), QString());
        });
    }
    void OnSetActive() override
    {
        // The field has three decimals, and Store reads it back: 0.0456 is shown as 0.046 and is
        // 0.046 after the page is left.
        m_absorption->setText(QString::asprintf("%.3f", Sheet()->GainATT));
        const int row = m_gain->findData(static_cast<int>(Sheet()->GainTVG));
        // GainTVG is a floating value but the rows hold whole numbers. The cast turns 20.5 into 20
        // and finds a row, so the second comparison is needed to reject it; the combo box then
        // keeps its selection.
        if (row >= 0 && m_gain->itemData(row).toDouble() == Sheet()->GainTVG)
            m_gain->setCurrentIndex(row);
    }
    bool validatePage() override
    {
        Store();
        return true;
    }
    // Going back does not call validatePage, so the fields are stored here as well.
    void cleanupPage() override { Store(); }

private:
    void Store()
    {
        Sheet()->GainATT = NumberOf(m_absorption->text());
        Sheet()->GainTVG = m_gain->currentData().toInt();
    }
    QComboBox* m_gain;
    QLineEdit* m_absorption;
};

// ---- projection of the source positions

class CPropPageSideScan5 : public CSideScanPage {
public:
    CPropPageSideScan5()
    {
        setObjectName(QStringLiteral("CPropPageSideScan5"));
        setTitle(QStringLiteral("Specify map projection used in sidescan file(s)"));
        auto* layout = new QGridLayout(this);
        auto* select = SideScanNamed(new QPushButton(QStringLiteral("Select...")), 1126);
        m_name = SideScanNamed(new QLabel(QStringLiteral("WGS84")), 1206);
        layout->addWidget(select, 0, 0);
        layout->addWidget(new QLabel(QStringLiteral("Currently selected:")), 1, 0);
        layout->addWidget(m_name, 1, 1);
        layout->setRowStretch(2, 1);
        layout->setColumnStretch(1, 1);
        connect(select, &QPushButton::clicked, this, [this] {
            CPropSheetSideScan* sheet = Sheet();
            // The dialog works directly on the sheet's coordinate system. What follows serves the
            // name label alone.
            CDialogProjection dialog(&sheet->coordSys, this, sheet->cfg);
            // The database is opened last in the condition, so it is not opened on a path that
            // returns without reaching CloseDatabase.
            if (dialog.exec() != QDialog::Accepted || !sheet->cfg || sheet->cfg->OpenDatabase() != 0)
                return;
            QString name;
            // A grid id of 0 means that no grid is set, and the datum gives the name instead.
            if (sheet->coordSys.gridId != 0)
                sheet->cfg->GetGridName(sheet->coordSys.gridId, name);
            else
                sheet->cfg->GetDatumName(sheet->coordSys.datumId, name);
            sheet->cfg->CloseDatabase();
            m_name->setText(name);
        });
    }

private:
    QLabel* m_name;
};

// ---- finish

class CPropPageSideScan9 : public CSideScanPage {
public:
    CPropPageSideScan9()
    {
        setObjectName(QStringLiteral("CPropPageSideScan9"));
        setTitle(QStringLiteral("Start Import"));
        auto* layout = new QVBoxLayout(this);
        auto* first = new QLabel(QStringLiteral("Information on which files need to be imported and what settings to use is "
                                                "collected.\nClick the finish button to start the importing process."));
        auto* second = new QLabel(QStringLiteral("You can watch the importing progress at the bottom of the screen where the "
                                                 "file currently being processed will be displayed."));
        first->setWordWrap(true);
        second->setWordWrap(true);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addStretch();
    }
    bool validatePage() override
    {
        CPropSheetSideScan* sheet = Sheet();
        // The options and gain pages changed just the sheet; this puts their values into the
        // profile for the next import.
        sheet->SaveSettings();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const int result = sheet->WriteJobs();
        QApplication::restoreOverrideCursor();
        // A failure keeps the wizard open. Pressing Finish again then writes jobs for the whole
        // selection, including files that succeeded before.
        return result == 0;
    }
};

} // namespace

// The one table behind the format list, the descriptions and the file filter. It is built on the
// first call and lives until the program ends, so the returned reference stays valid. The codes
// are saved in the profile and passed to the jobs, so an existing code must not be given to
// another format. Extensions are written without a dot.
const std::vector<CPropSheetSideScan::SFormatEntry>& CPropSheetSideScan::Formats()
{
    static const std::vector<SFormatEntry> formats = {
        {2, "xtf", "Triton eXtended Format Files (*.xtf)",
         "Use the 'Triton eXtended Format Files' option to import sidescan and position data from sidescan sonar data "
         "which have been recorded in Triton format."},
        {9, "dat", "Humminbird Sonar Files (*.dat)",
         "Use the 'Humminbird Sonar Files' option to import position and sidescan data from Humminbird sidescan sonar "
         "units."},
        {16, "sl2", "Lowrance Sonar Files (*.sl2)",
         "Use the 'Lowrance Sonar Files' option to import position and sidescan data from Lowrance sidescan sonar units."},
        {17, "81s", "Imagenex SportScan 81S Format Files (*.81s)",
         "Use the 'Imagenex SportScan 81S Format Files' option to import position and sidescan data from Imagenex "
         "SportScan sidescan sonar units."},
        {18, "872", "Imagenex YellowFin 872 Format Files (*.872)",
         "Use the 'Imagenex YellowFin 872 Format Files' option to import position and sidescan data from Imagenex "
         "YellowFin sidescan sonar units."},
    };
    return formats;
}

CPropSheetSideScan::CPropSheetSideScan(QWidget* parent, CCfg* geodesy, CConfiguration* config, CAreas* boundaries)
    : QWizard(parent), cfg(geodesy), configuration(config), areas(boundaries)
{
    setObjectName(QStringLiteral("CPropSheetSideScan"));
    setWindowTitle(QStringLiteral("Sidescan Import Wizard"));
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    // setPage hands the page over to the wizard, which makes Sheet() usable. The pages do not
    // override nextId, and QWizard's default moves to the next higher id, so the values of the
    // PAGE_ constants decide the order.
    setPage(PAGE_FORMAT, new CPropPageSideScan1);
    setPage(PAGE_FILES, new CPropPageSideScan2);
    setPage(PAGE_OPTIONS, new CPropPageSideScan3);
    setPage(PAGE_GAIN, new CPropPageSideScan4);
    setPage(PAGE_PROJECTION, new CPropPageSideScan5);
    setPage(PAGE_FINISH, new CPropPageSideScan9);
    setStartId(PAGE_FORMAT);
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        // The id is -1 when no page is current; page() then gives null and the cast passes it on,
        // so nothing is called.
        if (auto* shown = dynamic_cast<CSideScanPage*>(page(id)))
            shown->OnSetActive();
    });
    button(QWizard::BackButton)->setObjectName(QStringLiteral("ID_WIZBACK"));
    button(QWizard::NextButton)->setObjectName(QStringLiteral("ID_WIZNEXT"));
    button(QWizard::FinishButton)->setObjectName(QStringLiteral("ID_WIZFINISH"));
    button(QWizard::CancelButton)->setObjectName(QStringLiteral("IDCANCEL"));
    resize(640, 480);
}

CPropSheetSideScan::~CPropSheetSideScan() = default;

// Missing entries are treated in two ways. The folder and the whole numbers keep the value the
// sheet already has, while the floating values fall back to fixed defaults, such as 1500 for the
// velocity. Clipping and the coordinate system are not in the profile and so outlast a reload;
// values that are in it replace what the sheet held unsaved.
void CPropSheetSideScan::LoadSettings()
{
    QSettings profile = SideScanProfile();
    const QString s = QString::fromLatin1(kSideScanSection);
    // A missing entry and one that is not a number both leave ok false, and out is not touched.
    auto integer = [&](const char* key, int& out) {
        bool ok = false;
        const int v = profile.value(s + QLatin1String(key)).toInt(&ok);
        if (ok)
            out = v;
    };
    auto number = [&](const char* key, double fallback) {
        bool ok = false;
        const double v = profile.value(s + QLatin1String(key)).toDouble(&ok);
        return ok ? v : fallback;
    };
    if (profile.contains(s + QStringLiteral("Folder")))
        folder = profile.value(s + QStringLiteral("Folder")).toString();
    integer("Format", Format);
    integer("Samples", SampleLimit);
    integer("Filter", FilterType);
    integer("Kernel", FilterKernel);
    MatrixCellSize = number("MatrixCellSize", 0.0);
    GainTVG = number("GainTVG", 0.0);
    GainATT = number("GainAtt", 0.0);
    SoundVelocity = number("SoundVelocity", 1500.0);
}

// The keys must match those in LoadSettings letter for letter, including "GainAtt"; a mismatch
// would show up just as a default value on the next load.
void CPropSheetSideScan::SaveSettings()
{
    QSettings profile = SideScanProfile();
    const QString s = QString::fromLatin1(kSideScanSection);
    profile.setValue(s + QStringLiteral("Folder"), folder);
    profile.setValue(s + QStringLiteral("Format"), Format);
    profile.setValue(s + QStringLiteral("Samples"), SampleLimit);
    profile.setValue(s + QStringLiteral("Filter"), FilterType);
    profile.setValue(s + QStringLiteral("Kernel"), FilterKernel);
    profile.setValue(s + QStringLiteral("MatrixCellSize"), MatrixCellSize);
    profile.setValue(s + QStringLiteral("GainTVG"), GainTVG);
    profile.setValue(s + QStringLiteral("GainAtt"), GainATT);
    profile.setValue(s + QStringLiteral("SoundVelocity"), SoundVelocity);
    // Writes the file now instead of leaving it to a later moment.
    profile.sync();
}

// Describes one source file and the sheet's present settings in a job and has it written to disk.
// Returns 0 on success and -1 on failure; a path is added to writtenJobs just on success.
// outputFolder and jobFolder, when set, take the place of the project's side-scan folder and the
// temporary folder.
int CPropSheetSideScan::WriteJobFile(const QString& sourcePath, int formatCode)
{
    SSideScanJob job;
    job.fileName = sourcePath;
    job.folder = outputFolder.isEmpty() ? GetProjectSideScanFolder() : outputFolder;
    // Without an open project there is no side-scan folder to write into.
    if (QDir::isRelativePath(job.folder))
        return -1;
    QDir().mkpath(job.folder);
    job.format = formatCode;
    job.velocity = SoundVelocity;
    job.filterType = FilterType;
    job.filterKernel = 3;
    job.sampleLimit = SampleLimit;
    job.unitsH = cfg ? cfg->GetHorizontalUnits() : 9001;
    job.unitsV = cfg ? cfg->GetVerticalUnits() : 9001;
    job.gainTVG = GainTVG;
    job.gainATT = GainATT;
    job.matrixCellSize = MatrixCellSize;
    job.clipping = clipping;
    // The job gets the grid id alone, so it is 0 when just a datum was chosen.
    job.projection = coordSys.gridId;
    const QString written = WriteSideScanJobFile(job, jobFolder.isEmpty() ? GetTempFolder() : jobFolder);
    // An empty path is how the writer reports that no file was made.
    if (written.isEmpty())
        return -1;
    writtenJobs << written;
    return 0;
}

// One failure does not stop the others: if the second of three files fails, two jobs are written
// and the result is -1. An empty selection also gives -1, but returns before the callback.
int CPropSheetSideScan::WriteJobs()
{
    writtenJobs.clear();
    if (selectedFiles.isEmpty())
        return -1;
    int result = 0;
    for (const QString& path : selectedFiles)
        if (!path.isEmpty() && WriteJobFile(path, Format) != 0)
            result = -1;
    // Called after a partial failure too, since the jobs that were written remain valid work.
    if (jobsWritten)
        jobsWritten();
    return result;
}

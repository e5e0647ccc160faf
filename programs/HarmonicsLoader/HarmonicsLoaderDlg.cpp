/*
 * Shows a dialog that picks a tide file, remembers its path in an INI file and runs one import.
 * The path lives in the line edit: the constructor fills it from the settings, Browse replaces it,
 * and Start saves it and hands it to the import. Start loads the country table before importing,
 * because the import resolves country names from that member. Whatever the outcome, the dialog
 * then closes.
 */
#include "HarmonicsLoaderDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/HelperFiles.h"
#include "platform/PlatformPaths.h"

namespace {

const QString kSection = QStringLiteral("HarmonicsLoader");
const QString kFileValue = QStringLiteral("FileI");

struct SFormat {
    const char* extension;
    const char* name;
};
// The combo box stores an index into this table as item data, and OnBrowse uses it to find the
// filter and suffix.
constexpr SFormat kFormats[] = {{"tcd", "Tide Harmonics Files (*.tcd)"}};

// The settings of this program: its own file beside the main program's, under the maker's folder.
QSettings& Settings()
{
    // Built at first use and kept, so the read at start-up and the write in OnStart go through one
    // object.
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tervaloquine"),
                              QStringLiteral("HarmonicsLoader"));
    return settings;
}

QString Key()
{
    return kSection + QLatin1Char('/') + kFileValue;
}

// The user's geo.db; the factory copy is put in place first when the main program has not yet.
QString GeoDbPath()
{
    const QString path = bvplatform::EnsureDataFile(QStringLiteral("Database/geo.db"));
    // An empty path from EnsureDataFile means falling back to the general database location.
    // LoadCountries and Import both ask here, so they work on the same file.
    return path.isEmpty() ? GetGeoDatabasePath() : path;
}

QString ReadPath()
{
    // Until a path has been saved, the placeholder text itself is returned and shown in the file
    // field.
    return Settings().value(Key(), CHarmonicsLoaderDlg::DefaultPathText()).toString();
}

} // namespace

QString CHarmonicsLoaderDlg::DefaultPathText()
{
    return QStringLiteral("<Click 'Browse...' to select a file>");
}

CHarmonicsLoaderDlg::CHarmonicsLoaderDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("Harmonic Tide File Importer"));
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Input File"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Tide File Format:"), group), 0, 0);
    m_format = new QComboBox(group);
    m_format->setObjectName(QStringLiteral("1000"));
    grid->addWidget(m_format, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Tide File Name:"), group), 1, 0);
    m_file = new QLineEdit(group);
    m_file->setObjectName(QStringLiteral("1001"));
    // Typing is blocked, so the path changes only through SetTidePath.
    m_file->setReadOnly(true);
    m_file->setMinimumWidth(360);
    grid->addWidget(m_file, 1, 1);
    auto* browse = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("Browse..."), group);
    browse->setObjectName(QStringLiteral("1002"));
    grid->addWidget(browse, 1, 2);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    auto* logo = new QLabel(this);
    logo->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    buttons->addWidget(logo);
    buttons->addStretch(1);
    auto* start = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Start"), this);
    start->setObjectName(QStringLiteral("1"));
    start->setDefault(true);
    auto* cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(start);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    const QIcon formatIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (int i = 0; i < static_cast<int>(std::size(kFormats)); ++i)
        m_format->addItem(formatIcon, QString::fromLatin1(kFormats[i].name), i);
    m_format->setCurrentIndex(0);
    SetTidePath(ReadPath());

    // Connecting by member pointer lets ordinary methods serve as slots, which is why the class
    // needs no Q_OBJECT macro.
    connect(browse, &QPushButton::clicked, this, &CHarmonicsLoaderDlg::OnBrowse);
    connect(start, &QPushButton::clicked, this, &CHarmonicsLoaderDlg::OnStart);
    // Cancel goes straight to reject, so a newly browsed path is not saved and the database is not
    // touched.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString CHarmonicsLoaderDlg::TidePath() const
{
    return m_file->text();
}

void CHarmonicsLoaderDlg::SetTidePath(const QString& path)
{
    m_file->setText(path);
}

void CHarmonicsLoaderDlg::OnBrowse()
{
    const int index = m_format->currentIndex();
    // An empty combo box has index -1, and a negative item value would index outside kFormats.
    if (index < 0 || m_format->itemData(index).toInt() < 0)
        return;
    const SFormat& format = kFormats[m_format->itemData(index).toInt()];
    QFileDialog dialog(this, QString(), QString(), QString::fromLatin1(format.name));
    dialog.setObjectName(QStringLiteral("BrowseTideFile"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QString::fromLatin1(format.extension));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Cancelling the file dialog keeps the previous path.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetTidePath(dialog.selectedFiles().constFirst());
}

void CHarmonicsLoaderDlg::OnStart()
{
    // Qt stacks override cursors, so each set needs its own restore. Import sets and restores one
    // of its own.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LoadCountries();
    // Saved ahead of the import, so the choice is remembered even when the import fails; sync
    // writes it out at once.
    Settings().setValue(Key(), TidePath());
    Settings().sync();
    QApplication::restoreOverrideCursor();
    Import();
    // Import has already shown any message, so its return value is not needed here and the dialog
    // closes on failure too.
    accept();
}

void CHarmonicsLoaderDlg::LoadCountries()
{
    // A database that cannot be opened gives an empty table, with which each station would get the
    // fallback country.
    m_countries = harmonics::LoadCountryTable(GeoDbPath());
}

// Expects m_countries to be filled already; with an empty table the lookups find nothing.
int CHarmonicsLoaderDlg::Import()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const harmonics::SImportResult result = harmonics::ImportTideFile(TidePath(), GeoDbPath(), m_countries);
    // Restored before the message boxes below, which would otherwise appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (result.status == harmonics::SImportResult::Done) {
        // A finished import without current stations shows no message at all.
        if (result.currents > 0)
            QMessageBox::information(this, windowTitle(), harmonics::CurrentsText(result), QMessageBox::Ok);
        return 0;
    }
    if (result.status == harmonics::SImportResult::TideFileFailed) {
        QMessageBox::warning(this, windowTitle(), result.error, QMessageBox::Ok);
        return -1;
    }
    // Here result.error holds only the database's reason, so the sentence around it tells the user
    // what became of the import. The tide file error above is already a full message.
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("The tide stations were not imported; the database is unchanged.\n%1").arg(result.error),
                         QMessageBox::Ok);
    return -2;
}

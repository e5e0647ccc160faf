/*
 * Shows the converter's window and runs one conversion each time Start is pressed. The constructor
 * builds the widgets, fills both format lists from one table and then restores the saved choices,
 * an order the restoring relies on. Browse writes a chosen path into a line edit, and OnStart
 * reads the paths and format ids back from the widgets, has the source read into a grid and the
 * grid written to the destination. Messages raised on the way are collected and shown when the
 * work is over. Paths and format ids are kept between runs in an ini file.
 */
#include "HeightGridDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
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
#include <QUrl>
#include <QVBoxLayout>

#include "GeoidConversion.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"
#include "foundation/WriteFailure.h"

namespace {

// QSettings takes the slash as a group separator, so a key such as "HeightGrid/FileI" is stored as
// FileI in the [HeightGrid] section.
const QString kHeightGridSection = QStringLiteral("HeightGrid/");

// One settings object serves loading and saving. It is created on the first call, and its names
// are given here, so it does not depend on those set on the application.
QSettings& HeightGridSettings()
{
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tervaloquine"),
                              QStringLiteral("HeightGrid"));
    return settings;
}

// Looks the id up in the item data, not by position, so a saved choice survives a reordered list.
// An id that is not in the list leaves the current selection alone.
void SelectById(QComboBox* combo, int id)
{
    const int index = combo->findData(id);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace

// This is ordinary text in the line edit, not a Qt placeholder: until a path replaces it,
// InputPath and OutputPath return it and SaveSettings stores it.
QString CHeightGridDlg::DefaultPathText()
{
    return QStringLiteral("<Click 'Browse...' to select a file>");
}

CHeightGridDlg::CHeightGridDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Geoid Converter Utility"));
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));

    auto* layout = new QVBoxLayout(this);
    // The combo and edit parameters are references to the member pointers, so the call itself sets
    // m_sourceFormat, m_source and their destination counterparts. The Browse button is returned
    // because it has no member and is still to be connected.
    auto addGroup = [&](const QString& title, QComboBox*& combo, const char* comboId, QLineEdit*& edit, const char* editId,
                        const char* browseId) {
        auto* group = new QGroupBox(title, this);
        auto* grid = new QGridLayout(group);
        grid->addWidget(new QLabel(QStringLiteral("Format:"), group), 0, 0);
        combo = new QComboBox(group);
        combo->setObjectName(QString::fromLatin1(comboId));
        grid->addWidget(combo, 0, 1, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("Filename:"), group), 1, 0);
        edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(editId));
        // Typing is blocked, so a path arrives through Browse, the saved settings or the two path
        // setters.
        edit->setReadOnly(true);
        edit->setMinimumWidth(380);
        grid->addWidget(edit, 1, 1);
        auto* browse = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("Browse..."), group);
        browse->setObjectName(QString::fromLatin1(browseId));
        grid->addWidget(browse, 1, 2);
        layout->addWidget(group);
        return browse;
    };
    QPushButton* browseIn = addGroup(QStringLiteral("Source File"), m_sourceFormat, "1000", m_source, "1001", "1007");
    QPushButton* browseOut = addGroup(QStringLiteral("Destination File"), m_destFormat, "1003", m_dest, "1002", "1008");

    auto* info = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    info->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(QStringLiteral("This utility converts geoid files of other formats into the format that the survey "
                                           "and dredging programs recognise, and back. Set the format before you browse for a "
                                           "file."),
                            this);
    text->setWordWrap(true);
    info->addWidget(text, 1);
    layout->addLayout(info);
    const QString linkText = QStringLiteral("Click here to read more information on using this utility in the online manual.");
    auto* link = new QLabel(QStringLiteral("<a href=\"https://www.tervaloquine.com/manual/heightgrid\">%1</a>").arg(linkText), this);
    link->setObjectName(QStringLiteral("1004"));
    link->setToolTip(linkText);
    link->setOpenExternalLinks(true);
    layout->addWidget(link);

    auto* buttons = new QHBoxLayout;
    auto* logo = new QPushButton(style()->standardIcon(QStyle::SP_DriveNetIcon), QString(), this);
    logo->setObjectName(QStringLiteral("134"));
    logo->setFlat(true);
    logo->setIconSize(QSize(32, 32));
    buttons->addWidget(logo);
    buttons->addStretch(1);
    m_start = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Start"), this);
    m_start->setObjectName(QStringLiteral("1"));
    m_start->setDefault(true);
    m_close = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("2"));
    buttons->addWidget(m_start);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    // The formats must be in place before the combos are filled, and the combos before
    // LoadSettings, which selects entries by id. Each entry carries its format id as item data,
    // which Browse and OnStart read back.
    BuildFormatList();
    for (QComboBox* combo : {m_sourceFormat, m_destFormat}) {
        combo->clear();
        for (const CGeoidFileType& type : m_formats)
            combo->addItem(type.name, type.id);
        combo->setCurrentIndex(0);
    }
    m_source->setText(DefaultPathText());
    m_dest->setText(DefaultPathText());
    LoadSettings();

    connect(browseIn, &QPushButton::clicked, this, &CHeightGridDlg::OnBrowseInput);
    connect(browseOut, &QPushButton::clicked, this, &CHeightGridDlg::OnBrowseOutput);
    connect(m_start, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(m_close, &QPushButton::clicked, this, &CHeightGridDlg::OnClose);
    connect(logo, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://www.tervaloquine.com"))); });
}

void CHeightGridDlg::BuildFormatList()
{
    m_formats.clear();
    m_formats = GeoidFormatList();
}

// Each value falls back to what the widget or member already holds, so a first run without an ini
// file keeps the default text and the first format in each list.
void CHeightGridDlg::LoadSettings()
{
    QSettings& s = HeightGridSettings();
    m_source->setText(s.value(kHeightGridSection + QStringLiteral("FileI"), m_source->text()).toString());
    m_dest->setText(s.value(kHeightGridSection + QStringLiteral("FileO"), m_dest->text()).toString());
    m_formatI = s.value(kHeightGridSection + QStringLiteral("FormatI"), m_formatI).toInt();
    m_formatO = s.value(kHeightGridSection + QStringLiteral("FormatO"), m_formatO).toInt();
    SelectById(m_sourceFormat, m_formatI);
    SelectById(m_destFormat, m_formatO);
}

// The ids stored are the members, which change in LoadSettings and OnStart; a format merely picked
// in a list is not stored until Start is pressed.
void CHeightGridDlg::SaveSettings()
{
    QSettings& s = HeightGridSettings();
    s.setValue(kHeightGridSection + QStringLiteral("FileI"), m_source->text());
    s.setValue(kHeightGridSection + QStringLiteral("FileO"), m_dest->text());
    s.setValue(kHeightGridSection + QStringLiteral("FormatI"), m_formatI);
    s.setValue(kHeightGridSection + QStringLiteral("FormatO"), m_formatO);
    // Writes the ini file now instead of leaving it to Qt's later automatic write.
    s.sync();
}

// The pointer leads into m_formats and is valid until BuildFormatList fills that list again. An
// unknown id gives null.
const CGeoidFileType* CHeightGridDlg::Format(int id) const
{
    for (const CGeoidFileType& type : m_formats)
        if (type.id == id)
            return &type;
    return nullptr;
}

// The selected format decides the file filter and the default suffix, so the format has to be
// chosen first. An entry with a negative id opens no dialog, and cancelling leaves the old path in
// place.
void CHeightGridDlg::Browse(QComboBox* combo, QLineEdit* edit, bool save)
{
    const int index = combo->currentIndex();
    if (index < 0 || combo->itemData(index).toInt() < 0)
        return;
    const CGeoidFileType* type = Format(combo->itemData(index).toInt());
    if (!type)
        return;
    QFileDialog dialog(this, QString(), GetGeoidsFolder(), GeoidQtFilter(type->filter));
    dialog.setObjectName(save ? QStringLiteral("BrowseOutput") : QStringLiteral("BrowseInput"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A destination may be a name that does not exist yet; a source must be an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(type->extension);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        edit->setText(dialog.selectedFiles().constFirst());
}

void CHeightGridDlg::OnBrowseInput()
{
    Browse(m_sourceFormat, m_source, false);
}

void CHeightGridDlg::OnBrowseOutput()
{
    Browse(m_destFormat, m_dest, true);
}

QString CHeightGridDlg::InputPath() const
{
    return m_source->text();
}

QString CHeightGridDlg::OutputPath() const
{
    return m_dest->text();
}

void CHeightGridDlg::SetInputPath(const QString& path)
{
    m_source->setText(path);
}

void CHeightGridDlg::SetOutputPath(const QString& path)
{
    m_dest->setText(path);
}

void CHeightGridDlg::ShowMessage(int message)
{
    QString text = GeoidMessageText(message);
    // A file that could not be opened or written is named, with the system's reason.
    QString file, why;
    // The report carries just a number, so the file is opened again here to learn the system's
    // reason. If it opens this time there is no error text to quote, and a general phrase is used.
    if (message == kMsgOpenInput) {
        file = InputPath();
        QFile input(file);
        why = input.open(QIODevice::ReadOnly) ? QStringLiteral("it could not be read") : input.errorString();
    } else if (message == kMsgWriteOutput) {
        file = OutputPath();
        why = WriteFailureReason(file) + QStringLiteral("; a file that was there is left as it was");
    }
    // Other messages leave the file name empty and are shown without a reason or a log entry. The
    // line breaks are replaced in a copy, so the log gets one line while the box keeps its layout.
    if (!file.isEmpty()) {
        text += QStringLiteral("\n[%1]: %2.").arg(file, why);
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                     QStringLiteral("[HeightGrid] ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
    QMessageBox::warning(this, windowTitle(), text, QMessageBox::Ok);
}

// Returns 0 when both reading and writing succeed, otherwise -1. A negative format id on either
// side ends the call before anything is read, shown or saved.
int CHeightGridDlg::OnStart()
{
    if (m_sourceFormat->currentIndex() < 0 || m_sourceFormat->currentData().toInt() < 0)
        return -1;
    m_formatI = m_sourceFormat->currentData().toInt();
    if (m_destFormat->currentIndex() < 0 || m_destFormat->currentData().toInt() < 0)
        return -1;
    m_formatO = m_destFormat->currentData().toInt();

    // The conversion runs inside this call, on the window's own thread. The override cursor and
    // both buttons must be restored on every path, so a return added between here and the
    // restoring lines would leave them stuck.
    m_start->setEnabled(false);
    m_close->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Messages wait until the cursor is back, so a box never shows the wait cursor.
    std::vector<int> messages;
    const GeoidReport report = [&messages](int message) { messages.push_back(message); };
    int result = -1;
    {
        GeoidGridData grid;
        if (ReadGeoidFile(m_formatI, InputPath(), grid, report) == 0)
            result = WriteGeoidFile(m_formatO, OutputPath(), grid, report);
    }
    QApplication::restoreOverrideCursor();
    m_start->setEnabled(true);
    m_close->setEnabled(true);
    SaveSettings();
    // Messages appear in the order they were reported. A conversion that succeeds with messages
    // shows those first and the completion box last.
    for (int message : messages)
        ShowMessage(message);
    if (result == 0)
        QMessageBox::information(this, windowTitle(), QStringLiteral("Conversion Completed !"), QMessageBox::Ok);
    return result;
}

void CHeightGridDlg::OnClose()
{
    SaveSettings();
    accept();
}

void CHeightGridDlg::closeEvent(QCloseEvent* event)
{
    SaveSettings();
    QDialog::closeEvent(event);
}

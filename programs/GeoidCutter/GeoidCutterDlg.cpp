/*
 * Lets the user choose a geoid data file, an output file and a region, and runs the extraction.
 * The edits hold the current state: the constructor fills them from the settings file, the Browse
 * buttons replace the paths, and TakeTexts converts the bounds into m_region. OnStart refreshes
 * m_region before it validates and extracts, then reports the outcome through ShowMessage. Closing
 * writes the texts back to the settings file for the next run.
 */
#include "GeoidCutterDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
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

#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"

namespace {

// QSettings takes the part before the slash as the group, so the keys land in the section EGM2008
// of the INI file.
const QString kCutterSection = QStringLiteral("EGM2008/");

// One settings object, made at the first call, serves both loading and saving. Format, scope and
// names are given explicitly, so the file does not depend on the application names set in main.
QSettings& CutterSettings()
{
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tervaloquine"),
                              QStringLiteral("GeoidCutter"));
    return settings;
}

// One stored text and its first-run value. A null fallback stands for DefaultPathText(). The
// default bounds span 2 by 2 degrees, the largest area the dialog's own text allows.
struct SCutterKey {
    const char* key;
    const char* fallback;
};
// In the order of the edits 1001 to 1006.
const SCutterKey kCutterKeys[] = {{"FileI", nullptr},    {"FileO", nullptr},   {"MinLon", "5.0000"},
                                  {"MaxLon", "7.0000"}, {"MinLat", "51.000"}, {"MaxLat", "53.000"}};

// The text is escaped but the url goes into the tag as it is, so it must hold no double quote. The
// two-argument arg() fills both places in one pass, which keeps a "%2" inside the url from being
// replaced. Qt opens the link itself, so no signal has to be connected.
QLabel* LinkLabel(const QString& url, const QString& text, const QString& tip, QWidget* parent)
{
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url, text.toHtmlEscaped()), parent);
    link->setToolTip(tip);
    link->setOpenExternalLinks(true);
    link->setWordWrap(true);
    return link;
}

} // namespace

// This prompt is ordinary edit text, not a placeholder of the control: InputPath() and
// OutputPath() return it while no file is chosen, and SaveSettings() stores it like a path.
QString CGeoidCutterDlg::DefaultPathText()
{
    return QStringLiteral("<Click 'Browse...' to select a file>");
}

CGeoidCutterDlg::CGeoidCutterDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - EGM2008 Conversion Utility"));
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    auto* layout = new QVBoxLayout(this);

    // Builds a group with a path row and sets the member passed as edit. It returns the group and
    // its button so that the caller can extend the one and connect the other. The edit is
    // read-only, so a path changes through Browse or the setters, not by typing.
    auto fileGroup = [&](const QString& title, QLineEdit*& edit, const char* editId, const char* browseId) {
        auto* group = new QGroupBox(title, this);
        auto* grid = new QGridLayout(group);
        grid->addWidget(new QLabel(QStringLiteral("Filename:"), group), 0, 0);
        edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(editId));
        edit->setReadOnly(true);
        edit->setMinimumWidth(400);
        grid->addWidget(edit, 0, 1);
        auto* browse = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("Browse..."), group);
        browse->setObjectName(QString::fromLatin1(browseId));
        grid->addWidget(browse, 0, 2);
        layout->addWidget(group);
        return std::make_pair(group, browse);
    };
    auto [inputGroup, browseIn] =
        fileGroup(QStringLiteral("Input (original EGM2008-WGS84 datafile, 1 minute cell spacing, LSB byte order)"), m_input,
                  "1001", "1007");
    auto* download = LinkLabel(
        QStringLiteral("https://earth-info.nga.mil/php/download.php?file=egm-08-geoid"),
        QStringLiteral("Click here to download the EGM2008 data file from the NGA website (787MB)"),
        QStringLiteral("Download EGM2008 data file"), inputGroup);
    download->setObjectName(QStringLiteral("1009"));
    // The cast holds because fileGroup gave the group a QGridLayout. The link takes row 1 across
    // all three columns, below the path row.
    static_cast<QGridLayout*>(inputGroup->layout())->addWidget(download, 1, 0, 1, 3);
    auto [outputGroup, browseOut] = fileGroup(QStringLiteral("Output (Bathovista .geo file)"), m_output, "1002", "1008");
    (void)outputGroup;

    auto* selection = new QGroupBox(QStringLiteral("Selection"), this);
    auto* grid = new QGridLayout(selection);
    auto boundEdit = [&](const QString& label, QLineEdit*& edit, const char* id, int row, int column) {
        grid->addWidget(new QLabel(label, selection), row, column);
        edit = new QLineEdit(selection);
        edit->setObjectName(QString::fromLatin1(id));
        edit->setAlignment(Qt::AlignRight);
        grid->addWidget(edit, row, column + 1);
    };
    // The order of creation is also the tab order: both minima, then both maxima. It differs from
    // the order of kCutterKeys.
    boundEdit(QStringLiteral("Min Longitude:"), m_minLon, "1003", 0, 0);
    boundEdit(QStringLiteral("Min Latitude:"), m_minLat, "1005", 1, 0);
    boundEdit(QStringLiteral("Max Longitude:"), m_maxLon, "1004", 0, 2);
    boundEdit(QStringLiteral("Max Latitude:"), m_maxLat, "1006", 1, 2);
    layout->addWidget(selection);

    auto* info = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    info->addWidget(icon, 0, Qt::AlignTop);
    info->addWidget(new QLabel(QStringLiteral("You can use this utility to extract a specific region from the EGM2008 data file "
                                              "and convert it to an\nBathovista geoid file (*.geo). The maximum size of the area "
                                              "to be exported equals 2x2 degrees."),
                               this),
                    1);
    layout->addLayout(info);
    const QString moreText = QStringLiteral(
        "Click here to read more information about obtaining and processing the EGM2008 geoid using this utility.");
    auto* more = LinkLabel(QStringLiteral("https://www.tervaloquine.com/manual/geoidcutter"), moreText, moreText, this);
    more->setObjectName(QStringLiteral("1011"));
    layout->addWidget(more);

    auto* buttons = new QHBoxLayout;
    auto* logo = new QPushButton(style()->standardIcon(QStyle::SP_DriveNetIcon), QString(), this);
    logo->setObjectName(QStringLiteral("1010"));
    logo->setFlat(true);
    logo->setIconSize(QSize(32, 32));
    buttons->addWidget(logo);
    buttons->addStretch(1);
    m_start = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Start"), this);
    m_start->setObjectName(QStringLiteral("1"));
    m_start->setDefault(true);
    auto* close = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("2"));
    buttons->addWidget(m_start);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Paired with kCutterKeys by index. A new setting needs an entry in the table, here and in
    // SaveSettings(), at the same position, and a higher loop count in both.
    QLineEdit* edits[] = {m_input, m_output, m_minLon, m_maxLon, m_minLat, m_maxLat};
    for (int i = 0; i < 6; ++i) {
        const QString fallback = kCutterKeys[i].fallback ? QString::fromLatin1(kCutterKeys[i].fallback) : DefaultPathText();
        // The fallback applies just when the key is absent; an edit that was saved empty comes
        // back empty.
        edits[i]->setText(CutterSettings().value(kCutterSection + QString::fromLatin1(kCutterKeys[i].key), fallback).toString());
    }
    // Gives m_region values that match the loaded texts before the first start.
    TakeTexts();

    connect(browseIn, &QPushButton::clicked, this, &CGeoidCutterDlg::OnBrowseInput);
    connect(browseOut, &QPushButton::clicked, this, &CGeoidCutterDlg::OnBrowseOutput);
    connect(m_start, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(close, &QPushButton::clicked, this, &CGeoidCutterDlg::OnClose);
    connect(logo, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://www.tervaloquine.com"))); });
}

QString CGeoidCutterDlg::InputPath() const
{
    return m_input->text();
}

QString CGeoidCutterDlg::OutputPath() const
{
    return m_output->text();
}

void CGeoidCutterDlg::SetInputPath(const QString& path)
{
    m_input->setText(path);
}

void CGeoidCutterDlg::SetOutputPath(const QString& path)
{
    m_output->setText(path);
}

void CGeoidCutterDlg::OnBrowseInput()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("BrowseInput"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A cancelled dialog leaves the previous path in place.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetInputPath(dialog.selectedFiles().constFirst());
}

void CGeoidCutterDlg::OnBrowseOutput()
{
    QFileDialog dialog(this, QString(), GetGeoidsFolder(), QStringLiteral("Bathovista Geoid Files (*.geo)"));
    dialog.setObjectName(QStringLiteral("BrowseOutput"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Completes a name typed without an extension: "region" becomes "region.geo".
    dialog.setDefaultSuffix(QStringLiteral("geo"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetOutputPath(dialog.selectedFiles().constFirst());
}

// Copies the bounds from the edits into m_region. Later typing does not reach m_region until this
// runs again, which is why OnStart() calls it first.
void CGeoidCutterDlg::TakeTexts()
{
    m_region.minLon = egm2008::BoundValue(m_minLon->text());
    m_region.maxLon = egm2008::BoundValue(m_maxLon->text());
    m_region.minLat = egm2008::BoundValue(m_minLat->text());
    m_region.maxLat = egm2008::BoundValue(m_maxLat->text());
}

// Shows the text of a message number, success included. A non-empty why adds a second line with
// the file concerned and the reason, and also writes the whole text to the log.
void CGeoidCutterDlg::ShowMessage(int message, const QString& why)
{
    QString text = egm2008::MessageText(message);
    if (!why.isEmpty()) {
        // The open and read messages of the input concern the input file; any other message that
        // comes with a reason is put down to the output file.
        const bool input = message == egm2008::kMsgOpenInput || message == egm2008::kMsgReadInput;
        text += QStringLiteral("\n[%1]: %2").arg(input ? InputPath() : OutputPath(), why);
        // The replacement works on a copy: the log entry stays on one line while the box keeps its
        // line break.
        WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                     QStringLiteral("[GeoidCutter] ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
    QMessageBox::warning(this, windowTitle(), text, QMessageBox::Ok);
}

// Returns 0 for success, otherwise the message number of the step that stopped it. Extract() runs
// only when Validate() returned 0, and a refusal by Validate() leaves why empty, so it is shown
// but not logged. kMsgDone replaces 0 for display only. Start stays disabled until the user has
// closed the message box.
int CGeoidCutterDlg::OnStart()
{
    m_start->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TakeTexts();
    int message = egm2008::Validate(InputPath(), OutputPath(), m_region);
    QString why;
    if (message == 0)
        message = egm2008::Extract(InputPath(), OutputPath(), m_region, &why);
    // Matches the override set above, and comes before the message box so that the box does not
    // appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    ShowMessage(message == 0 ? egm2008::kMsgDone : message, why);
    m_start->setEnabled(true);
    return message;
}

// Stores the six texts exactly as they stand, without validating them, so unfinished input also
// returns at the next start.
void CGeoidCutterDlg::SaveSettings()
{
    const QLineEdit* edits[] = {m_input, m_output, m_minLon, m_maxLon, m_minLat, m_maxLat};
    for (int i = 0; i < 6; ++i)
        CutterSettings().setValue(kCutterSection + QString::fromLatin1(kCutterKeys[i].key), edits[i]->text());
    // Writes the file now rather than at some later moment chosen by QSettings.
    CutterSettings().sync();
}

void CGeoidCutterDlg::OnClose()
{
    SaveSettings();
    accept();
}

// Closing from the window frame does not pass through OnClose(), so the texts are saved here as
// well.
void CGeoidCutterDlg::closeEvent(QCloseEvent* event)
{
    SaveSettings();
    QDialog::closeEvent(event);
}

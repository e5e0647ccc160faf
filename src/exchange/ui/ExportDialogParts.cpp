/*
 * Builds small dialog pieces and carries the rules the export windows have in common. For the time
 * before a run, NothingSelected and Matching turn a selection text into files, Held watches over
 * them, and ConfirmOverwrite asks about outputs that exist; for the time after it, TellExported
 * and FailureText word the result. The message boxes are modal and return only once closed. The
 * functions keep no state between calls; openFolder is the one replaceable global.
 */
#include "exchange/ui/ExportDialogParts.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

namespace exportparts {

// fromLocalFile keeps characters such as "#" in a folder name from being read as parts of a URL.
std::function<void(const QString&)> openFolder = [](const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
};

// The widgets are made without a parent and get one through the grid's layout. The new button is
// handed back through the reference so that the caller can connect it.
QLineEdit* AddRow(QGridLayout* grid, int row, const QString& label, const char* editName, QPushButton*& button,
                  const char* buttonName, const QString& buttonText)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(editName));
    edit->setReadOnly(true);
    edit->setMinimumWidth(360);
    button = new QPushButton(buttonText);
    button->setObjectName(QLatin1String(buttonName));
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(button, row, 2);
    return edit;
}

// The box has no parent yet: the caller has to put it into the dialog's layout.
QDialogButtonBox* AddOkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QMessageBox::StandardButton Ask(QWidget* parent, const QString& caption, const QString& text, bool question)
{
    // Escape on a question counts as No, because Qt takes the only button with the No role for it.
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information, caption, text,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void Warn(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void TellExported(QWidget* parent, const QString& caption, const QString& tag, const QString& kind,
                  const QStringList& notes)
{
    if (notes.isEmpty()) {
        Log(LOG_SUCCESS, tag + QStringLiteral(" Export has been completed successfully."));
        Ask(parent, caption, QStringLiteral("Successfully exported one or more raw data file(s) as %1.").arg(kind), false);
        return;
    }
    // Files whose echo file ends inside a record were exported up to there: no plain success.
    Log(LOG_WARNING, tag + QStringLiteral(" Export has been completed, %1 file(s) in part.").arg(notes.size()));
    // The notes are appended after the arg calls, so a "%1" inside a file name stays as it is.
    Warn(parent, caption,
         QStringLiteral("Exported the raw data file(s) as %1, %2 of them in part:\n\n").arg(kind).arg(notes.size()) +
             notes.join(QStringLiteral("\n\n")));
}

void Log(int level, const QString& text)
{
    WriteLogText(GetTimeSeconds(), level, QStringLiteral("Processing"), text);
}

bool NothingSelected(const QString& selection)
{
    // One angle bracket anywhere marks a placeholder. A lone ";" passes this test, but Matching
    // then finds no file.
    return selection.trimmed().isEmpty() || selection.contains(QLatin1Char('<')) || selection.contains(QLatin1Char('>'));
}

std::vector<CRawDataFile*> Matching(const CRawDataFiles* files, const QString& selection)
{
    std::vector<CRawDataFile*> out;
    if (!files)
        return out;
    // "B;A;" gives B, then A, and the empty part after the last ";" is skipped. Names are compared
    // exactly, case included; an unknown name is passed over without notice, and a name given
    // twice yields its file twice.
    for (const QString& name : selection.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        for (CRawDataFile* file : files->Files())
            if (file->name == name)
                out.push_back(file);
    return out;
}

QString WithSlash(const QString& folder)
{
    // Only "/" is looked for, so the folder is expected in Qt's form with forward slashes.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

std::vector<CLifetimeWatch<CRawDataFile>> Held(const std::vector<CRawDataFile*>& files)
{
    // Builds one watch from each pointer, in the same order, so indexes into both vectors match.
    return std::vector<CLifetimeWatch<CRawDataFile>>(files.begin(), files.end());
}

QString LeftTheProject(const char* tag, const QString& name)
{
    // Both values go in with a single arg call, so a "%2" within the name or tag is not taken for
    // a place marker.
    return QStringLiteral("%1 The raw data file [%2] left the project while the question was open: it is not exported.")
        .arg(QLatin1String(tag), name);
}

QString FailureText(const QStringList& failed, int total)
{
    QStringList names;
    for (const QString& path : failed)
        names << QDir::toNativeSeparators(path);
    // The names go in last, so percent signs in a path cannot catch a later arg.
    return QStringLiteral("%1 of %2 file(s) could not be exported (see the Processing log):\n%3")
        .arg(failed.size())
        .arg(total)
        .arg(names.join(QLatin1Char('\n')));
}

// Asks at most once for the whole set: the first output found on disk raises the question, and its
// answer holds for all. Empty paths are skipped, and with replace on the disk is not looked at.
bool ConfirmOverwrite(QWidget* parent, const QString& caption, const QStringList& paths, bool replace)
{
    if (replace)
        return true;
    for (const QString& path : paths)
        if (!path.isEmpty() && QFileInfo::exists(path))
            return Ask(parent, caption,
                       QStringLiteral("One or more files already exist. Do you want to overwrite these file(s) ?"),
                       true) == QMessageBox::Yes;
    return true;
}

} // namespace exportparts

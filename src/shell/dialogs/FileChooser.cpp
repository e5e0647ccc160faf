/*
 * Runs a file dialog, or the installed replacement, for one request and returns the chosen paths.
 * FilterNames translates the filter string for Qt, and the chosen filter goes back through the
 * request.
 */
#include "shell/dialogs/FileChooser.h"

#include <QFileDialog>
#include <QFileInfo>

FileChooserFunction& FileChooserOverride()
{
    // One shared object: assigning to the returned reference installs a replacement, assigning an
    // empty function removes it.
    static FileChooserFunction function;
    return function;
}

QStringList FilterNames(const QString& filter)
{
    // Pairs of a shown name and its pattern; the name is what the dialog lists.
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList names;
    // Skipping empty parts has removed the closing bars; a last name without a pattern is dropped.
    // "Data|*.a;*.b||" gives "Data (*.a *.b)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!name.contains(QLatin1Char('(')))
            name += QStringLiteral(" (%1)").arg(patterns);
        names << name;
    }
    return names;
}

QStringList ChooseFiles(QWidget* parent, SFileRequest& request)
{
    QStringList chosen;
    if (FileChooserOverride()) {
        chosen = FileChooserOverride()(request);
    } else {
        QFileDialog dialog(parent, request.title, request.folder);
        const QStringList names = FilterNames(request.filter);
        dialog.setNameFilters(names);
        // Indexes 0 and 1 both give position 0, and 3 gives 2. A position past the list leaves the
        // dialog's own choice.
        const int first = std::max(request.filterIndex, 1) - 1;
        if (first < names.size())
            dialog.selectNameFilter(names[first]);
        dialog.setDefaultSuffix(request.defaultExtension);
        if (request.save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            if (!request.fileName.isEmpty())
                dialog.selectFile(request.fileName);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        }
        if (dialog.exec() != QDialog::Accepted)
            return {};
        chosen = dialog.selectedFiles();
        request.filterIndex = static_cast<int>(names.indexOf(dialog.selectedNameFilter())) + 1;
    }
    // Applies to a replacement's answer as well: with extension txt, "survey" becomes "survey.txt"
    // and "survey.dat" stays.
    if (request.save && !request.defaultExtension.isEmpty())
        for (QString& path : chosen)
            if (QFileInfo(path).suffix().isEmpty())
                path += QLatin1Char('.') + request.defaultExtension;
    return chosen;
}

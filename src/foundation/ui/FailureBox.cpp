/*
 * Turns a failed file operation into a log entry and a warning box. TellFailure does the telling;
 * ShowTextFile and SaveConfigurationTold run their operation, return true at once when it
 * succeeds, and otherwise pass on the path and the reason.
 */
#include "foundation/ui/FailureBox.h"

#include <QMessageBox>
#include <QWidget>

#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "foundation/HelperText.h"

void TellFailure(QWidget* parent, const QString& tag, const QString& text)
{
    // Written before the box opens, because the box blocks until the user closes it. One arg call
    // fills both places, so a %2 inside the tag stays plain text.
    WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[%1] %2").arg(tag, text));
    const QString caption = parent && !parent->window()->windowTitle().isEmpty() ? parent->window()->windowTitle()
                                                                                 : QStringLiteral("Tervaloquine Bathovista");
    QMessageBox::warning(parent, caption, text);
}

bool ShowTextFile(QWidget* parent, const QString& path, const QString& tag)
{
    QString why;
    if (OpenInNotepad(path, &why))
        return true;
    TellFailure(parent, tag, QStringLiteral("The file [%1] cannot be shown: %2. The file is kept as it is.").arg(path, why));
    return false;
}

bool SaveConfigurationTold(CConfiguration& config, QWidget* parent, const QString& what)
{
    if (config.Save() == 0)
        return true;
    TellFailure(parent, QStringLiteral("Config"),
                QStringLiteral("The %1 could not be saved to [%2]: %3. They are in use until the program ends; the file "
                               "keeps the settings it had.")
                    .arg(what, config.FilePath(), config.LastError()));
    return false;
}

/*
 * Runs a catalogue parse so that a failure leaves one reason, kept for the loader and written to
 * the log. ParseCatalogue clears the old reason, OnError fills it while the parse runs, and a
 * parse that fails without reporting anything gets its reason from the state of the file.
 */
#include "enc/S52CatalogueFile.h"

#include <QFile>
#include <QFileInfo>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

int CS52CatalogueFile::ParseCatalogue(const QString& path)
{
    // Stored before the parse because OnError builds its message from it.
    m_path = path;
    m_error.clear();
    if (Parse(path) == 0)
        return 0;
    if (m_error.isEmpty()) {
        // Not read at all: no parse error was reported.
        QFile file(path);
        // Opening is tried last, so errorString() describes a file that exists but refuses to
        // open.
        const QString reason = path.isEmpty()             ? QStringLiteral("no file is named")
                               : !QFileInfo::exists(path) ? QStringLiteral("the file does not exist")
                               : !file.open(QIODevice::ReadOnly) ? file.errorString()
                                                                 : QStringLiteral("the file cannot be read");
        m_error = QStringLiteral("[%1] %2.").arg(path, reason);
    }
    WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                 QStringLiteral("[S-52] The presentation library catalogue cannot be read: ") + m_error);
    return -1;
}

int CS52CatalogueFile::Fail(const QString& error)
{
    m_error = error;
    return -1;
}

void CS52CatalogueFile::OnError(const QString& message, int line, int column, int)
{
    // The first error is where the reading stopped.
    if (!m_error.isEmpty())
        return;
    m_error = QStringLiteral("[%1] %2.").arg(m_path, ErrorPlace(message, line, column));
}

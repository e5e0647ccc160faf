#pragma once
// The reading common to the presentation library's catalogue files (colour tables, object
// classes, attributes, look-up tables, symbols): a file that is missing, unreadable or not
// well-formed is named in the general log with the line, the column and the reason, and the
// reason is kept for whoever loaded the catalogue to tell the user.
#include "foundation/FileSax.h"

class CS52CatalogueFile : public CFileSax {
public:
    // Why the last load failed: "[<path>] line <l>, column <c>: <reason>." or "[<path>] <reason>.";
    // empty after a load that succeeded.
    const QString& Error() const { return m_error; }

protected:
    // Parse, and on failure the log entry and Error(). 0 or -1.
    int ParseCatalogue(const QString& path);
    // A catalogue that another one needs (the symbols' colour tables) failed: its error becomes
    // this one's, already logged by the catalogue that failed.
    int Fail(const QString& error);
    void OnError(const QString& message, int line, int column, int code) override;

private:
    QString m_path;
    QString m_error;
};

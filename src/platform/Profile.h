#pragma once
// The per-user profile: named text, integer and binary values grouped in sections.
// Kept in an INI file under the user's configuration folder (organisation "Tervaloquine",
// application "Bathovista"). Safe to use from any thread.
#include <QByteArray>
#include <QString>

namespace bvplatform {

class CProfile {
public:
    static QString GetString(const QString& section, const QString& value, const QString& def = QString());
    static int GetInt(const QString& section, const QString& value, int def);
    // False when the value is missing.
    static bool GetBinary(const QString& section, const QString& value, QByteArray& data);

    static bool WriteString(const QString& section, const QString& value, const QString& text);
    static bool WriteInt(const QString& section, const QString& value, int number);
    static bool WriteBinary(const QString& section, const QString& value, const QByteArray& data);

    // Removes a section with everything below it.
    static void DeleteSection(const QString& section);
    static bool HasValue(const QString& section, const QString& value);

    // A machine-wide value (the system scope, then the user scope), e.g. "ProgramRoot".
    static QString GetSystemString(const QString& value);

    // Writes pending changes to disk.
    static void Flush();
};

} // namespace bvplatform

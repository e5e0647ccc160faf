#pragma once
// The per-user profile: named text, integer and binary values grouped in sections.
// Kept in an INI file under the user's configuration folder (organisation "Tervaloquine",
// application "Bathovista"). Safe to use from any thread.
#include <QByteArray>
#include <QString>
#include <functional>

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

    // Writes pending changes to disk. While another process holds the profile's lock file this
    // waits until the lock is freed or counts as stale (about half a minute). A lock of a process
    // that still runs taken over as stale is told to the notice handler, with the process and why.
    // False when the file could not be written: that is told to the notice handler as a failure,
    // with the file and the reason (once for as long as the same failure lasts).
    static bool Flush();
    // Receives what a write of the profile did that the user should learn of (a lock of another
    // process taken over; a write that failed, with failure set); any thread. Empty: nobody is told.
    static void SetNoticeHandler(std::function<void(const QString& text, bool failure)> handler);
    // How long a lock file may stay unchanged before it counts as stale (the settings' own
    // locking's figure).
    static constexpr int kStaleLockMs = 30000;
    // The lock file another process holds while it writes the profile.
    static QString LockFilePath();
    // What holds the lock file at lockPath: "another process (<name>, pid <n>)" when a live process
    // other than this one is named in it, empty otherwise. Reads only that file: any thread, even
    // one that runs while another waits in Flush.
    static QString LockHolder(const QString& lockPath);
};

} // namespace bvplatform

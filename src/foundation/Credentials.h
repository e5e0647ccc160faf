#pragma once
// Secrets (proxy and caster passwords) kept apart from the settings files.
//
// One file in the Config data folder, readable and writable by its owner only (0600). Each
// entry is found by the name of the setting that owns it, for example
// "system/proxyServerPassword". The file is replaced atomically on every change; secrets are
// never written to the trace log.
#include <QString>

class CCredentials {
public:
    // The store at the default place, <data folder>/Config/credentials.
    CCredentials();
    // A store in another file (tests, other programs).
    explicit CCredentials(const QString& path);

    static QString DefaultPath();
    const QString& Path() const { return m_path; }

    // The secret of the owning setting; empty when none is kept (or the file cannot be read).
    QString Get(const QString& owner) const;

    // Keeps the secret for the owning setting; an empty secret removes the entry.
    // 0 on success, -1 when the file could not be written (the old file stays as it was).
    int Set(const QString& owner, const QString& secret);

private:
    QString m_path;
};

/*
 * Keeps secrets by owner name in a small text file. Nothing is cached: a lookup and a change each
 * parse the whole file again, and a change writes the edited list to a temporary file beside the
 * target, then renames it into place. Both fields are percent-encoded, which leaves tabs and
 * newlines free to act as separators.
 */
#include "foundation/Credentials.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/HelperFiles.h"

namespace {

// One entry per line: percent-encoded owner, a tab, percent-encoded UTF-8 secret.
using Entries = QList<QPair<QString, QString>>;

Entries ReadEntries(const QString& path)
{
    Entries entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const int tab = line.indexOf('\t');
        // Skips lines without a tab (-1) and those with an empty owner (0), which covers the empty
        // piece after the final newline.
        if (tab <= 0)
            continue;
        entries.append({QString::fromUtf8(QByteArray::fromPercentEncoding(line.left(tab))),
                        QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(tab + 1)))});
    }
    return entries;
}

bool WriteAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            // An interrupted write moved neither p nor left, so the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

CCredentials::CCredentials() : m_path(DefaultPath()) {}

CCredentials::CCredentials(const QString& path) : m_path(path) {}

QString CCredentials::DefaultPath()
{
    return GetConfigFolder() + QStringLiteral("credentials");
}

QString CCredentials::Get(const QString& owner) const
{
    const Entries entries = ReadEntries(m_path);
    for (const auto& entry : entries) {
        if (entry.first == owner)
            return entry.second;
    }
    return QString();
}

int CCredentials::Set(const QString& owner, const QString& secret)
{
    if (owner.isEmpty())
        return -1;
    Entries entries = ReadEntries(m_path);
    bool found = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].first != owner)
            continue;
        // The first match takes the new secret and later duplicates go; an empty secret removes
        // every match. Stepping i back keeps the entry that slides into the gap from being
        // skipped.
        if (found || secret.isEmpty()) {
            entries.removeAt(i--);
            continue;
        }
        entries[i].second = secret;
        found = true;
    }
    if (!found && !secret.isEmpty())
        entries.append({owner, secret});

    QByteArray data;
    for (const auto& entry : entries) {
        data += entry.first.toUtf8().toPercentEncoding();
        data += '\t';
        data += entry.second.toUtf8().toPercentEncoding();
        data += '\n';
    }

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // The temporary file is created owner-only, so the secret is never readable by others,
    // not even for a moment; the rename then replaces the old file in one step.
    QByteArray temp = QFile::encodeName(m_path) + ".XXXXXX";
    // mkstemp fills in the X's in place, so temp then holds the real name for the rename or
    // unlink.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return -1;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    // Syncing before the rename keeps the final name from pointing at data not yet on disk.
    const bool written = WriteAll(fd, data) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.constData(), QFile::encodeName(m_path).constData()) != 0) {
        ::unlink(temp.constData());
        return -1;
    }
    return 0;
}

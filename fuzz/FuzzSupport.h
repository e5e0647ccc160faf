#pragma once
// Shared pieces of the libFuzzer targets: a scratch file for readers that take a path, a quiet
// set of application services, and a check that stops the run like a sanitizer report does.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

#include "foundation/AppServices.h"

namespace bvfuzz {

// Drops log entries, error reports and progress: a reader under test must not fill the disk
// with trace files or wait for windows.
class CQuietServices : public IAppServices {
public:
    void WriteLog(double, int, const QString&, const QString&) override {}
    void ReportError(int, int, const QString&) override {}
    void PostProgressLine(const QString&) override {}
    void PostProgressPercent(int) override {}
    void PostProgressEnd() override {}
    void NotifyMainFrame(unsigned, std::intptr_t) override {}
};

// A private folder for this process, made once; the data folder of the program points into it
// so that nothing reaches the user's own files.
inline const QString& ScratchFolder()
{
    static const QString folder = [] {
        // Memory-backed when possible: the stores under test flush their files to the disk. A
        // container's /dev/shm is often a few tens of MB, too small for what a reader may write.
        QByteArray base = qgetenv("TMPDIR");
        if (base.isEmpty()) {
            struct statvfs shm {};
            const bool roomy = statvfs("/dev/shm", &shm) == 0
                               && static_cast<unsigned long long>(shm.f_bavail) * shm.f_frsize >= (2ULL << 30);
            base = roomy && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        }
        QByteArray pattern = base + "/bvfuzz-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        if (!made) {
            std::perror("mkdtemp");
            std::abort();
        }
        // Removed at a normal exit (the end of a timed run); a crashed run leaves it for a look.
        static std::string toRemove;
        toRemove = made;
        std::atexit([] { QDir(QString::fromStdString(toRemove)).removeRecursively(); });
        const QString path = QString::fromLocal8Bit(made);
        QDir().mkpath(path + QStringLiteral("/data"));
        qputenv("BATHOVISTA_DATA", QFile::encodeName(path + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path + QStringLiteral("/config")));
        static CQuietServices services;
        SetAppServices(&services);
        return path;
    }();
    return folder;
}

// Call first in every LLVMFuzzerTestOneInput (or LLVMFuzzerInitialize).
inline void Setup()
{
    (void)ScratchFolder();
}

// Writes the bytes into a scratch file of the given name and returns its path.
inline QString WriteScratch(const char* name, const uint8_t* data, size_t size)
{
    const QString path = ScratchFolder() + QLatin1Char('/') + QLatin1String(name);
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        std::perror("open scratch file");
        std::abort();
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            std::perror("write scratch file");
            std::abort();
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return path;
}

inline QByteArray ReadScratch(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace bvfuzz

// A property every input must keep; a breach stops the run and libFuzzer saves the input.
#define BV_FUZZ_CHECK(condition)                                                                       \
    do {                                                                                               \
        if (!(condition)) {                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);        \
            std::abort();                                                                              \
        }                                                                                              \
    } while (0)

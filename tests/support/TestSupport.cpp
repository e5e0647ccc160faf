/*
 * Gives tests their folders and input data, runs outside programs, pumps the event loop and runs
 * checks without root's rights. The temporary folders lie below g_tempRoot, which the test main
 * sets before the tests run. For a check started by root, PrepareFork() readies the process, a
 * forked child gives up its rights and sends the check's text through a pipe, and WaitForChild()
 * collects the child. The locale switch works on the whole process and lasts as long as its
 * object.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bvtest {

QString g_tempRoot;   // set by the test main

QString TempRoot() { return g_tempRoot; }

// Eight hex digits of a new UUID follow the name, so cases that ask for the same name get folders
// of their own. They go with the temporary root.
QString NewTempFolder(const QString& name)
{
    const QString leaf = (name.isEmpty() ? QStringLiteral("t") : name) + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    const QString path = g_tempRoot + QStringLiteral("/cases/") + leaf;
    QDir().mkpath(path);
    return path;
}

QString FixturePath(const QString& relative)
{
    return QStringLiteral(BV_SOURCE_DIR_FOR_SUPPORT "/tests/data/") + relative;
}

// An empty string means the shared folder is not there. Only the folder itself is looked for: the
// path of a missing file below it is still returned.
QString SharedTestData(const QString& relative)
{
    const QString base = QDir::cleanPath(QStringLiteral(BV_SOURCE_DIR_FOR_SUPPORT "/../shared/testdata"));
    if (!QFileInfo(base).isDir())
        return QString();
    return relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
}

QString StageDir() { return QStringLiteral(BV_STAGE_DIR_FOR_MAIN); }

// Returns what the program wrote to its standard output. The exit code is -1 when it did not start
// or crashed, which keeps both apart from a program's own failure code.
QByteArray RunProgram(const QString& program, const QStringList& args, const QByteArray& input, int* exitCode)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted(10000)) {
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    if (!input.isEmpty())
        p.write(input);
    // Ends the program's input once the written bytes are through; a program that reads to the end
    // of its input would otherwise wait on.
    p.closeWriteChannel();
    p.waitForFinished(300000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// A failed conversion marks the test as failed but does not stop it, so the caller still gets
// whatever iconv wrote.
QByteArray Iconv(const QByteArray& utf8, const char* encoding)
{
    int rc = -1;
    const QByteArray out = RunProgram(QStringLiteral("iconv"),
                                      {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                       QString::fromLatin1(encoding)},
                                      utf8, &rc);
    EXPECT_EQ(rc, 0) << "iconv to " << encoding;
    return out;
}

bool HaveProgram(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// Sends numbered probes until one arrives, for a receiver that may not be listening yet. Each
// probe has 200 ms, and only the newest is asked about. False means that a send failed or the time
// ran out. The limit is checked before a send, so the last probe can end up to about 200 ms past
// it.
bool ProbeUntilThrough(const std::function<bool(int)>& send, const std::function<bool(int)>& arrived,
                       unsigned limitMs)
{
    const std::uint64_t end = bvplatform::TickCount64() + limitMs;
    for (int k = 0; bvplatform::TickCount64() <= end; ++k) {
        if (!send(k))
            return false;
        if (PumpUntil([&] { return arrived(k); }, 200))
            return true;
    }
    return false;
}

QString ScreensDir()
{
    // A second build of a suite (under a sanitizer) keeps its pictures apart.
    const QString other = qEnvironmentVariable("BV_SCREENS_DIR");
    return other.isEmpty() ? QDir::cleanPath(StageDir() + QStringLiteral("/../screens")) : other;
}

// The loop body runs before the time is checked, so even 0 ms handles the events already waiting.
void PumpFor(unsigned ms)
{
    const std::uint64_t end = bvplatform::TickCount64() + ms;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        bvplatform::SleepMilliseconds(1);
    } while (bvplatform::TickCount64() < end);
}

bool PeersRequired()
{
    // Only the first character counts: "1" requires the peers, while "true" or an unset variable
    // does not.
    const char* v = std::getenv("BV_REQUIRE_PEERS");
    return v && v[0] == '1';
}

namespace {

// The ids used when the system has no entry for "nobody".
struct UnprivilegedUser {
    uid_t uid = 65534;
    gid_t gid = 65534;
};

UnprivilegedUser Nobody()
{
    UnprivilegedUser user;
    if (const passwd* pw = ::getpwnam("nobody")) {
        user.uid = pw->pw_uid;
        user.gid = pw->pw_gid;
    }
    return user;
}

bool WriteAllTo(int fd, const std::string& text)
{
    // One write() may take only a part of the text, so the loop goes on from the bytes done. A
    // signal's interruption is retried; any other error ends it with false.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool PrepareFork()
{
    // Buffered output would be copied into the child along with the process and could then come
    // out twice.
    std::fflush(nullptr);
    // A child made by fork() has only the thread that forked. Qt's global thread pool would still
    // count the parent's idle threads as its own and hand them work that no thread there runs (the
    // raster paint engine splits a large fill over that pool and waits for every piece). Once the
    // pool has given up its threads, the child's pool starts threads of its own when it needs them.
    return QThreadPool::globalInstance()->waitForDone(30000);
}

// Returns an empty string when the child exited with 0, else an error text. It asks without
// blocking every 5 ms, which is what lets the deadline take effect.
std::string WaitForChild(pid_t pid, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return std::string("error: the child could not be waited for: ") + std::strerror(errno);
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            // After SIGKILL this wait may block, as the child can no longer hold out; it collects
            // the child so that no zombie stays behind.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return "error: the child did not end in " + std::to_string(seconds) + " s";
        }
        ::usleep(5000);
    }
    // The number told is the raw wait status, not the exit code: on Linux an exit with 3 shows as
    // 768.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "error: the child ended abnormally (wait status " + std::to_string(status) + ")";
    return std::string();
}

// Runs the check in place when the process is not root, else in a child. Only the returned text
// comes back from a child: variables the check changes there keep their old values in the parent,
// so a check must put all it has to tell into its result.
std::string RunUnprivileged(const std::function<std::string()>& check, int seconds)
{
    if (::geteuid() != 0)
        return check();

    if (!PrepareFork())
        return "error: Qt's thread pool still had work after 30 s; no child was started";
    int fds[2];
    // Closed on exec, so programs started meanwhile do not inherit the write end. An inherited one
    // would keep the parent from seeing the end of the pipe.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::string("error: no pipe to the unprivileged child: ") + std::strerror(errno);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::string("error: the unprivileged child could not be started: ") + std::strerror(errno);
    }
    if (pid == 0) {
        ::close(fds[0]);
        const UnprivilegedUser user = Nobody();
        std::string result;
        // Groups first, then the group, then the user; a child still able to become root again
        // would make every permission check pass, so that counts as a failure too.
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0 ||
            ::geteuid() == 0 || ::getegid() == 0 || ::setuid(0) == 0) {
            result = "error: the child could not switch to the unprivileged user";
        } else {
            try {
                result = check();
            } catch (const std::exception& e) {
                result = std::string("error: the check threw: ") + e.what();
            } catch (...) {
                result = "error: the check threw";
            }
        }
        // Exit code 3 tells the parent that the text did not get through whole; WaitForChild()
        // then reports an error in place of a cut-off result.
        const bool written = WriteAllTo(fds[1], result);
        ::close(fds[1]);
        // No exit handlers: they belong to the parent (its temporary folder among them).
        ::_exit(written ? 0 : 3);
    }

    // The parent never waits for good: a check that does not end (blocked in the child on
    // something only a thread of this process could have given up) is ended and told.
    ::close(fds[1]);
    // The pipe is read before the child is waited for: a result larger than the pipe's buffer
    // would block the child in write() until someone reads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string output;
    char buffer[4096];
    bool ended = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        // Waits in slices of at most a second, after which the time left is worked out anew.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes mean that the write end is closed, so the text is complete. A read error ends
        // the loop too.
        if (n <= 0) {
            ended = true;
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (!ended) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return "error: the check did not end in " + std::to_string(seconds) + " s";
    }
    // The child has closed its pipe and only has to exit, hence the short limit. An abnormal end
    // outweighs any text already received.
    const std::string end = WaitForChild(pid, 10);
    return end.empty() ? output : end;
}

// As root, the folder is given to the unprivileged user and the folders above it are opened for
// passing through; otherwise it is a plain temporary folder.
QString NewUnprivilegedFolder(const QString& name)
{
    const QString folder = NewTempFolder(name.isEmpty() ? QStringLiteral("unprivileged") : name);
    if (::geteuid() == 0) {
        // The way down stays closed to listing but open to passing through.
        for (const QString& step : {g_tempRoot, g_tempRoot + QStringLiteral("/cases")})
            ::chmod(QFile::encodeName(step).constData(), 0711);
        HandOverToUnprivileged(folder);
    }
    return folder;
}

// Without root there is nothing to hand over, since the check then runs as the same user. Only the
// path itself changes owner, not what lies in it.
bool HandOverToUnprivileged(const QString& path)
{
    if (::geteuid() != 0)
        return true;
    const UnprivilegedUser user = Nobody();
    return ::chown(QFile::encodeName(path).constData(), user.uid, user.gid) == 0;
}

// Takes an installed German locale, else builds one with localedef. When neither works the object
// stays inactive and the locale is "C".
CDecimalCommaLocale::CDecimalCommaLocale(int category) : m_category(category)
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) {
        if (std::setlocale(m_category, name)) {
            m_active = true;
            return;
        }
    }
    if (!HaveProgram(QStringLiteral("localedef")))
        return;
    // Built once per test executable into its temporary folder.
    const QString folder = g_tempRoot + QStringLiteral("/locales");
    if (!QFileInfo::exists(folder + QStringLiteral("/de_DE.UTF-8"))) {
        QDir().mkpath(folder);
        RunProgram(QStringLiteral("localedef"),
                   {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                    folder + QStringLiteral("/de_DE.UTF-8")});
    }
    // glibc looks for locales in this folder, so it must be set before the next setlocale() call.
    setenv("LOCPATH", QFile::encodeName(folder).constData(), 1);
    m_locpathSet = true;
    m_active = std::setlocale(m_category, "de_DE.UTF-8") != nullptr;
    if (!m_active)
        Restore();
}

CDecimalCommaLocale::~CDecimalCommaLocale()
{
    Restore();
}

// Goes back to "C", not to the locale set before. It may run twice, after a failed constructor
// step and again from the destructor, with the same outcome.
void CDecimalCommaLocale::Restore()
{
    std::setlocale(m_category, "C");
    std::setlocale(LC_NUMERIC, "C");
    if (m_locpathSet)
        unsetenv("LOCPATH");
    m_locpathSet = false;
    m_active = false;
}

// Leaves the 3200 bytes of text header and 400 bytes of binary header, 3600 in all. The size is
// checked as well as the exit code, so a file that was not cut does not pass.
bool WriteSegyHeadersOnly(const QString& path)
{
    // segyio writes no file without a trace: one is written and cut off again.
    static const char* const script = R"(import os, sys, segyio
spec = segyio.spec(); spec.samples = list(range(50)); spec.format = 1; spec.tracecount = 1
with segyio.create(sys.argv[1], spec) as f:
    f.text[0] = segyio.tools.create_text_header({1: 'HEADERS ONLY: THE RECORDING STOPPED BEFORE ITS FIRST TRACE'})
    f.bin.update(hns=50, hdt=4000, format=1)
os.truncate(sys.argv[1], 3600)
)";
    int code = -1;
    RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path}, {}, &code);
    return code == 0 && QFileInfo(path).size() == 3600;
}

} // namespace bvtest

// The sum is the XOR of the bytes between "$" and "*", as two upper-case hex digits. Body "A"
// (0x41) gives "$A*41"; with goodSum false, 0x41 ^ 0x5A gives "$A*1B". XOR with a value other than
// zero changes every sum, so the bad one never matches by chance.
QByteArray bvtest::NmeaSentence(const QByteArray& body, bool goodSum)
{
    unsigned char sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    if (!goodSum)
        sum ^= 0x5A;
    return "$" + body + "*" + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// The second sets both the time and the thousandths of a latitude minute: 7 gives 120007 and
// 5230.007, so each fix lies about 1.85 m north of the one before. Keep it within 0 to 59 for a
// valid time.
QByteArray bvtest::NmeaFixAt(int second, bool goodSum)
{
    return NmeaSentence(QStringLiteral("GPGGA,1200%1,5230.%2,N,00430.000,W,1,08,0.9,5.4,M,46.9,M,,")
                            .arg(second, 2, 10, QLatin1Char('0'))
                            .arg(second, 3, 10, QLatin1Char('0'))
                            .toLatin1(),
                        goodSum);
}

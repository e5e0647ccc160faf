#pragma once
// Helpers for the test suites.
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>

#include "platform/Clock.h"

namespace bvtest {

// The temporary folder created for this test executable (removed at exit).
QString TempRoot();

// A fresh, empty folder below TempRoot() for one test.
QString NewTempFolder(const QString& name = QString());

// Path to a file of the project's own fixtures (tests/data/<relative>).
QString FixturePath(const QString& relative);

// The public recordings folder (../shared/testdata/<relative>); empty when absent.
QString SharedTestData(const QString& relative = QString());

// Path of the staged build (the program root).
QString StageDir();

// The folder of the pictures tests save for a person to look at: build/screens, or
// $BV_SCREENS_DIR when set.
QString ScreensDir();

// Runs a program and returns its standard output; exitCode receives its exit status (-1 when it
// could not be started). Standard input is fed from 'input'.
QByteArray RunProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
                      int* exitCode = nullptr);

// The UTF-8 text in another encoding, as iconv (the peer) writes it ("UTF-16LE", "WINDOWS-1252");
// an iconv that fails is a test failure.
QByteArray Iconv(const QByteArray& utf8, const char* encoding);

// True when a program is on the PATH.
bool HaveProgram(const QString& program);

// An NMEA sentence "$<body>*hh" with CR LF, with the checksum of the body or, goodSum false, one
// that is not its sum.
QByteArray NmeaSentence(const QByteArray& body, bool goodSum = true);
// A GGA fix at 12:00:ss UTC, 52°30' N 4°30' W moved north a thousandth of a minute a second.
QByteArray NmeaFixAt(int second, bool goodSum = true);

// Runs the event loop until the condition holds or the limit is up; true when it held. This is
// how a test waits for anything that happens on another thread, a timer or another process:
// ASSERT_TRUE(bvtest::PumpUntil([&] { return sink.Count(RAWDATA_DEPTH) >= 3; }, 5000));
// A test never waits a fixed time for a thing to happen.
template <typename Condition>
bool PumpUntil(Condition done, unsigned limitMs = 20000)
{
    const std::uint64_t end = bvplatform::TickCount64() + limitMs;
    while (!done()) {
        if (bvplatform::TickCount64() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        bvplatform::SleepMilliseconds(1);
    }
    return true;
}

// A link that drops what came before it was ready (a serial port purges its input once it is
// open): sends probe k = 0, 1, 2, ... (send(k) false: give up) until the probe sent last has come
// through (arrived(k)), running the event loop meanwhile. Since the link keeps order, everything
// sent after that is delivered. False when the limit is up first.
bool ProbeUntilThrough(const std::function<bool(int)>& send, const std::function<bool(int)>& arrived,
                       unsigned limitMs = 20000);

// Runs the event loop for a while (layout, repaint and queued signals of the test's own thread).
// Where the test waits for a result, use PumpUntil with the result as the condition.
void PumpFor(unsigned ms);

} // namespace bvtest

namespace bvtest {

// Switches the C library to a German locale (decimal comma) for one category while it lives,
// building the locale with localedef into a temporary folder when the system has none. Restores
// "C" when it goes. IsActive() is false when no such locale could be had (skip the test then).
class CDecimalCommaLocale {
public:
    explicit CDecimalCommaLocale(int category = LC_NUMERIC);
    ~CDecimalCommaLocale();
    CDecimalCommaLocale(const CDecimalCommaLocale&) = delete;
    CDecimalCommaLocale& operator=(const CDecimalCommaLocale&) = delete;

    // False when no such locale could be had: BV_REQUIRE_DECIMAL_COMMA fails or skips the test then.
    bool IsActive() const { return m_active; }
    // Ends the locale early (before assertions that must run under "C").
    void Restore();
    static const char* SkipMessage() { return "no decimal-comma locale is available (localedef -i de_DE -f UTF-8 de_DE.UTF-8)"; }

private:
    int m_category;
    bool m_active = false;
    bool m_locpathSet = false;
};

} // namespace bvtest

namespace bvtest {

// True when missing peers must fail the tests (BV_REQUIRE_PEERS=1, set by scripts/test.sh).
bool PeersRequired();

// While it lives, no file of this process grows past 'bytes' (RLIMIT_FSIZE, with SIGXFSZ ignored,
// so a write past the limit fails with EFBIG), as on a disk that is nearly full; this stops root
// too. The limit and the signal's handling in force before come back when it goes.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(std::uint64_t bytes)
    {
        m_active = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_old;
        small.rlim_cur = static_cast<rlim_t>(bytes);
        m_active = m_active && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~CFileSizeLimit()
    {
        if (m_active)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    bool IsActive() const { return m_active; }

private:
    struct rlimit m_old {};
    void (*m_handler)(int) = SIG_DFL;
    bool m_active = false;
};

// File permissions do not stop root. A check of how the system meets a read-only file runs in a
// child process switched to the unprivileged user "nobody" when the tests run as root, and in
// this process otherwise. The check must not use test assertions (they would stay in the child):
// it returns a text that the test compares. A child that cannot drop root, or that dies, gives a
// text beginning with "error:", and so does a check that has not ended after `seconds` (its child
// is killed then).
std::string RunUnprivileged(const std::function<std::string()>& check, int seconds = 120);

// Call right before a test's own fork() whose child runs code of the system: the child has only
// the forking thread, so Qt's global thread pool gives up its threads first (a child's pool would
// hand work to idle threads it does not have). False when the pool's work did not end in 30 s.
bool PrepareFork();

// Waits at most `seconds` for a child made by fork(); one still running then is killed. Empty when
// the child ended with status 0, otherwise a text beginning with "error:".
std::string WaitForChild(pid_t pid, int seconds = 120);

// A fresh, empty folder below TempRoot() that the check of RunUnprivileged() can reach and write
// (owned by "nobody" when the tests run as root). Files the test puts there itself must be handed
// over with HandOverToUnprivileged().
QString NewUnprivilegedFolder(const QString& name = QString());

// Gives a file or folder made by the test to the user RunUnprivileged() switches to (nothing when
// the tests do not run as root). False when that fails.
bool HandOverToUnprivileged(const QString& path);

// Writes a SEG-Y file of its headers and no trace with segyio (IBM floats, 50 samples of 4 ms), as
// a recorder leaves it that stopped after writing them: 3600 bytes. False without python3-segyio.
bool WriteSegyHeadersOnly(const QString& path);

} // namespace bvtest

// Stops the current test when a peer program is not on the PATH: a failure when peers are required,
// a skip with a message otherwise. Use at the top of a test body.
#define BV_REQUIRE_PEER(program)                                                                       \
    do {                                                                                               \
        if (!bvtest::HaveProgram(QStringLiteral(program))) {                                           \
            if (bvtest::PeersRequired()) {                                                             \
                GTEST_FAIL() << "peer program " << (program) << " is missing (install it with "       \
                             << "scripts/install-deps.sh)";                                            \
            }                                                                                          \
            GTEST_SKIP() << "peer program " << (program) << " is missing";                             \
        }                                                                                              \
    } while (0)

// The same for a peer's data file (for example PROJ's proj.db).
#define BV_REQUIRE_PEER_FILE(path)                                                                     \
    do {                                                                                               \
        if (!QFileInfo::exists(path)) {                                                                \
            if (bvtest::PeersRequired()) {                                                             \
                GTEST_FAIL() << "peer file " << qPrintable(QString(path)) << " is missing (install " \
                             << "it with scripts/install-deps.sh)";                                    \
            }                                                                                          \
            GTEST_SKIP() << "peer file " << qPrintable(QString(path)) << " is missing";             \
        }                                                                                              \
    } while (0)

// The same for the public recordings of ../shared/testdata: 'path' is what SharedTestData() gave
// (empty when the folder is absent) or a file below it.
#define BV_REQUIRE_SHARED_DATA(path)                                                                   \
    do {                                                                                               \
        const QString bvSharedPath_ = (path);                                                          \
        if (bvSharedPath_.isEmpty() || !QFileInfo::exists(bvSharedPath_)) {                            \
            if (bvtest::PeersRequired()) {                                                             \
                GTEST_FAIL() << "the shared test data (" << qPrintable(bvSharedPath_)                  \
                             << ") is absent: put ../shared/testdata beside the project";             \
            }                                                                                          \
            GTEST_SKIP() << "the shared test data is absent";                                          \
        }                                                                                              \
    } while (0)

// Stops the current test when no decimal-comma locale could be had (the locale definitions or
// localedef are missing): a failure when peers are required, a skip otherwise.
#define BV_REQUIRE_DECIMAL_COMMA(locale)                                                               \
    do {                                                                                               \
        if (!(locale).IsActive()) {                                                                    \
            if (bvtest::PeersRequired()) {                                                             \
                GTEST_FAIL() << bvtest::CDecimalCommaLocale::SkipMessage()                             \
                             << " (install the locales package with scripts/install-deps.sh)";        \
            }                                                                                          \
            GTEST_SKIP() << bvtest::CDecimalCommaLocale::SkipMessage();                                \
        }                                                                                              \
    } while (0)

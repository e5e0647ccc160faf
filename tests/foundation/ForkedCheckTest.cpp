#include <gtest/gtest.h>

#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <cerrno>
#include <csignal>
#include <string>
#include <unistd.h>

#include "support/TestSupport.h"

// A check run by RunUnprivileged() hands work to Qt's global thread pool (as the raster paint
// engine does with a large fill) after this process's pool ran work of its own and keeps that
// thread waiting for more: in the child the work is run.
TEST(ForkedCheck, WorkGivenToTheThreadPoolInTheCheckIsRun)
{
    QSemaphore parentDone;
    QThreadPool::globalInstance()->start([&] { parentDone.release(); });
    ASSERT_TRUE(parentDone.tryAcquire(1, 10000));
    // The pool's thread goes back to waiting for work (it stays so for the pool's expiry time).
    for (int i = 0; i < 1000 && QThreadPool::globalInstance()->activeThreadCount() > 0; ++i)
        QThread::msleep(10);
    ASSERT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    const std::string outcome = bvtest::RunUnprivileged([] {
        QSemaphore childDone;
        QThreadPool::globalInstance()->start([&] { childDone.release(); });
        return std::string(childDone.tryAcquire(1, 10000) ? "ran" : "not run in 10 s");
    });
    EXPECT_EQ(outcome, "ran");
}

// A check that never ends does not hold the test: after the time given its child is killed (and
// reaped: nothing of it is left) and the outcome says so.
TEST(ForkedCheck, ACheckThatDoesNotEndIsKilledAndTold)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the check runs in this process when the tests do not run as root";
    const QString folder = bvtest::NewUnprivilegedFolder();
    const QString pidFile = folder + QStringLiteral("/pid");
    const std::string outcome = bvtest::RunUnprivileged(
        [&]() -> std::string {
            QFile f(pidFile);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray::number(::getpid()));
            f.close();
            for (;;)
                ::pause();
        },
        2);
    EXPECT_EQ(outcome, "error: the check did not end in 2 s");
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t child = f.readAll().toInt();
    ASSERT_GT(child, 0);
    errno = 0;
    EXPECT_EQ(::kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

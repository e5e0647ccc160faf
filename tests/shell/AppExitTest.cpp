// The program's end and the binary logger: one bounded wait for its last write, whoever asks.
#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/ThreadBinary.h"
#include "shell/mainframe/SurveyApp.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

CRawDataBin* EchoBlock(int i)
{
    auto* r = new CRawDataBin;
    r->flags = 1;
    r->word = 1;
    r->time = 100.0 + i;
    const QByteArray samples(10, static_cast<char>('a' + i));
    r->SetData(samples.constData(), static_cast<DWORD>(samples.size()));
    return r;
}

} // namespace

// The BIN file is a pipe nobody reads (a disk that does not answer): the logger's last write
// never returns while the program ends. The end and the destructor after it wait for it once,
// the bound the log states, and the log counts the blocks it still holds and names their file.
// Once the disk answers, the logger left to finish writes them.
TEST(Exit, ALoggerStuckInItsLastWriteIsWaitedForOnceAndLeftWithItsBlocksCounted)
{
    const QString folder = bvtest::NewTempFolder();
    const QString bin = folder + QStringLiteral("/BIN00001");
    ASSERT_EQ(::mkfifo(QFile::encodeName(bin).constData(), 0600), 0);

    bvtest::CLogCapture log;
    auto app = std::make_unique<CSurveyApp>();
    app->binaryLoggerEndWaitMs = 500;
    ASSERT_EQ(app->threadBinary->Start(5000), 1);
    CRawDataFile raw;
    raw.path = folder + QStringLiteral("/RAW00001");
    EXPECT_EQ(app->threadBinary->PostSetLogging(true), 0);
    EXPECT_EQ(app->threadBinary->PostSetFile(&raw), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(app->threadBinary->PostQueue(EchoBlock(i)), 0);
    EXPECT_EQ(app->threadBinary->PostSetLogging(false), 0);   // the write: opening the pipe waits

    const auto start = std::chrono::steady_clock::now();
    app->ExitInstance();
    EXPECT_EQ(app->threadBinary, nullptr) << "left to finish";
    app.reset();
    // A generous bound on the whole end: one wait of 0.5 s, not the stop's 2 s and two waits more.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    QStringList told;
    for (const auto& line : log.Lines())
        if (line.text.contains(QStringLiteral("binary logger")))
            told << line.text;
    EXPECT_EQ(told, QStringList{QStringLiteral("[Survey] The binary logger is still writing echo samples 0.5 s after the "
                                               "program's end began; it is left to finish: 3 echo blocks not yet written "
                                               "to BIN file [%1] are lost if it does not finish before the program ends.")
                                    .arg(bin)});

    // The disk answers: the logger left to finish writes the three blocks and closes the file.
    const int in = ::open(QFile::encodeName(bin).constData(), O_RDONLY);
    ASSERT_GE(in, 0);
    QByteArray received;
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(in, buffer, sizeof buffer)) > 0)
        received.append(buffer, static_cast<qsizetype>(n));
    ::close(in);
    EXPECT_EQ(received.size(), 3 * (26 + 10));
}

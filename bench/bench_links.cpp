// Lines through a TCP link: a loopback server writes 80-byte lines (78 characters, CR LF) and a
// plug-in's worker thread takes them with ReceiveLine. Items per second is lines received.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "framework/PluginApp.h"
#include "platform/Clock.h"

namespace {

// The plug-in's worker takes lines off the link and counts them, while the benchmark thread plays
// the server. The listener must be open before the plug-in starts, and the connection accepted
// before anything is sent. In each round a writer thread sends one prepared block, and the
// benchmark thread waits until the shared counter has risen by the number of lines in it.
class CLineCounter : public CPluginApp {
public:
    CLineCounter() : CPluginApp(QStringLiteral("BenchLink")) {}
    std::atomic<long> lines{0};
    std::atomic<long> bytes{0};

protected:
    void OnStart() override { StartDeviceLink(); }
    void OnStop() override { StopDeviceLink(); }
    void Process() override
    {
        QByteArray line;
        double time = 0.0;
        // Any result other than 0 counts nothing.
        if (ReceiveLine(line, time) == 0) {
            bytes.fetch_add(line.size(), std::memory_order_relaxed);
            // Raised last and with release order, so a thread that reads the new count with
            // acquire also sees the bytes added before it.
            lines.fetch_add(1, std::memory_order_release);
        }
    }
};

// Binds to port 0, which lets the system pick a free port, and reads the chosen one back with
// getsockname. Returns the listening socket, or -1 if a step fails.
int Listen(int& port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 1) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(s);
        return -1;
    }
    port = ntohs(address.sin_port);
    return s;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send may take only part of the data, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a signal that
        // would end the process.
        const ssize_t n = ::send(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void BM_TcpLinesIntoReceiveLine(benchmark::State& state)
{
    int port = 0;
    const int listener = Listen(port);
    if (listener < 0) {
        state.SkipWithError("no loopback listener");
        return;
    }
    CLineCounter plugin;
    plugin.config.connection = 1;
    plugin.config.socketType = 0;
    plugin.config.hostName = QStringLiteral("127.0.0.1");
    plugin.config.socketPortLocal = port;
    if (plugin.StartPlugin() != 0) {
        state.SkipWithError("plug-in did not start");
        ::close(listener);
        return;
    }
    pollfd fd{listener, POLLIN, 0};
    // Waiting at most 10 s keeps a link that never connects from blocking accept for good.
    const int client = ::poll(&fd, 1, 10000) > 0 ? ::accept(listener, nullptr, nullptr) : -1;
    if (client < 0) {
        state.SkipWithError("the link did not connect");
        plugin.StopPlugin();
        ::close(listener);
        return;
    }
    const long n = state.range(0);
    QByteArray block;
    for (long i = 0; i < n; ++i) {
        QByteArray line = "$SDDPT," + QByteArray::number(static_cast<qlonglong>(i % 100000)).rightJustified(6, '0') + ",";
        // The head is 7 + 6 + 1 = 14 characters, so 64 fillers make 78, and CR LF makes 80.
        line += QByteArray(78 - line.size(), 'D');
        block += line + "\r\n";
    }
    for (auto _ : state) {
        // The counter is not reset between rounds: with 10000 lines the targets are 10000, 20000
        // and so on.
        const long target = plugin.lines.load() + n;
        // The block is captured by reference, which holds because the thread is joined before the
        // round ends.
        std::thread writer([client, &block] { WriteAll(client, block); });
        while (plugin.lines.load(std::memory_order_acquire) < target)
            std::this_thread::yield();
        writer.join();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * n * 80);
    // Stopped before the sockets close, while its connection is still open.
    plugin.StopPlugin();
    ::close(client);
    ::close(listener);
}
// The lines are taken on another thread, so wall-clock time is the measure.
BENCHMARK(BM_TcpLinesIntoReceiveLine)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Keep the plug-in's trace away from a user's data folder.
    QTemporaryDir data;
    // Must be set before the plug-in is created.
    setenv("BATHOVISTA_DATA", data.path().toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

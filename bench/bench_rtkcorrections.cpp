// RTK corrections relayed from a caster to a receiver, in bytes per second of RTCM 3 frames:
// the framer alone over 2048-byte blocks, the staged plug-in between a loopback caster played
// here and a loopback receiver, and in the same run rtklib's str2str as the NTRIP client doing
// the same relay (the peer; it drops what it cannot pass on at once, so its figure counts what
// arrived, timed until its output pauses, and lost_fraction says how much went missing).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "RtkCorrections/RTCMDecoder.h"
#include "RtkCorrections/RTCMFramer.h"
#include "acquisition/Plugin.h"
#include "foundation/DeviceConfig.h"

extern char** environ;

namespace {

// A megabyte of frames of typical sizes (MSM messages of some hundred bytes and short ones).
std::string Stream()
{
    std::mt19937 random(11);
    std::string out;
    const int lengths[] = {19, 230, 412, 96, 1023, 8, 305};
    for (int i = 0; out.size() < (1u << 20); ++i) {
        const int length = lengths[i % 7];
        std::string frame;
        frame += static_cast<char>(0xD3);
        frame += static_cast<char>((length >> 8) & 3);
        frame += static_cast<char>(length & 0xFF);
        for (int j = 0; j < length; ++j)
            frame += static_cast<char>(random() & 0xFF);
        const std::uint32_t crc =
            CRTCMDecoder::Crc24q(reinterpret_cast<const unsigned char*>(frame.data()), frame.size());
        frame += static_cast<char>(crc >> 16);
        frame += static_cast<char>(crc >> 8);
        frame += static_cast<char>(crc);
        out += frame;
    }
    return out;
}

const std::string& TheStream()
{
    static const std::string stream = Stream();
    return stream;
}

void BM_FramerBlocks(benchmark::State& state)
{
    const std::string& stream = TheStream();
    CRTCMFramer framer;
    std::size_t frames = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += 2048) {
            framer.Push(stream.data() + at, std::min<std::size_t>(2048, stream.size() - at));
            for (const auto& piece : framer.Pieces())
                frames += piece.frame ? 1 : 0;
            framer.Consume();
        }
    }
    benchmark::DoNotOptimize(frames);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_FramerBlocks);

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

int Accept(int listener, int timeoutMs)
{
    pollfd fd{listener, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0)
        return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

bool WriteAll(int fd, const char* bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The caster's and the receiver's ends of one relay, after the client asked for the stream.
struct Ends {
    int caster = -1;
    int receiver = -1;
    bool Ok() const { return caster >= 0 && receiver >= 0; }
};

// Accepts the client at the caster, answers its request and accepts it at the receiver.
Ends Connect(int casterListen, int receiverListen, bool receiverFirst)
{
    Ends ends;
    if (receiverFirst)
        ends.receiver = Accept(receiverListen, 10000);
    ends.caster = Accept(casterListen, 10000);
    if (ends.caster >= 0) {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd fd{ends.caster, POLLIN, 0};
            if (::poll(&fd, 1, 5000) <= 0)
                break;
            const ssize_t n = ::read(ends.caster, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const char reply[] = "ICY 200 OK\r\n";
        WriteAll(ends.caster, reply, sizeof reply - 1);
    }
    if (!receiverFirst)
        ends.receiver = Accept(receiverListen, 10000);
    return ends;
}

// Sends the stream at the caster and takes it at the receiver, once per iteration. A lossy relay
// (exact false) is timed until its output pauses; its figure counts what arrived.
void Relay(benchmark::State& state, const Ends& ends, bool exact = true)
{
    const std::string& stream = TheStream();
    std::vector<char> buffer(1 << 16);
    int64_t arrived = 0;
    for (auto _ : state) {
        std::thread writer([&] { WriteAll(ends.caster, stream.data(), stream.size()); });
        std::size_t got = 0;
        while (got < stream.size()) {
            pollfd fd{ends.receiver, POLLIN, 0};
            if (::poll(&fd, 1, exact ? 10000 : 300) <= 0)
                break;
            const ssize_t n = ::read(ends.receiver, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        writer.join();
        arrived += static_cast<int64_t>(got);
        if (exact && got != stream.size()) {
            state.SkipWithError("the relay lost bytes");
            break;
        }
    }
    state.SetBytesProcessed(arrived);
    state.counters["lost_fraction"] = 1.0 - static_cast<double>(arrived) /
                                                static_cast<double>(state.iterations() * static_cast<int64_t>(stream.size()));
}

void BM_PluginRelay(benchmark::State& state)
{
    int casterPort = 0, receiverPort = 0;
    const int casterListen = Listen(casterPort);
    const int receiverListen = Listen(receiverPort);
    CPlugin plugin;
    if (casterListen < 0 || receiverListen < 0 ||
        plugin.Load(QStringLiteral(BV_STAGE_DIR "/Plugins/RtkCorrections.so")) != 0) {
        state.SkipWithError("no plug-in or no loopback sockets");
        return;
    }
    CDeviceConfig config;
    config.connection = 1;
    config.socketType = 0;
    config.hostName = QStringLiteral("127.0.0.1");
    config.socketPortLocal = receiverPort;
    config.advancedOptions = QStringLiteral("HostName=127.0.0.1;HostPort=%1;MountPnt=BENCH;").arg(casterPort);
    plugin.PutConfig(&config);
    if (plugin.StartPlugin() != 0) {
        state.SkipWithError("the plug-in did not start");
        return;
    }
    const Ends ends = Connect(casterListen, receiverListen, true);
    if (ends.Ok())
        Relay(state, ends);
    else
        state.SkipWithError("the plug-in did not connect");
    plugin.StopPlugin();
    for (int fd : {ends.caster, ends.receiver, casterListen, receiverListen})
        if (fd >= 0)
            ::close(fd);
}
BENCHMARK(BM_PluginRelay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: str2str as NTRIP client, relaying to a TCP client output.
void BM_Str2strRelay(benchmark::State& state)
{
    int casterPort = 0, receiverPort = 0;
    const int casterListen = Listen(casterPort);
    const int receiverListen = Listen(receiverPort);
    const std::string in = "ntrip://127.0.0.1:" + std::to_string(casterPort) + "/BENCH";
    const std::string out = "tcpcli://127.0.0.1:" + std::to_string(receiverPort);
    std::vector<char*> argv = {const_cast<char*>("str2str"), const_cast<char*>("-in"), const_cast<char*>(in.c_str()),
                               const_cast<char*>("-out"), const_cast<char*>(out.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, "str2str", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) {
        state.SkipWithError("str2str is missing");
        return;
    }
    const Ends ends = Connect(casterListen, receiverListen, false);
    if (ends.Ok())
        Relay(state, ends, false);
    else
        state.SkipWithError("str2str did not connect");
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int fd : {ends.caster, ends.receiver, casterListen, receiverListen})
        if (fd >= 0)
            ::close(fd);
}
BENCHMARK(BM_Str2strRelay)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

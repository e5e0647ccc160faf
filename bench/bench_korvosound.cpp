// Frames per second through the Korvosound data stream decoder: D24 binary frames of 8-bit
// companded and 16-bit samples fed as the serial link delivers them (64-byte reads), and text
// echogram blocks of sample lines. Beside them, how long the staged plug-in takes to stop while a
// silent sounder keeps it waiting in the middle of its start-up dialogue.
#include <benchmark/benchmark.h>

#include <QObject>
#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Korvosound/protocol/KorvosoundStream.h"
#include "QtBenchMain.h"
#include "acquisition/Plugin.h"
#include "acquisition/PluginManager.h"
#include "foundation/DeviceConfig.h"
#include "platform/Messages.h"
#include "platform/PlatformPaths.h"
#include "platform/SerialPorts.h"

namespace {

std::string BinaryFrame(std::uint32_t format, std::uint32_t count)
{
    std::string body(48, '\0');
    const float depth = 12.5f, pitch = 1.0f, roll = -1.0f, range = 50.0f;
    const std::uint32_t frequency = 200000;
    std::memcpy(&body[12], &depth, 4);
    std::memcpy(&body[20], &pitch, 4);
    std::memcpy(&body[24], &roll, 4);
    std::memcpy(&body[28], &format, 4);
    std::memcpy(&body[32], &count, 4);
    std::memcpy(&body[36], &range, 4);
    std::memcpy(&body[40], &frequency, 4);
    for (std::uint32_t i = 0; i < count * (format == 0 ? 2 : 1); ++i)
        body.push_back(static_cast<char>(i * 7));
    const std::uint32_t length = static_cast<std::uint32_t>(14 + body.size());
    std::string frame = "KORVOSOUEC";
    frame.append(reinterpret_cast<const char*>(&length), 4);
    return frame + body;
}

void BM_BinaryFrames(benchmark::State& state)
{
    const std::uint32_t format = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t count = static_cast<std::uint32_t>(state.range(1));
    const std::string frame = BinaryFrame(format, count);
    bvkorvo::CKorvosoundStream stream;
    stream.settings.protocol = format == 0 ? bvkorvo::kD24Bin12 : bvkorvo::kD24Bin8;
    std::vector<bvkorvo::Output> out;
    std::uint64_t now = 0;
    std::size_t echoes = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < frame.size(); at += 64) {
            stream.Bytes(reinterpret_cast<const std::uint8_t*>(frame.data() + at), std::min<std::size_t>(64, frame.size() - at),
                         now, out);
        }
        now += 10;
        echoes += out.size();
        out.clear();
    }
    benchmark::DoNotOptimize(echoes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
    state.SetLabel("items = frames");
}
BENCHMARK(BM_BinaryFrames)->Args({1, 1000})->Args({0, 1000})->Args({1, 16384});

void BM_TextBlocks(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> lines = {"#Altitude 12.50", "#Range 10", "#Resolution " + std::to_string(10000.0 / count),
                                      "#NSamples " + std::to_string(count), "##DataStart"};
    for (int i = 0; i < count; ++i)
        lines.push_back(std::to_string((i * 37) % 1024));
    lines.push_back("##DataEnd");
    bvkorvo::CKorvosoundStream stream;
    stream.settings.protocol = bvkorvo::kEu400Ascii;
    std::vector<bvkorvo::Output> out;
    std::size_t made = 0;
    for (auto _ : state) {
        for (const std::string& l : lines)
            stream.Line(l, out);
        made += out.size();
        out.clear();
    }
    benchmark::DoNotOptimize(made);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("items = blocks");
}
BENCHMARK(BM_TextBlocks)->Arg(500)->Arg(2000);

// The sounder at the far end of a pseudo-terminal never answers: the plug-in sends the first
// command of its dialogue and waits for the answer (2 s). Timed: StopPlugin from then on, which
// ends that wait and the stop command's own short one instead of waiting them out.
void BM_StopMidDialogue(benchmark::State& state)
{
    bvplatform::SetProgramRootOverride(QStringLiteral(BV_STAGE_DIR));
    CPluginManager manager;
    CPlugin* plugin = manager.CreatePlugin(QStringLiteral("Korvosound Plugin for Bathovista"));
    int master = -1, slave = -1;
    char name[128] = {};
    if (!plugin || openpty(&master, &slave, name, nullptr, nullptr) != 0 || !bvplatform::MapSerialPort(45, QString::fromLatin1(name))) {
        state.SkipWithError("no staged plug-in or no pseudo-terminal");
        delete plugin;
        return;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    QObject sink;
    HWND window = RegisterMessageWindow(&sink);
    CDeviceConfig config;
    config.id = 5;
    config.pluginName = QStringLiteral("Korvosound Plugin for Bathovista");
    config.serialPort = 45;
    config.serialSpeed = 115200;
    config.advancedOptions = QStringLiteral("Mode=0;");
    plugin->PutConfig(&config);
    plugin->PutParent(window);
    for (auto _ : state) {
        state.PauseTiming();
        if (plugin->StartPlugin() != 0) {
            state.SkipWithError("the plug-in did not start");
            break;
        }
        // The first bytes of the dialogue have gone out: the plug-in now waits for an answer.
        pollfd ready{master, POLLIN, 0};
        char bytes[256];
        if (poll(&ready, 1, 10000) == 1)
            while (read(master, bytes, sizeof bytes) > 0) {
            }
        state.ResumeTiming();
        plugin->StopPlugin();
    }
    delete plugin;
    UnregisterMessageWindow(window);
    close(slave);
    close(master);
}
BENCHMARK(BM_StopMidDialogue)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The plug-in's trace goes to a data folder of this run's own.
    QTemporaryDir data;
    setenv("BATHOVISTA_DATA", data.path().toLocal8Bit().constData(), 1);
    return benchmain::RunWithQApplication(argc, argv);
}

/*
 * Runs the two receiver links and turns what they send into posted records. OnStart reads the
 * settings into the solver and the two link configurations, then opens link A and after it link B.
 * Each pass of Process takes at most one line or datagram per receiver through ReadFrom, hands it
 * to HandleText for logging and decoding, and ends with HeadingStep, which asks the solver for a
 * heading. The solver keeps the fixes between passes, so the two halves of a pair need not arrive
 * in the same one. The stop event is given to the serial and TCP links and to the waits, and
 * OnStop closes whatever is open. ConfigurePlugin stands apart from this cycle and only edits the
 * stored configuration.
 */
#include "DualAntennaHeading/DualAntennaHeadingApp.h"

#include <QApplication>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

#include "DualAntennaHeading/DialogDualAntenna.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/MFCSerial.h"
#include "framework/PluginExports.h"
#include "framework/PluginHelpers.h"
#include "framework/Tcp.h"
#include "framework/Udp.h"

namespace {

CDualAntennaHeadingApp theApp;

const QString kGeneralDual = QStringLiteral("General");
constexpr long kLastPortDual = 65535;
constexpr int kTcpAttemptsDual = 3;

const char* Tag(int antenna)
{
    return antenna == 0 ? "A" : "B";
}

// Gives the error text as UTF-8 for a %s argument. The array is returned by value, so constData()
// on it is valid only until the end of the calling statement; don't keep the pointer.
QByteArray Utf8Error(int code)
{
    QString text;
    return GetErrorText(code, text).toUtf8();
}

} // namespace

// Per-receiver keys are the base name plus A or B, such as "PortA" and "PortB". The result starts
// from the struct's defaults, and numbers other than the smoothing and the offset are taken as
// they stand; the port ranges are checked when a link is opened.
DualAntennaSettings DualAntennaSettings::Read(const QString& parameters)
{
    DualAntennaSettings s;
    static const char* const suffix[2] = {"A", "B"};
    for (int i = 0; i < 2; ++i) {
        const QString x = QLatin1String(suffix[i]);
        s.connection[i] = GetParameterInt(parameters, QStringLiteral("Connection") + x, 0);
        s.socketType[i] = GetParameterInt(parameters, QStringLiteral("SocketType") + x, 1);
        // The default differs per receiver, COM1 for A and COM2 for B, so that two unset links
        // don't ask for the same port.
        s.port[i] = GetParameterInt(parameters, QStringLiteral("Port") + x, i + 1);
        s.speed[i] = GetParameterInt(parameters, QStringLiteral("Speed") + x, 115200);
        s.format[i] = GetParameterInt(parameters, QStringLiteral("Format") + x, 0);
        GetParameter(parameters, s.host[i], QStringLiteral("Host") + x);
        s.hostPort[i] = GetParameterInt(parameters, QStringLiteral("HostPort") + x, 0);
    }
    s.smoothing = GetParameterInt(parameters, QStringLiteral("Smoothing"), 1);
    // Clamped at both ends: 0 becomes 1, and a value above kMaxSmoothing becomes kMaxSmoothing.
    s.smoothing = s.smoothing < 1 ? 1 : s.smoothing > CHeadingSolver::kMaxSmoothing ? CHeadingSolver::kMaxSmoothing : s.smoothing;
    s.minQuality = GetParameterInt(parameters, QStringLiteral("MinQuality"), 5);
    s.offset = GetParameterDouble(parameters, QStringLiteral("Offset"), 0.0);
    if (!std::isfinite(s.offset))
        s.offset = 0.0;   // "nan" or "inf" is no offset

    return s;
}

// All three link objects exist for each receiver from here on, whichever kind is configured. The
// other methods rely on this and call IsOpen or IsConnected without a null check.
CDualAntennaHeadingApp::CDualAntennaHeadingApp()
    : CPluginApp(QStringLiteral("DualAntennaHeading"))
{
    for (int i = 0; i < 2; ++i) {
        serialAB[i] = std::make_unique<CMFCSerial>();
        tcpAB[i] = std::make_unique<CTcp>();
        udpAB[i] = std::make_unique<CUdp>();
    }
}

// Defined here and not in the header, because unique_ptr needs the full link classes to delete
// them and the header only declares their names.
CDualAntennaHeadingApp::~CDualAntennaHeadingApp() = default;

QString CDualAntennaHeadingApp::GetPluginName() const
{
    return QStringLiteral("RTK heading plugin for Bathovista");
}

QString CDualAntennaHeadingApp::GetPluginDesc() const
{
    return QStringLiteral("Bathovista plugin for RTK heading sensor");
}

int CDualAntennaHeadingApp::GetPluginType() const
{
    return 0x11;
}

// Must run before OpenConnectionAB, which looks only at link[] and not at settings. Links that are
// already open are not touched.
void CDualAntennaHeadingApp::LoadSettings()
{
    settings = DualAntennaSettings::Read(config.advancedOptions);
    solver.SetSmoothing(settings.smoothing);
    solver.minQuality = static_cast<int>(settings.minQuality);
    solver.offset = settings.offset;
    for (int i = 0; i < 2; ++i) {
        link[i].connection = static_cast<int>(settings.connection[i]);
        link[i].socketType = static_cast<int>(settings.socketType[i]);
        link[i].serialPort = static_cast<int>(settings.port[i]);
        link[i].serialSpeed = static_cast<int>(settings.speed[i]);
        link[i].serialFormat = static_cast<int>(settings.format[i]);
        link[i].hostName = settings.host[i];
        // One field serves both socket types: it is the remote port for TCP and the local port to
        // bind for UDP.
        link[i].socketPortLocal = static_cast<int>(settings.hostPort[i]);
    }
}

// Opens the one link that link[antenna] describes: serial for connection 0, TCP or UDP for
// connection 1. Any other connection or socket type gives -1 without a message here; OnStart then
// logs the general failure.
int CDualAntennaHeadingApp::OpenConnectionAB(int antenna)
{
    const CDeviceConfig& c = link[antenna];
    const char* x = Tag(antenna);
    if (c.connection == 0) {
        const long port = c.serialPort;
        if (port < 1 || port > 256) {
            WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneralDual,
                     "Failed to open serial port (%s): [COM%ld]. The requested serial port does not exist on this system.", x, port);
            return -1;
        }
        CMFCSerial& serialPort = *serialAB[antenna];
        serialPort.port = static_cast<int>(port);
        serialPort.SetSpeed(c.serialSpeed);
        serialPort.SetFormat(c.serialFormat);
        // Only a starting value: ReadFrom sets its own timeout before each line.
        serialPort.SetReadTimeout(500);
        serialPort.SetInterrupt(startStopEvent, nullptr);
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralDual, "Opening serial port (%s): [COM%ld] with a speed of %ld bps...", x,
                 port, static_cast<long>(c.serialSpeed));
        const int code = serialPort.Open();
        if (code != 0) {
            WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneralDual, "Failed to open serial port (%s): [COM%ld]. %s.", x, port,
                     Utf8Error(code).constData());
            return -1;
        }
        WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneralDual, "Successfully opened serial port (%s): [COM%ld].", x, port);
        return 0;
    }
    if (c.connection != 1)
        return -1;
    const long port = c.socketPortLocal;
    if (c.socketType == 0) {
        // TCP has to have a host to connect to, whereas UDP below also works without one.
        if (c.hostName.isEmpty()) {
            WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneralDual,
                     "Failed to open TCP connection (%s): The destination host name or IP address must be set.", x);
            return -1;
        }
        if (port < 1 || port > kLastPortDual) {
            WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneralDual,
                     "Failed to open TCP connection (%s): An invalid TCP port number was supplied. The valid range is (1..65535).", x);
            return -1;
        }
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralDual, "Opening TCP connection (%s) to: [%s] on port: [%ld]...", x,
                 c.hostName.toUtf8().constData(), port);
        const QByteArray host = WideToAnsi(c.hostName);
        tcpAB[antenna]->SetInterrupt(startStopEvent);
        // Up to three tries, each failure logged. A refused connection or a stop request ends them
        // early, so that stopping the plug-in need not wait for the remaining tries.
        for (int attempt = 0; attempt < kTcpAttemptsDual; ++attempt) {
            const int code = tcpAB[antenna]->Connect(host.constData(), port);
            if (code == 0) {
                WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneralDual, "TCP connection established (%s).", x);
                return 0;
            }
            WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneralDual, "Failed to open TCP connection (%s): %s.", x,
                     Utf8Error(code).constData());
            if (code == CTcp::Refused || (startStopEvent && startStopEvent->IsSet()))
                break;
        }
        return -1;
    }
    if (c.socketType != 1)
        return -1;
    if (port < 1 || port > kLastPortDual) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneralDual,
                 "Failed to open UDP connection (%s): An invalid UDP port number was supplied. The valid range is (1..65535).", x);
        return -1;
    }
    // With a host named, only its datagrams are taken.
    std::vector<in_addr_t> senders;
    if (c.hostName.isEmpty()) {
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralDual, "Opening UDP session (%s) on port: [%ld]...", x, port);
    } else {
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralDual, "Opening UDP session (%s) to: [%s] on port: [%ld]...", x,
                 c.hostName.toUtf8().constData(), port);
        senders = ResolveIpv4(WideToAnsi(c.hostName).constData());
        // A named host that gives no address has to fail here. The empty list is also what is
        // passed on when no host is named, so going on would lose the restriction to that host.
        if (senders.empty()) {
            WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneralDual, "Failed to open UDP session (%s): %s", x,
                     Utf8Error(10236).constData());
            return -1;
        }
    }
    udpAB[antenna]->Close();
    if (udpAB[antenna]->Open(port) != 0) {
        // Copied at once, since the calls made for the log message may change errno.
        const int error = errno;
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneralDual, "Failed to open UDP session (%s): Failed to bind local UDP port: [%ld], %s.",
                 x, port, std::strerror(error));
        return -1;
    }
    // Set on every successful open, even with an empty list, because the object outlives a stop
    // and start and could otherwise keep the senders of an earlier configuration.
    udpAB[antenna]->SetAcceptedSenders(senders);
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneralDual, "UDP session started (%s).", x);
    return 0;
}

// Asks the link objects what is open instead of the settings, so a link is closed even if the
// settings have changed since it was opened. With nothing open it does nothing and logs nothing.
void CDualAntennaHeadingApp::CloseConnectionAB(int antenna)
{
    const char* x = Tag(antenna);
    if (serialAB[antenna]->IsOpen()) {
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralDual, "Closing serial port (%s)...", x);
        // The close sends what was written last before it purges the rest.
        serialAB[antenna]->PurgeRx();
        serialAB[antenna]->Close();
    }
    if (tcpAB[antenna]->IsConnected()) {
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralDual, "Closing TCP session (%s)...", x);
        tcpAB[antenna]->Close();
    }
    if (udpAB[antenna]->IsOpen()) {
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralDual, "Closing UDP session (%s)...", x);
        udpAB[antenna]->Close();
    }
}

// A failure shows only in the log, as there is no result to return. If A fails, B is not tried and
// Process merely waits; if B fails, A stays open and its records are still posted, but no heading
// comes without fixes from B.
void CDualAntennaHeadingApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralDual, "Plugin started.");
    LoadSettings();
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralDual, "Loading plugin setting (Smoothing)  = %ld seconds.", settings.smoothing);
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralDual, "Loading plugin setting (MinQuality) = %ld.", settings.minQuality);
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralDual, "Loading plugin setting (Correction) = %.1lf degrees.", settings.offset);
    if (OpenConnectionAB(0) != 0) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneralDual, "Failed to open or initialize connection (A).");
        return;
    }
    if (OpenConnectionAB(1) != 0) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneralDual, "Failed to open or initialize connection (B).");
        return;
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneralDual, "Plugin is running successfully");
}

// Reads from the first open link in the order serial, TCP, UDP; OpenConnectionAB opens just one of
// them per call. The text may be empty even when the result is true, which is why Process checks
// both.
bool CDualAntennaHeadingApp::ReadFrom(int antenna, QByteArray& text, int waitMs)
{
    text.clear();
    if (serialAB[antenna]->IsOpen()) {
        CMFCSerial& serialPort = *serialAB[antenna];
        serialPort.SetReadTimeout(waitMs);
        QString line;
        const int result = serialPort.ReadLine(&line);
        // Filled in before the result is looked at, so after a false return the text must not be
        // used.
        text = WideToAnsi(line);
        return result == 0;
    }
    if (tcpAB[antenna]->IsConnected()) {
        if (tcpAB[antenna]->Wait(startStopEvent, nullptr, waitMs) != 0)
            return false;
        char buffer[4096];
        if (tcpAB[antenna]->ReadLine(buffer, sizeof buffer) != 0)
            return false;
        text = QByteArray(buffer);
        return true;
    }
    if (udpAB[antenna]->IsOpen()) {
        if (udpAB[antenna]->Wait(startStopEvent, nullptr, waitMs) != 0)
            return false;
        char buffer[2048];
        int received = 0;
        if (udpAB[antenna]->Receive(buffer, sizeof buffer, &received) != 0)
            return false;
        // Built with the received length, because a datagram has no terminating zero and may
        // contain zero bytes.
        text = QByteArray(buffer, received);
        return true;
    }
    return false;
}

void CDualAntennaHeadingApp::HandleText(int antenna, const QByteArray& text, double received)
{
    // Set for text from either receiver, even text without a sentence; HeadingStep stamps the
    // heading with it.
    receiveTime = received;
    const qsizetype dollar = text.indexOf('$');
    if (dollar < 0)
        return;
    // Drops what precedes the first '$': "xx$GPGGA,..." is decoded from "$GPGGA,...". The monitor
    // line below still shows the whole text.
    const QByteArray sentence = text.mid(dollar);
    if (IsMonitorOpen()) {
        QByteArray shown = text;
        shown.replace("\r", "").replace("\n", "");
        // Device text goes to the trace as data, never as a format.
        WriteLogText(received, LOG_RAW, RawCategory(),
                     QLatin1String(antenna == 0 ? "[A]: " : "[B]: ") + QString::fromLatin1(shown));
    }
    if (antenna == 0) {
        auto* trace = new CRawDataTrace();
        trace->SetText(sentence.constData(), static_cast<size_t>(sentence.size()));
        PostRecord(trace, received, 0);
    }
    // ParseSentence and the %s in the warning take C strings, so the text ends at the first zero
    // byte. The trace record above keeps all of it.
    const QByteArray zeroTerminated = sentence.left(sentence.indexOf('\0') < 0 ? sentence.size() : sentence.indexOf('\0'));
    // The return value of ParseSentence can't show damage, as it is also false for sentences that
    // are merely not used, such as a VTG from B. The counter rises only for a refused sentence, so
    // it is compared before and after.
    const int refused = solver.refusedSentences;
    // The solver numbers the antennas 1 and 2, hence the + 1. The callback may run several times
    // for one sentence: a GGA from A can post a position, a receiver state and a DOP record.
    solver.ParseSentence(zeroTerminated.constData(), antenna + 1, received,
                         [this, received](CRawData* record, std::uint16_t flags) { PostRecord(record, received, flags); });
    if (solver.refusedSentences != refused)
        WriteLog(GetTimeSeconds(), LOG_WARNING, kGeneralDual, "NMEA sentence refused (%s; %d so far): %s",
                 solver.lastRefusal.c_str(), solver.refusedSentences, zeroTerminated.constData());
}

void CDualAntennaHeadingApp::HeadingStep()
{
    double heading = 0.0;
    // False is the normal answer while no new pair of fixes is waiting or the history is still
    // short: with a smoothing of 1 the first pair gives nothing and the second gives the first
    // heading. The offset is already included and wrapped, so 350 with an offset of 15 arrives as
    // 5.
    if (!solver.Step(heading))
        return;
    auto* record = new CRawDataHeading();
    record->trueHeading = heading;
    PostRecord(record, receiveTime, 0x1);
}

void CDualAntennaHeadingApp::Process()
{
    const bool anyOpen = serialAB[0]->IsOpen() || tcpAB[0]->IsConnected() || udpAB[0]->IsOpen() ||
                         serialAB[1]->IsOpen() || tcpAB[1]->IsConnected() || udpAB[1]->IsOpen();
    if (!anyOpen) {
        // Nothing to read (a link failed or a peer closed it): wait instead of spinning.
        WaitForStop(500);
        return;
    }
    QByteArray text;
    // Each read waits up to 250 ms, so two silent links take about half a second per pass. B is
    // read even when A gave nothing.
    for (int antenna = 0; antenna < 2; ++antenna) {
        if (ReadFrom(antenna, text, 250) && !text.isEmpty())
            HandleText(antenna, text, GetTimeSeconds());
    }
    // Called after both reads so that fixes of the same moment can pair in this pass. If nothing
    // new came, the solver has no pair and nothing is posted.
    HeadingStep();
}

// Also works after a start that failed halfway, since closing skips links that are not open.
void CDualAntennaHeadingApp::OnStop()
{
    CloseConnectionAB(0);
    CloseConnectionAB(1);
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneralDual, "Plugin stopped.");
}

// ConfigurePlugin: the dialog over a copy of the plug-in's settings; only OK gives it back.
extern "C" __attribute__((visibility("default"))) int ConfigurePlugin()
{
    // The dialog is made of widgets, which need a QApplication; with none, or only a
    // QCoreApplication, it is not shown. The caller gets the same -1 as for a cancelled dialog.
    CPluginApp* app = CPluginApp::ForExport();
    if (!app || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    CDialogDualAntennaConfig dialog(nullptr);
    app->GetConfig(dialog.record);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    app->PutConfig(dialog.record);
    return 0;
}

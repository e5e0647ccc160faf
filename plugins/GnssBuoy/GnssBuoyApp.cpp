/*
 * Turns the lines of a buoy into posted records and passes commands from the status window back to
 * it. Process waits for either a command or data; a received line goes through HandleLine, which
 * decodes it, posts a trace and then either feeds the NMEA parser or posts the decoder's own
 * records. The decoder updates the shared status under statusLock, and the window reads it under
 * the same lock. OnStart must open the connection before the parser is set up.
 */
#include "GnssBuoy/GnssBuoyApp.h"

#include <QApplication>

#include "GnssBuoy/DialogStatus.h"
#include "acquisition/NmeaFields.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/PluginExports.h"
#include "framework/PluginHelpers.h"
#include "framework/ui/DialogConfig.h"

namespace {

CGnssBuoyApp theApp;

class CDialogGnssBuoyConfig : public CDialogConfig {
public:
    explicit CDialogGnssBuoyConfig(QWidget* parent = nullptr) : CDialogConfig(parent)
    {
        setWindowTitle(QStringLiteral("GnssBuoy Configuration"));
    }
};

} // namespace

BV_PLUGIN_EXPORT_CONFIGURE(CDialogGnssBuoyConfig)

CGnssBuoyApp::CGnssBuoyApp()
    : CPluginApp(QStringLiteral("GnssBuoy"))
    , timeBase(std::make_unique<CTimeStamping>())
    , parser(std::make_unique<CNMEAParser>())
{
}

CGnssBuoyApp::~CGnssBuoyApp() = default;

QString CGnssBuoyApp::GetPluginName() const
{
    return QStringLiteral("GnssBuoy Plugin for Bathovista");
}

QString CGnssBuoyApp::GetPluginDesc() const
{
    return QStringLiteral("Plugin for GnssBuoy");
}

QString CGnssBuoyApp::GetPluginVersion() const
{
    return QStringLiteral("9.4.32.1118");
}

int CGnssBuoyApp::GetPluginType() const
{
    return 0x80;
}

double CGnssBuoyApp::GetLatencySeconds() const
{
    return LatencySeconds();
}

double CGnssBuoyApp::GetStampedNow() const
{
    // Used for the raw monitor line only; posted records take their time from the buoy's own
    // prefix.
    return GetTimeSeconds() + GetLatencySeconds();
}

void CGnssBuoyApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), "Plugin started.");
    if (OpenConnection() != 0) {
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), "Failed to open or initialize connection.");
        return;
    }
    parser->SetDeviceId(config.id);
    parser->SetWindow(hostWindow.load());
    // Zero because the times handed to the parser come from the buoy's clock, not from the moment
    // of reception.
    parser->SetLatency(0.0);
    parser->SetSentenceMask(0xFFFFFFFFu);
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, QStringLiteral("General"), "Plugin is running successfully.");
}

void CGnssBuoyApp::OnStop()
{
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), "Plugin stopped.");
}

void CGnssBuoyApp::Process()
{
    const int wait = WaitForData();
    // Two means a queued command and zero means data to read; other results end this round with
    // nothing done.
    if (wait == 2) {
        // A command from the status window: its first characters as single bytes, then CR LF.
        const QString command = TakeCommand().left(kMaxCommand);
        QByteArray bytes;
        // Only the low byte of each character is kept, so a character above U+00FF changes: U+20AC
        // goes out as 0xAC.
        for (const QChar c : command)
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
        // Added after the cut to kMaxCommand, so a full command is 70 + 2 = 72 bytes on the line.
        bytes.append("\r\n");
        Write(bytes.constData(), static_cast<int>(bytes.size()));
        return;
    }
    if (wait != 0)
        return;
    QString line;
    if (ReadLine(line) != 0 || line.isEmpty())
        return;
    HandleLine(line);
}

void CGnssBuoyApp::HandleLine(const QString& received)
{
    QString line = received;
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    // The line is data: the trace gets it as text, never as a format.
    if (IsMonitorOpen())
        WriteLogText(GetStampedNow(), LOG_RAW, RawCategory(), line);

    const QByteArray ansi = WideToAnsi(line);
    CBuoyDecoder::Result result;
    {
        // Decode writes into the status as well as returning a result, so the lock spans the whole
        // call. It is released before anything is logged or posted.
        std::lock_guard<std::mutex> guard(statusLock);
        result = CBuoyDecoder::Decode(std::string(ansi.constData(), static_cast<std::size_t>(ansi.size())), *timeBase,
                                      GetTimeSeconds(), status);
    }
    // A "+OK" reply without a sentence ends here; its file names are already in the status.
    if (result.sentence.empty())
        return;
    // A damaged sentence leaves only this warning. One refused for a bad field has a sound or
    // absent checksum, so it still gets its trace below, followed by its own warning.
    if (result.damaged) {
        WriteLog(GetTimeSeconds(), LOG_WARNING, QStringLiteral("General"), "Buoy sentence refused (%s): %s",
                 result.refusal.c_str(), qUtf8Printable(TextSample(result.sentence, nmeafield::kSentenceMost)));
        return;
    }
    auto* trace = new CRawDataTrace();
    trace->SetText(result.sentence.c_str());
    PostRecord(trace, result.time, 0);
    if (!result.refusal.empty())
        WriteLog(GetTimeSeconds(), LOG_WARNING, QStringLiteral("General"), "Buoy sentence refused (%s): %s",
                 result.refusal.c_str(), qUtf8Printable(TextSample(result.sentence, nmeafield::kSentenceMost)));
    // The parser makes the records for these sentences, and the decoder returned none of its own.
    // Without a time prefix the time passed on is 0.
    if (result.nmea) {
        parser->ParseAndPost(result.sentence.c_str(), result.time);
        return;
    }
    // Read once, so that all records of one line go to the same window even if the host window
    // changes meanwhile.
    const HWND target = hostWindow.load();
    for (auto& [record, flags] : result.records) {
        // The buoy's own sentences carry no latency: their time is the buoy's.
        CRawData* r = record.release();
        r->word = static_cast<DWORD>(config.id);
        r->time = result.time;
        r->latency = 0.0;
        r->flags = flags;
        // A posted record travels as a bare pointer and must not be touched here again. With no
        // window, or when posting fails, it is still owned here and has to be deleted.
        if (!target || !PostMessageW(target, WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(r)))
            delete r;
    }
}

void CGnssBuoyApp::OnCreateWindow()
{
    // One window at a time, and none when the process runs without a QApplication, since widgets
    // cannot exist there.
    if (window || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // The button's command is only queued here; Process picks it up and does the writing. The
    // window holds pointers to members of this object, so it must be destroyed first.
    window = new CDialogStatus(&status, &statusLock, [this](const QString& command) { PostCommand(command); });
    window->show();
}

void CGnssBuoyApp::OnDestroyWindow()
{
    delete window;
    // Cleared so that OnCreateWindow can build a new window later and a second call here deletes
    // nothing.
    window = nullptr;
}

/*
 * Runs the receive loop shared by the line sensors: it waits for input, hands each line to the
 * plug-in's Decode and turns the Reading that comes back into posted raw-data objects. Process
 * drives one pass, and PostReading sends the trace first and then the records, with MakeRawRecord
 * building the object for each kind. Settings come from config.advancedOptions through the
 * Parameter helpers, which treat an empty entry like an absent one. OnStart opens the connection
 * before it calls ReadSessionSettings, so a failed link leaves those settings unread.
 */
#include "framework/linesensor/LineSensorApp.h"

#include <cstdlib>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataDredging.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataTide.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/AppServices.h"
#include "framework/PluginHelpers.h"
#include "framework/sounder/SounderDecoders.h"

namespace {

const QString kLineSensorGeneral = QStringLiteral("General");

// Allocates the object that matches the record's kind and copies the values that kind uses. The
// validity flags are not copied here; PostReading supplies them when it posts. The caller owns the
// result, and a kind without a case gives null.
CRawData* MakeRawRecord(const bvlinesensor::Record& r)
{
    using bvlinesensor::Record;
    switch (r.kind) {
    case Record::Heading: {
        auto* heading = new CRawDataHeading;
        heading->magneticHeading = r.magneticHeading;
        return heading;
    }
    case Record::Motion: {
        auto* motion = new CRawDataMotion;
        motion->heave = r.heave;
        motion->pitch = r.pitch;
        motion->roll = r.roll;
        return motion;
    }
    case Record::Depth: {
        auto* depth = new CRawDataDepth;
        depth->depthLo = r.depthLo;
        depth->depthHi = r.depthHi;
        return depth;
    }
    case Record::Sound: {
        auto* sound = new CRawDataSound;
        sound->soundVelocity = r.value;
        return sound;
    }
    case Record::Tide: {
        auto* tide = new CRawDataTide;
        tide->tide = r.value;
        return tide;
    }
    case Record::Position: {
        auto* position = new CRawDataPosition;
        position->northing = r.northing;
        position->easting = r.easting;
        position->ellipsoidHeight = r.height;
        return position;
    }
    case Record::Dop: {
        auto* dop = new CRawDataDop;
        dop->hdop = dop->vdop = dop->pdop = 1.0;
        return dop;
    }
    case Record::Gps: {
        auto* gps = new CRawDataGps;
        gps->fixQuality = static_cast<WORD>(r.fixQuality);
        // Record has a place for the fix quality alone, so the other status values are constants
        // here.
        gps->satellites = 8;
        gps->stationId = 1;
        gps->correctionAge = 1;
        return gps;
    }
    case Record::Dredging: {
        auto* dredging = new CRawDataDredging;
        // The index runs over the 19 slots of Record::channels, so CHANNELS must not grow past 19
        // unless that array grows with it.
        for (int i = 0; i < CRawDataDredging::CHANNELS; ++i)
            dredging->channels[i] = r.channels[i];
        return dredging;
    }
    }
    return nullptr;
}

} // namespace

CLineSensorApp::CLineSensorApp(const QString& shortName, const Profile& profile)
    : CPluginApp(shortName), m_profile(profile)
{
}

QString CLineSensorApp::GetPluginName() const
{
    return m_profile.name;
}

QString CLineSensorApp::GetPluginDesc() const
{
    return m_profile.description;
}

int CLineSensorApp::GetPluginType() const
{
    return m_profile.type;
}

int CLineSensorApp::GetPluginMask() const
{
    return m_mask;
}

QString CLineSensorApp::ParameterText(const QString& key, const QString& defaultValue) const
{
    QString value;
    GetParameter(config.advancedOptions, value, key);
    return value.isEmpty() ? defaultValue : value;
}

// strtol stops at the first character that is no digit in the base: "12abc" in base 10 gives 12,
// "1F" in base 16 gives 31. If it consumes nothing, end still equals the start and the default is
// returned, which keeps a real "0" apart from text without a number.
long CLineSensorApp::ParameterNumber(const QString& key, int base, long defaultValue) const
{
    const QByteArray bytes = ParameterText(key).trimmed().toLatin1();
    if (bytes.isEmpty())
        return defaultValue;
    char* end = nullptr;
    const long number = std::strtol(bytes.constData(), &end, base);
    return end == bytes.constData() ? defaultValue : number;
}

double CLineSensorApp::ParameterDouble(const QString& key, double defaultValue) const
{
    const QByteArray bytes = ParameterText(key).toLatin1();
    double value = 0.0;
    if (!bvsounder::LeadingNumber(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), value))
        return defaultValue;
    return value;
}

// The header is converted to the ANSI code page because it is compared with the bytes of a line in
// that same code page; offset and length therefore count bytes. A missing length becomes 0, which
// CutField takes as not configured.
bvlinesensor::FieldLayout CLineSensorApp::ParameterField(const QString& suffix) const
{
    bvlinesensor::FieldLayout field;
    field.header = WideToAnsi(ParameterText(QStringLiteral("header") + suffix)).toStdString();
    field.offset = ParameterNumber(QStringLiteral("offset") + suffix, 10, 0);
    field.length = ParameterNumber(QStringLiteral("length") + suffix, 10, 0);
    field.scale = ParameterDouble(QStringLiteral("scale") + suffix, 1.0);
    return field;
}

void CLineSensorApp::Trace(const QString& text)
{
    WriteLogText(GetTimeSeconds(), LOG_INFO, kLineSensorGeneral, text);
}

void CLineSensorApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kLineSensorGeneral, "Plugin started.");
    if (OpenConnection() != 0) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kLineSensorGeneral, "Failed to open or initialize connection.");
        SetState(PLUGIN_STATE_FAILED);
        return;
    }
    ReadSessionSettings();
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kLineSensorGeneral, "Plugin is running successfully.");
}

void CLineSensorApp::OnStop()
{
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, kLineSensorGeneral, "Plugin stopped.");
}

void CLineSensorApp::Process()
{
    if (WaitForData() != 0)
        return;
    QString text;
    if (ReadLine(text) != 0 || text.isEmpty())
        return;
    // Taken once, before the split, so that all lines of one datagram carry the same time.
    const double time = RecordTime();
    // A datagram may carry several lines: each is a measurement of its own (joined, their
    // columns and fields would run into each other).
    ForEachLine(text, [&](const QString& one) {
        // The line is data: it goes to the trace as text, never as a format.
        if (IsMonitorOpen())
            WriteLogText(time, LOG_RAW, RawCategory(), one);
        // Needs a name of its own: the view given to Decode points into these bytes, and
        // PostReading cuts the trace out of them afterwards.
        const QByteArray line = WideToAnsi(one);
        PostReading(line, Decode(std::string_view(line.constData(), static_cast<std::size_t>(line.size()))), time);
    });
}

void CLineSensorApp::PostReading(const QByteArray& line, const bvlinesensor::Reading& reading, double time)
{
    // A begin past the end of the line posts no trace. The length is cut to what is left, so the
    // default npos means "to the end": begin 5 in a line of 40 bytes traces 35.
    if (reading.trace && reading.traceBegin <= static_cast<std::size_t>(line.size())) {
        const std::size_t rest = static_cast<std::size_t>(line.size()) - reading.traceBegin;
        const std::size_t length = reading.traceLength < rest ? reading.traceLength : rest;
        auto* trace = new CRawDataTrace;
        trace->SetText(line.constData() + reading.traceBegin, length);
        PostRecord(trace, time, 0);
    }
    const HWND window = hostWindow.load();
    for (const bvlinesensor::Record& r : reading.records) {
        CRawData* record = MakeRawRecord(r);
        if (!record)
            continue;
        // PostRecord is the normal way out. It is bypassed only when the record must show a
        // latency of 0 and there is a window to post to; the stamping below then has to be done by
        // hand.
        if (!r.withoutLatency || !window) {
            PostRecord(record, time, r.flags);
            continue;
        }
        // Stamped like every record, but with no latency of its own.
        record->word = static_cast<DWORD>(config.id);
        record->time = time;
        record->latency = 0.0;
        record->flags = r.flags;
        // Once the message is queued the pointer belongs to the receiver; if queuing fails nobody
        // else holds it, so it is freed here.
        if (!PostMessageW(window, WM_USER, UM_RAW_DATA, reinterpret_cast<LPARAM>(record)))
            delete record;
    }
}

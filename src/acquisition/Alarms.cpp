/*
 * Compares the live state of the vessel with the configured limits and keeps a raised and an armed
 * flag for each alarm. EvaluateAlarms reads the settings of one alarm after another, forms a
 * verdict and passes it to Apply, which changes the flags and logs, pauses or sounds the tone. The
 * caller owns the flag array, the only alarm state carried from tick to tick, and hands the same
 * one to ResetAlarms and AnyAlarmRaised. DrawAlarmBanner does not look at the flags, so its caller
 * decides when the banner shows.
 */
#include "acquisition/Alarms.h"

#include <cmath>

#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/HelperText.h"
#include "canvas/Canvas.h"

namespace {

// Indexed by EAlarm, so the order must follow the enum and not the order of evaluation.
const char* const kMessages[ALARM_COUNT] = {
    "[Survey] !! GNSS alarm has been triggered !!",
    "[Survey] !! Speed alarm has been triggered !!",
    "[Survey] !! Sounder alarm has been triggered !!",
    "[Survey] !! Boundary alarm has been triggered !!",
    "[Survey] !! Cross track alarm has been triggered !!",
};

// The armed and raised rule of one alarm with its verdict.
void Apply(CAlarmFlags& flags, EAlarm alarm, bool ok, bool pause, bool sound, const CAlarmInputs& in)
{
    std::uint8_t& raised = flags[2 * alarm];
    std::uint8_t& armed = flags[2 * alarm + 1];
    // Verdicts bad, good, bad, good from cleared flags give: silent, armed, raised with a warning,
    // lowered. The alarm stays armed throughout, so every further bad tick warns again.
    if (armed) {
        if (!ok) {
            AppServices().WriteLog(GetTimeSeconds(), LOG_WARNING, QStringLiteral("General"),
                                   QString::fromLatin1(kMessages[alarm]));
            // Only ever set here: a condition that turns good again lowers the alarm but does not
            // resume recording.
            if (pause)
                in.options->paused = 1;
            if (sound && in.tone)
                in.tone->PlayTone(AlarmToneFrequency(alarm), kAlarmToneMilliseconds);
        }
        raised = ok ? 0 : 1;
    }
    if (ok)
        armed = 1;
}

} // namespace

int AlarmToneFrequency(EAlarm alarm)
{
    switch (alarm) {
    case ALARM_GNSS: return 500;
    case ALARM_BOUNDARY:
    case ALARM_SOUNDER: return 750;
    default: return 625;
    }
}

bool EvaluateAlarms(CAlarmFlags& flags, const CAlarmInputs& in)
{
    // The flags stay untouched, so the result repeats the state of the last evaluation.
    if (!in.config || !in.options || !in.live)
        return AnyAlarmRaised(flags);
    const CGlobalData& live = *in.live;

    CGpsAlarmSettings gps;
    in.config->GetGpsAlarms(gps);
    if (gps.enabled) {
        // Starts from the freshness of the position; each check below can only turn the verdict
        // bad.
        bool ok = live.fresh[FRESH_POSITION] != 0;
        if (live.fixQuality < gps.minGpsQuality)
            ok = false;
        if (live.satellites < gps.minGpsSats)
            ok = false;
        // A limit of 0 switches this check off, as it does for the DOP and the beacon below.
        if (gps.maxAge > 0 && live.correctionAge > gps.maxAge)
            ok = false;
        if (gps.maxDop > 0.0 && live.hdop > gps.maxDop)
            ok = false;
        if (gps.reqBeaconId > 0 && live.stationId != gps.reqBeaconId)
            ok = false;
        Apply(flags, ALARM_GNSS, ok, gps.pause, gps.sound, in);
    }

    CBoundaryAlarmSettings boundary;
    in.config->GetBoundaryAlarms(boundary);
    if (boundary.enabled && in.insideBoundary) {
        const int inside = in.insideBoundary(boundary.boundary, live.easting, live.northing);
        // An unknown boundary name (-1) gives no verdict, so the alarm is neither armed, raised
        // nor lowered.
        if (inside >= 0)
            Apply(flags, ALARM_BOUNDARY, inside == 1, boundary.pause, boundary.sound, in);
    }

    CSounderAlarmSettings sounder;
    in.config->GetSounderAlarms(sounder);
    if (sounder.enabled) {
        // The live depths are in the project's vertical unit; so are the limits compared here.
        const double minDepth = in.metresToVertical ? in.metresToVertical(sounder.minDepth) : sounder.minDepth;
        const double maxDepth = in.metresToVertical ? in.metresToVertical(sounder.maxDepth) : sounder.maxDepth;
        const bool hiFresh = live.fresh[FRESH_DEPTH_HI] != 0;
        const bool loFresh = live.fresh[FRESH_DEPTH_LO] != 0;
        // One fresh channel is enough. A stale channel is not compared with the limits, but two
        // stale ones make the verdict bad.
        bool ok = hiFresh || loFresh;
        // A depth equal to either limit is still acceptable.
        if (hiFresh && (minDepth > live.depthHi || live.depthHi > maxDepth))
            ok = false;
        if (loFresh && (minDepth > live.depthLo || live.depthLo > maxDepth))
            ok = false;
        Apply(flags, ALARM_SOUNDER, ok, sounder.pause, sounder.sound, in);
    }

    CSpeedAlarmSettings speed;
    in.config->GetSpeedAlarms(speed);
    // The negated comparison accepts a speed equal to the limit, and a NaN speed as well.
    if (speed.enabled)
        Apply(flags, ALARM_SPEED, !(live.speed > speed.maxSpeed), speed.pause, speed.sound, in);

    CCrossTrackAlarmSettings crossTrack;
    in.config->GetCrossTrackAlarms(crossTrack);
    if (crossTrack.enabled && in.metresToHorizontal) {
        // The absolute value applies the limit to both sides of the line.
        const bool ok = !(std::abs(live.crossTrack) > in.metresToHorizontal(crossTrack.maxDistance));
        Apply(flags, ALARM_CROSS_TRACK, ok, crossTrack.pause, crossTrack.sound, in);
    }
    return AnyAlarmRaised(flags);
}

bool ResetAlarms(CAlarmFlags& flags)
{
    bool any = false;
    for (int alarm = 0; alarm < ALARM_COUNT; ++alarm) {
        // Only raised alarms are disarmed; the others keep watching. A reset alarm stays silent
        // while its condition is still bad, and can be raised again only after a good verdict has
        // armed it.
        if (flags[2 * alarm]) {
            flags[2 * alarm] = 0;
            flags[2 * alarm + 1] = 0;
            any = true;
        }
    }
    if (any)
        AppServices().WriteLog(GetTimeSeconds(), LOG_SUCCESS, QStringLiteral("General"),
                               QStringLiteral("[Survey] One or more alarms were reset by user."));
    return any;
}

bool AnyAlarmRaised(const CAlarmFlags& flags)
{
    for (int alarm = 0; alarm < ALARM_COUNT; ++alarm)
        if (flags[2 * alarm])
            return true;
    return false;
}

void DrawAlarmBanner(CCanvas* canvas, float width)
{
    if (!canvas || !canvas->IsDrawing() || width <= 0.0f)
        return;
    const CBrushPtr red = canvas->CreateBrush(1.0f, 0.0f, 0.0f, 1.0f);
    const CBrushPtr yellow = canvas->CreateBrush(1.0f, 1.0f, 0.0f, 1.0f);
    canvas->FillRectangle(red.get(), 0.0f, 0.0f, width, 80.0f);
    const CTextFormatPtr format = canvas->CreateTextFormat(QStringLiteral("Arial Black"), 48.0f);
    // The red band is already drawn by now, so without a text format only the words are absent.
    if (!format)
        return;
    format->SetTextAlignment(CTextFormat::AlignCenter);
    format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
    // Keeps the words on one line when the surface is narrower than the text.
    format->wordWrap = false;
    canvas->DrawText(yellow.get(), 0.0f, 0.0f, width, 80.0f, format.get(), QStringLiteral("! ALARM !"));
}

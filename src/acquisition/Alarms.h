#pragma once
// The five survey alarms over the active vessel's live state, evaluated once per 2-second tick of
// the main frame: GNSS quality, boundary, sounder, speed and cross-track. Each alarm has an armed
// flag (its condition was acceptable at least once since start or since the last reset: an alarm
// that never saw good data stays silent) and a raised flag. A raised alarm logs its warning,
// pauses recording and asks for its tone on every tick until the condition is acceptable again
// or the user resets it.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class CCanvas;
class CConfiguration;
class CGlobalData;
class CGlobalOptions;

// The alarms, in the order of their raised and armed flags (2 * alarm raised, 2 * alarm + 1 armed).
enum EAlarm : int {
    ALARM_GNSS = 0,
    ALARM_SPEED = 1,
    ALARM_SOUNDER = 2,
    ALARM_BOUNDARY = 3,
    ALARM_CROSS_TRACK = 4,
    ALARM_COUNT = 5,
};

using CAlarmFlags = std::array<std::uint8_t, 2 * ALARM_COUNT>;

// Plays a tone without blocking the caller.
class IAlarmTone {
public:
    virtual ~IAlarmTone() = default;
    virtual void PlayTone(int frequency, int milliseconds) = 0;
};

// The tone of each alarm, in hertz; tones last 500 ms.
int AlarmToneFrequency(EAlarm alarm);
constexpr int kAlarmToneMilliseconds = 500;

// What one evaluation reads beside the settings, options and live state.
struct CAlarmInputs {
    CConfiguration* config = nullptr;
    CGlobalOptions* options = nullptr;
    CGlobalData* live = nullptr;
    // The boundary test: 1 when the map point (x easting, y northing) lies inside the boundary of
    // that name, 0 when outside, -1 when no boundary has that name. Empty: no boundary list.
    std::function<int(const QString& name, double x, double y)> insideBoundary;
    // Metres to the project's vertical and horizontal units. Empty: no geodesy configuration
    // (depths are then taken as metres and the cross-track alarm is skipped).
    std::function<double(double)> metresToVertical;
    std::function<double(double)> metresToHorizontal;
    IAlarmTone* tone = nullptr;   // null: the alarms only log
};

// One tick: evaluates the five alarms in the order GNSS, boundary, sounder, speed, cross-track.
// Nothing happens without settings, options or live state. Returns true when any alarm is raised.
bool EvaluateAlarms(CAlarmFlags& flags, const CAlarmInputs& inputs);

// Clears the raised alarms and their armed flags; true when any was raised (then the reset is
// logged).
bool ResetAlarms(CAlarmFlags& flags);

// True when any alarm is raised.
bool AnyAlarmRaised(const CAlarmFlags& flags);

// The banner a raised alarm puts over the chart: "! ALARM !" in yellow, centred on a red band 80
// pixels high across the top of a surface 'width' pixels wide.
void DrawAlarmBanner(CCanvas* canvas, float width);

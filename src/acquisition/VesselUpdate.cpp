/*
 * Applies one incoming sensor record to the live data of a vessel. UpdateVesselData picks the case
 * by record type; where a type has flags, they decide which of its values are taken. Depths, tides
 * and ellipsoid heights are converted to the vertical unit on the way in, and -9999 passes through
 * as unset. Records work together through the live data: a position is completed with the heading
 * applied last, and its RTK tide is gated by the fix quality a GPS record left there. The context
 * supplies the settings, the clock, the coordinate conversions and the geoid separation.
 */
#include "acquisition/VesselUpdate.h"

#include <cmath>

#include "foundation/Configuration.h"
#include "foundation/HelperText.h"
#include "acquisition/Mobile.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataTide.h"

void CVesselUpdateSettings::LoadFrom(const CConfiguration& config)
{
    config.GetCalibration(calibration);
    config.GetRtk(rtk);
    config.GetAdvanced(advanced);
}

IVesselUpdateContext::~IVesselUpdateContext() = default;

std::uint64_t IVesselUpdateContext::UnixTime() const
{
    return static_cast<std::uint64_t>(GetUnixTime());
}

namespace {

// Tested with ==, which works because -9999 is exact in a double; the tests come before any unit
// conversion, which could turn the mark into an ordinary value.
constexpr double kNotSet = -9999.0;
constexpr double kDegToRad = M_PI / 180.0;

// A depth that is neither missing (0) nor unset (-9999) is converted to the vertical unit and
// gets the sounder offset when that is enabled.
double CorrectDepth(double depth, const CCalibrationSettings& s, IVesselUpdateContext& context)
{
    if (depth == 0.0 || depth == kNotSet)
        return depth;
    depth = context.MetresToVerticalUnits(depth);
    // The offset is converted on its own so that both terms are in the vertical unit: with metres
    // as that unit, a depth of 10 and an offset of 0.5 give 10.5.
    if (s.enableOffsetSounder && depth != 0.0)
        depth += context.MetresToVerticalUnits(s.offsetSounder);
    return depth;
}

// The length and direction of an offset in the vessel frame (x starboard, y forward). They change
// only when the vessel file does, so the last ones worked out are kept (user-interface thread).
struct OffsetPolar {
    double x = 0.0, y = 0.0, r = 0.0, a = 0.0;
    bool known = false;

    void Set(const CVesselOffset& o)
    {
        if (known && o.x == x && o.y == y)
            return;
        x = o.x;
        y = o.y;
        r = std::hypot(o.x, o.y);
        // The negated y makes r*sin(h - a) and r*cos(h - a) the east and north parts of the offset
        // turned by the heading, with the sign reversed. Adding them leads from the offset point
        // back to the reference point; subtracting them leads out from it.
        a = std::atan2(o.x, -o.y);
        known = true;
    }
};

// Moves from the antenna to the vessel's reference point and on to the transducer, using the
// offsets in the vessel frame (x starboard, y forward) turned by the heading.
void CompleteOffsets(CMobile& vessel, CGlobalData& live)
{
    // One slot per offset and thread, shared by all vessels updated there; a vessel with different
    // offsets only costs a new calculation.
    thread_local OffsetPolar antenna, transducer;
    antenna.Set(vessel.antennaOffset);
    transducer.Set(vessel.transducerOffset);
    const double h = live.heading * kDegToRad;
    // A zero offset moves nothing (the product with a finite sine is zero either way).
    if (antenna.r == 0.0 && std::isfinite(h)) {
        live.referenceEasting = live.easting;
        live.referenceNorthing = live.northing;
    } else {
        // An antenna 5 forward (x 0, y 5) has a = 180 degrees; at heading 90 the sine is -1, so
        // the reference point lies 5 west of the antenna. A heading that is not finite also comes
        // here with a zero offset and makes the result NaN.
        live.referenceEasting = live.easting + antenna.r * std::sin(h - antenna.a);
        live.referenceNorthing = live.northing + antenna.r * std::cos(h - antenna.a);
    }
    if (transducer.r == 0.0 && std::isfinite(h)) {
        live.transducerEasting = live.referenceEasting;
        live.transducerNorthing = live.referenceNorthing;
    } else {
        // Builds on the reference point, which must be set first. A transducer 2 to starboard has
        // a = 90 degrees; at heading 0 it lands 2 east of that point.
        live.transducerEasting = live.referenceEasting - transducer.r * std::sin(h - transducer.a);
        live.transducerNorthing = live.referenceNorthing - transducer.r * std::cos(h - transducer.a);
    }
}

void ComputeRtkTide(CGlobalData& live, double ellipsoidHeightMetres, IVesselUpdateContext& context)
{
    const CRtkSettings& s = context.Settings().rtk;
    // Stored before the checks below, so the height is kept up to date even when no tide is
    // derived from it; each early return leaves the previous tide standing.
    live.ellipsoidHeight = ellipsoidHeightMetres == kNotSet ? kNotSet
                                                            : context.MetresToVerticalUnits(ellipsoidHeightMetres);
    if (!s.enableTides || live.fixQuality < context.Settings().advanced.minGpsFixQuality)
        return;
    if (live.ellipsoidHeight == kNotSet)
        return;   // no height, no tide
    // The sign with which the antenna height was entered does not matter.
    const double antenna = context.MetresToVerticalUnits(std::fabs(s.antennaHeight));
    double separation = 0.0;
    // With either of these settings the separation stays 0 and only the antenna height is taken
    // off.
    if (!s.useOrtho && !s.useMsl) {
        const std::optional<double> n = context.GeoidSeparation(s.geoidFile, live.longitude, live.latitude);
        if (!n)
            return;   // no separation, no tide: the height over the ellipsoid is no tide
        separation = context.MetresToVerticalUnits(*n);
    }
    // In metres, a height of 50 with a separation of 45 and an antenna height of 3 gives a tide of
    // 2.
    live.tide = live.ellipsoidHeight - separation - antenna;
}

void ApplyPosition(CMobile& vessel, CGlobalData& live, const CRawDataPosition& pos, std::uint64_t now,
                   IVesselUpdateContext& context)
{
    live.stamps[FRESH_POSITION] = now;
    if (pos.flags & 0x1) {
        live.longitude = pos.longitude;
        live.latitude = pos.latitude;
        // The conversion has to precede CompleteOffsets, which starts from the map coordinates.
        context.WGS84ToMap(live.latitude, live.longitude, live.northing, live.easting);
        CompleteOffsets(vessel, live);
        if (pos.flags & 0x4)
            ComputeRtkTide(live, pos.ellipsoidHeight, context);
    }
    // When both position flags are set, this block runs last and its map coordinates and the
    // latitude and longitude derived from them stand. The conversion must come before the tide,
    // which looks up the geoid separation at that latitude and longitude.
    if (pos.flags & 0x2) {
        live.easting = pos.easting;
        live.northing = pos.northing;
        context.MapToWGS84(live.northing, live.easting, live.latitude, live.longitude);
        CompleteOffsets(vessel, live);
        if (pos.flags & 0x4)
            ComputeRtkTide(live, pos.ellipsoidHeight, context);
    }
}

void ApplyHeading(const CMobile& vessel, CGlobalData& live, const CRawDataHeading& hdg, std::uint64_t now)
{
    if (hdg.flags & 0x1) {
        live.trueHeading = hdg.trueHeading;
        live.stamps[FRESH_HEADING] = now;
    }
    if (hdg.flags & 0x2) {
        live.magneticHeading = hdg.magneticHeading;
        live.stamps[FRESH_HEADING] = now;
    }
    // Chosen afresh from the stored headings for each record, so the offset below never
    // accumulates.
    live.heading = vessel.settings.headingMode == 1 ? live.magneticHeading : live.trueHeading;
    if (vessel.settings.headingOffset != 0.0) {
        // fmod keeps the sign of its first argument, hence the step after it: 350 + 15 gives 5,
        // while 5 - 10 gives -5 and then 355.
        live.heading = std::fmod(vessel.settings.headingOffset + live.heading, 360.0);
        if (live.heading < 0.0)
            live.heading += 360.0;
    }
}

// The offset is added before the sign is reversed: 2 with an offset of 0.5 becomes -2.5 when
// reversed.
double CorrectMotion(double value, double offset, bool reverse)
{
    value += offset;
    return reverse ? -value : value;
}

} // namespace

// The type field alone selects the cast, so it must match the record's real class.
void UpdateVesselData(CMobile* vessel, const CRawData* record, IVesselUpdateContext& context)
{
    if (!vessel || !record || !vessel->liveData || record->type == RAWDATA_BIN)
        return;
    CGlobalData& live = *vessel->liveData;
    const CCalibrationSettings& s = context.Settings().calibration;

    switch (record->type) {
    case RAWDATA_DEPTH: {
        const auto& dpt = static_cast<const CRawDataDepth&>(*record);
        // Read once, so both depths of a record carry the same stamp.
        const std::uint64_t now = context.UnixTime();
        if (dpt.flags & 0x1) {
            live.depthLo = CorrectDepth(dpt.depthLo, s, context);
            live.stamps[FRESH_DEPTH_LO] = now;
        }
        if (dpt.flags & 0x2) {
            live.depthHi = CorrectDepth(dpt.depthHi, s, context);
            live.stamps[FRESH_DEPTH_HI] = now;
        }
        break;
    }
    case RAWDATA_POSITION:
        ApplyPosition(*vessel, live, static_cast<const CRawDataPosition&>(*record), context.UnixTime(), context);
        break;
    case RAWDATA_HEADING:
        ApplyHeading(*vessel, live, static_cast<const CRawDataHeading&>(*record), context.UnixTime());
        break;
    case RAWDATA_SPEED:
        live.speed = static_cast<const CRawDataSpeed&>(*record).speed;
        live.stamps[FRESH_SPEED] = context.UnixTime();
        break;
    case RAWDATA_TIDE: {
        // A tide record holds metres; the live tide is in the vertical unit, as the RTK tide and
        // the depths it is set against.
        const double tide = static_cast<const CRawDataTide&>(*record).tide;
        // Writes the same field as the RTK tide; whichever record comes later wins.
        live.tide = tide == kNotSet ? kNotSet : context.MetresToVerticalUnits(tide);
        break;
    }
    case RAWDATA_MOTION: {
        const auto& mot = static_cast<const CRawDataMotion&>(*record);
        const std::uint64_t now = context.UnixTime();
        if (mot.flags & 0x1) {
            live.heave = CorrectMotion(mot.heave, s.offsetHeave, s.reverseHeave);
            live.stamps[FRESH_HEAVE] = now;
        }
        if (mot.flags & 0x2) {
            live.pitch = CorrectMotion(mot.pitch, s.offsetPitch, s.reversePitch);
            live.stamps[FRESH_PITCH] = now;
        }
        if (mot.flags & 0x4) {
            live.roll = CorrectMotion(mot.roll, s.offsetRoll, s.reverseRoll);
            live.stamps[FRESH_ROLL] = now;
        }
        break;
    }
    case RAWDATA_GPS: {
        const auto& gps = static_cast<const CRawDataGps&>(*record);
        // This quality decides whether the position records that follow may set an RTK tide.
        if (gps.flags & 0x1)
            live.fixQuality = gps.fixQuality;
        if (gps.flags & 0x2)
            live.satellites = gps.satellites;
        if (gps.flags & 0x4)
            live.stationId = gps.stationId;
        if (gps.flags & 0x8)
            live.correctionAge = gps.correctionAge;
        break;
    }
    case RAWDATA_DOP: {
        const auto& dop = static_cast<const CRawDataDop&>(*record);
        if (dop.flags & 0x1)
            live.hdop = dop.hdop;
        if (dop.flags & 0x2)
            live.vdop = dop.vdop;
        if (dop.flags & 0x4)
            live.pdop = dop.pdop;
        break;
    }
    case RAWDATA_SOUND:
        live.soundVelocity = static_cast<const CRawDataSound&>(*record).soundVelocity;
        live.stamps[FRESH_SOUND_VELOCITY] = context.UnixTime();
        break;
    default:
        break;
    }
}

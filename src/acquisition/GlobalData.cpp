/*
 * Copies, compares, ages and rescales the state of one vessel. Clone yields a detached copy that
 * Differs can later be given as the earlier state. UpdateFreshness sets the flags from the stamps
 * and a few of the values, while LengthsToMetres changes the lengths in place, so a second call
 * would scale them twice.
 */
#include "acquisition/GlobalData.h"

#include <initializer_list>
#include <new>

CGlobalData::CGlobalData() = default;

CGlobalData::~CGlobalData() = default;

CGlobalData* CGlobalData::Clone() const
{
    return new (std::nothrow) CGlobalData(*this);
}

bool CGlobalData::Differs(const CGlobalData* o) const
{
    if (!o)
        return true;
    // Exact comparison without tolerance: the smallest change counts, and a NaN in one of these
    // fields always reports a difference.
    if (heading != o->heading || latitude != o->latitude || longitude != o->longitude || easting != o->easting
        || northing != o->northing || referenceEasting != o->referenceEasting
        || referenceNorthing != o->referenceNorthing || fixQuality != o->fixQuality
        || alarmActive != o->alarmActive)
        return true;
    for (int i = 4; i < 8; ++i)
        if (auxValues3[i] != o->auxValues3[i])
            return true;
    return false;
}

void CGlobalData::UpdateFreshness(std::uint64_t now)
{
    // Tested first because the subtraction is unsigned: at now = 100 a stamp of 101 would wrap to
    // a huge age. Stamp 98 is still recent, 97 is not.
    auto recent = [now](std::uint64_t stamp) { return stamp >= now || now - stamp <= 2; };
    auto recentNonZero = [&](int slot, bool nonZero) { return stamps[slot] != 0 && recent(stamps[slot]) && nonZero; };

    fresh[FRESH_NONE] = 0;
    fresh[FRESH_DEPTH_LO] = recentNonZero(FRESH_DEPTH_LO, depthLo != 0.0);
    fresh[FRESH_DEPTH_HI] = recentNonZero(FRESH_DEPTH_HI, depthHi != 0.0);
    fresh[FRESH_SPEED] = recentNonZero(FRESH_SPEED, true);
    fresh[FRESH_HEADING] = recentNonZero(FRESH_HEADING, true);
    fresh[FRESH_POSITION] = recentNonZero(FRESH_POSITION, fixQuality != 0);
    fresh[FRESH_HEAVE] = recentNonZero(FRESH_HEAVE, true);
    fresh[FRESH_PITCH] = recentNonZero(FRESH_PITCH, true);
    fresh[FRESH_ROLL] = recentNonZero(FRESH_ROLL, true);
    fresh[FRESH_SOUND_VELOCITY] = recentNonZero(FRESH_SOUND_VELOCITY, true);
    fresh[FRESH_AUX] = 0;
}

void CGlobalData::LengthsToMetres(double metresPerHorizontalUnit, double metresPerVerticalUnit)
{
    constexpr double kUnset = -9999.0;
    const auto scale = [](double& value, double factor) {
        // Scaled by 0.3048, -9999 would become -3047.6952 and pass for a real length.
        if (value != kUnset)
            value *= factor;
    };
    for (double* v : {&easting, &northing, &referenceEasting, &referenceNorthing, &transducerEasting,
                      &transducerNorthing, &targetDistance, &crossTrack})
        scale(*v, metresPerHorizontalUnit);
    for (double* v : {&ellipsoidHeight, &depthLo, &depthHi, &tide})
        scale(*v, metresPerVerticalUnit);
}

// Live state updates: depths, heading, motion, GNSS status, RTK tide and position completion.
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <map>
#include <optional>

#include "acquisition/Mobile.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataDop.h"
#include "acquisition/RawDataGps.h"
#include "acquisition/RawDataHeading.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataPosition.h"
#include "acquisition/RawDataSound.h"
#include "acquisition/RawDataSpeed.h"
#include "acquisition/RawDataTide.h"
#include "support/TestSupport.h"
#include "acquisition/VesselUpdate.h"

namespace {

// The fake clock stands still at this value, so a stamp equal to kNow shows that the update under
// test wrote it, and a stamp of 0 that it did not.
constexpr std::uint64_t kNow = 1700000000;
constexpr double kFoot = 0.3048;

// A project with a simple scaled map grid, a chosen vertical unit and a constant geoid.
class FakeContext : public IVesselUpdateContext {
public:
    CVesselUpdateSettings settings;
    // Length of one vertical unit in metres, so values are divided by it: at 0.3048, a depth of
    // 3.048 m becomes 10.
    double metresPerUnit = 1.0;
    std::optional<double> geoid = 0.0;   // no value: the grid gives no separation there
    // Counts the look-ups, so tests can tell a geoid that was not asked from one whose answer was
    // not used.
    int geoidCalls = 0;
    QString geoidFile;               // arguments of the last geoid look-up
    double geoidLon = 0.0, geoidLat = 0.0;
    std::uint64_t now = kNow;

    const CVesselUpdateSettings& Settings() const override { return settings; }
    void WGS84ToMap(double lat, double lon, double& northing, double& easting) override
    {
        // Northing follows latitude and easting follows longitude by the same factor, and
        // MapToWGS84 undoes it. Latitude 0.6 and northing 60000 are therefore the same place,
        // which lets tests work out either kind by hand.
        northing = lat * 100000.0;
        easting = lon * 100000.0;
    }
    void MapToWGS84(double northing, double easting, double& lat, double& lon) override
    {
        lat = northing / 100000.0;
        lon = easting / 100000.0;
    }
    double MetresToVerticalUnits(double metres) override { return metres / metresPerUnit; }
    std::optional<double> GeoidSeparation(const QString& file, double lon, double lat) override
    {
        ++geoidCalls;
        geoidFile = file;
        geoidLon = lon;
        geoidLat = lat;
        // The separation is the same everywhere, so the look-up position does not show in the
        // result; it has to be checked through geoidLon and geoidLat.
        return geoid;
    }
    std::uint64_t UnixTime() const override { return now; }
};

void SetDepth(CRawDataDepth& d, WORD flags, double lo, double hi)
{
    // Bit 1 marks the low depth as present and bit 2 the high one. Both values are stored whatever
    // the flags say, so a test can check that an unmarked value is ignored.
    d.flags = flags;
    d.depthLo = lo;
    d.depthHi = hi;
}

} // namespace

TEST(VesselUpdate, DepthsAreConvertedAndOffsetButNoDataStaysNoData)
{
    // Each row gives the record, the unit and the offset, then the live values and stamps expected
    // afterwards.
    struct Case {
        const char* name;
        double metresPerUnit;
        bool offsetOn;
        double offset;
        WORD flags;
        double lo, hi;
        double expectLo, expectHi;
        bool stampLo, stampHi;
    };
    // No row can produce 77 from its input, so finding it afterwards means that the field was left
    // alone.
    const double pre = 77.0;   // value before the record
    // The offset is in metres and is added before the change of unit: (3.048 + 0.3048) / 0.3048 =
    // 11 ft. The values 0 and -9999 stand for no depth and pass through untouched; otherwise -9999
    // with the 0.5 offset would become about -32803 ft and look like a reading.
    const Case cases[] = {
        {"both in metres", 1.0, false, 0.0, 3, 10.0, 12.5, 10.0, 12.5, true, true},
        {"high only leaves low", 1.0, false, 0.0, 2, 10.0, 12.5, pre, 12.5, false, true},
        {"low only leaves high", 1.0, false, 0.0, 1, 10.0, 12.5, 10.0, pre, true, false},
        {"sounder offset added", 1.0, true, 0.5, 3, 10.0, 12.5, 10.5, 13.0, true, true},
        {"offset off is ignored", 1.0, false, 0.5, 3, 10.0, 12.5, 10.0, 12.5, true, true},
        {"feet with offset", kFoot, true, 0.3048, 3, 3.048, 6.096, 11.0, 21.0, true, true},
        {"missing depth stays 0", kFoot, true, 0.5, 3, 0.0, 6.096, 0.0, 6.096 / kFoot + 0.5 / kFoot, true, true},
        {"no-data stays -9999 in feet", kFoot, true, 0.5, 3, -9999.0, -9999.0, -9999.0, -9999.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeContext ctx;
        ctx.metresPerUnit = c.metresPerUnit;
        ctx.settings.calibration.enableOffsetSounder = c.offsetOn;
        ctx.settings.calibration.offsetSounder = c.offset;
        CMobile vessel;
        vessel.liveData->depthLo = pre;
        vessel.liveData->depthHi = pre;
        CRawDataDepth rec;
        SetDepth(rec, c.flags, c.lo, c.hi);
        UpdateVesselData(&vessel, &rec, ctx);
        EXPECT_NEAR(vessel.liveData->depthLo, c.expectLo, 1e-9);
        EXPECT_NEAR(vessel.liveData->depthHi, c.expectHi, 1e-9);
        // The stamp follows the flag and not the value, so a marked depth without data is stamped
        // as well.
        EXPECT_EQ(vessel.liveData->stamps[FRESH_DEPTH_LO], c.stampLo ? kNow : 0u);
        EXPECT_EQ(vessel.liveData->stamps[FRESH_DEPTH_HI], c.stampHi ? kNow : 0u);
    }
}

TEST(VesselUpdate, TideOfATideRecordIsInTheVerticalUnitAsTheDepths)
{
    // A gauge's 1.25 m tide in a project whose depths are in feet reads 4.10 ft beside a 3.048 m
    // (10 ft) depth; an unset tide stays unset.
    struct Case {
        const char* name;
        double metresPerUnit;
        double tide, depth;
        double expectTide, expectDepth;
    };
    // The two kinds of foot differ by only two parts in a million: 1.25 m is 4.101050
    // international but 4.101042 US survey feet. The tolerance of 1e-12 tells them apart.
    const Case cases[] = {
        {"metres", 1.0, 1.25, 3.048, 1.25, 3.048},
        {"feet", kFoot, 1.25, 3.048, 1.25 / 0.3048, 10.0},
        {"US survey feet", 1200.0 / 3937.0, 1.25, 3.048, 1.25 * 3937.0 / 1200.0, 3.048 * 3937.0 / 1200.0},
        {"unset in feet", kFoot, -9999.0, 3.048, -9999.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeContext ctx;
        ctx.metresPerUnit = c.metresPerUnit;
        CMobile vessel;
        CRawDataTide tide;
        tide.tide = c.tide;
        CRawDataDepth depth;
        // Only the high depth is marked, so the 0.0 passed for the low one plays no part.
        SetDepth(depth, 2, 0.0, c.depth);
        // Both records go to the same vessel, so the tide must also survive the depth update that
        // follows.
        UpdateVesselData(&vessel, &tide, ctx);
        UpdateVesselData(&vessel, &depth, ctx);
        EXPECT_NEAR(vessel.liveData->tide, c.expectTide, 1e-12);
        EXPECT_NEAR(vessel.liveData->depthHi, c.expectDepth, 1e-12);
    }
}

TEST(VesselUpdate, HeadingUsesModeAndOffsetWrappedAt360)
{
    struct Case {
        const char* name;
        int mode;
        double offset;
        WORD flags;
        double trueHdg, magHdg;
        double expect;
    };
    // The offset is added to the chosen heading and the sum brought into the range from 0 up to
    // but not including 360: 350 + 20 = 370 gives 10, and 2 - 5 = -3 gives 357. Flag bit 1 marks
    // the true heading and bit 2 the magnetic one.
    const Case cases[] = {
        {"true heading", 0, 0.0, 1, 123.4, 0.0, 123.4},
        {"offset 350 plus 20 wraps to 10", 0, 350.0, 1, 20.0, 0.0, 10.0},
        {"offset to exactly 360 gives 0", 0, 90.0, 1, 270.0, 0.0, 0.0},
        {"magnetic mode", 1, 0.0, 3, 100.0, 97.5, 97.5},
        {"magnetic mode without magnetic heading is the offset", 1, 12.5, 1, 100.0, 0.0, 12.5},
        {"negative offset stays in 0..360", 0, -5.0, 1, 2.0, 0.0, 357.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeContext ctx;
        CMobile vessel;
        vessel.settings.headingMode = c.mode;
        vessel.settings.headingOffset = c.offset;
        CRawDataHeading rec;
        rec.flags = c.flags;
        rec.trueHeading = c.trueHdg;
        rec.magneticHeading = c.magHdg;
        UpdateVesselData(&vessel, &rec, ctx);
        // The comparison does not wrap, so a result of 360 where 0 is expected fails.
        EXPECT_NEAR(vessel.liveData->heading, c.expect, 1e-9);
        // The true heading is kept as received, without the offset, and also in magnetic mode.
        EXPECT_EQ(vessel.liveData->trueHeading, c.trueHdg);
        EXPECT_EQ(vessel.liveData->stamps[FRESH_HEADING], kNow);
    }
}

TEST(VesselUpdate, MotionGetsCalibrationOffsetsAndReversal)
{
    struct Case {
        const char* name;
        WORD flags;
        bool reverse;
        double heave, pitch, roll;
    };
    // Reversal comes after the offset: pitch 1.5 with offset 0.25 gives -(1.5 + 0.25) = -1.75,
    // while reversing first would give -1.25. Bits 1, 2 and 4 mark heave, pitch and roll, and an
    // unmarked value keeps its 77.
    const Case cases[] = {
        {"pitch only", 2, false, 77.0, 1.5 + 0.25, 77.0},
        {"all three", 7, false, 0.1 + 0.05, 1.5 + 0.25, -2.0 - 0.5},
        {"all three reversed", 7, true, -(0.1 + 0.05), -(1.5 + 0.25), -(-2.0 - 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeContext ctx;
        ctx.settings.calibration.offsetHeave = 0.05;
        ctx.settings.calibration.offsetPitch = 0.25;
        ctx.settings.calibration.offsetRoll = -0.5;
        // This has to be a reference, since flags set on a copy would not reach the settings that
        // ctx hands out.
        CCalibrationSettings& cal = ctx.settings.calibration;
        cal.reverseHeave = cal.reversePitch = cal.reverseRoll = c.reverse;
        CMobile vessel;   // the offsets apply in the live state whatever the motion-offset switch says
        vessel.liveData->heave = vessel.liveData->pitch = vessel.liveData->roll = 77.0;
        CRawDataMotion rec;
        rec.flags = c.flags;
        rec.heave = 0.1;
        rec.pitch = 1.5;
        rec.roll = -2.0;
        UpdateVesselData(&vessel, &rec, ctx);
        EXPECT_NEAR(vessel.liveData->heave, c.heave, 1e-12);
        EXPECT_NEAR(vessel.liveData->pitch, c.pitch, 1e-12);
        EXPECT_NEAR(vessel.liveData->roll, c.roll, 1e-12);
        EXPECT_EQ(vessel.liveData->stamps[FRESH_HEAVE], (c.flags & 1) ? kNow : 0u);
        // Pitch is marked in each row, so its stamp needs no condition as the other two do.
        EXPECT_EQ(vessel.liveData->stamps[FRESH_PITCH], kNow);
        EXPECT_EQ(vessel.liveData->stamps[FRESH_ROLL], (c.flags & 4) ? kNow : 0u);
    }
}

TEST(VesselUpdate, StatusValuesFollowTheirBits)
{
    FakeContext ctx;
    CMobile vessel;
    CGlobalData& live = *vessel.liveData;

    CRawDataGps gps;
    // Only the fix quality and the station are marked. The record also carries 12 satellites and
    // an age of 7, which must not get through, so those live fields stay 0.
    gps.flags = 0x1 | 0x4;
    gps.fixQuality = 4;
    gps.satellites = 12;
    gps.stationId = 33;
    gps.correctionAge = 7;
    UpdateVesselData(&vessel, &gps, ctx);
    EXPECT_EQ(live.fixQuality, 4);
    EXPECT_EQ(live.satellites, 0);
    EXPECT_EQ(live.stationId, 33);
    EXPECT_EQ(live.correctionAge, 0);

    CRawDataDop dop;
    // Only the second bit is set, so the vertical value is taken and the horizontal 0.9 is
    // dropped.
    dop.flags = 0x2;
    dop.hdop = 0.9;
    dop.vdop = 1.7;
    UpdateVesselData(&vessel, &dop, ctx);
    EXPECT_EQ(live.hdop, 0.0);
    EXPECT_EQ(live.vdop, 1.7);

    // These three records are sent without setting any flags, and their values are expected in the
    // live state all the same.
    CRawDataSpeed speed;
    speed.speed = 9.26;
    CRawDataTide tide;
    tide.tide = -0.4;
    CRawDataSound sound;
    sound.soundVelocity = 1490.0;
    UpdateVesselData(&vessel, &speed, ctx);
    UpdateVesselData(&vessel, &tide, ctx);
    UpdateVesselData(&vessel, &sound, ctx);
    EXPECT_EQ(live.speed, 9.26);
    EXPECT_EQ(live.stamps[FRESH_SPEED], kNow);
    EXPECT_EQ(live.tide, -0.4);
    EXPECT_EQ(live.soundVelocity, 1490.0);
    EXPECT_EQ(live.stamps[FRESH_SOUND_VELOCITY], kNow);

    // Echo blocks, null records and vessels without live state change nothing.
    const CGlobalData before = live;
    // From here on nothing may change the live state, so each call is followed by a comparison
    // with the copy taken just above.
    CRawDataBin bin;
    UpdateVesselData(&vessel, &bin, ctx);
    UpdateVesselData(&vessel, nullptr, ctx);
    UpdateVesselData(nullptr, &speed, ctx);
    EXPECT_FALSE(live.Differs(&before));
    EXPECT_EQ(live.speed, before.speed);

    // A vessel without live state gets none, and its records go nowhere else: not into another
    // vessel's state, not to the geoid look-up of a position.
    CMobile bare;
    // A new CMobile comes with live state, as the other tests rely on, so it has to be taken away
    // here.
    bare.liveData.reset();
    // The speed differs from the 9.26 already stored, so a record that ended up in the first
    // vessel would show.
    CRawDataSpeed otherSpeed;
    otherSpeed.speed = 3.5;
    CRawDataPosition pos;
    // The record is marked as having geographic, grid and height values, and RTK tides are
    // switched on below, so that the position has a reason to ask for the geoid.
    pos.flags = 0x1 | 0x2 | 0x4;
    pos.latitude = 53.5;
    pos.longitude = 8.1;
    pos.ellipsoidHeight = 45.0;
    ctx.settings.rtk.enableTides = 1;
    // The context is shared with the updates above, so the count is compared with its value at
    // this point and not with 0.
    const int geoidCalls = ctx.geoidCalls;
    UpdateVesselData(&bare, &otherSpeed, ctx);
    UpdateVesselData(&bare, &pos, ctx);
    EXPECT_EQ(bare.liveData, nullptr);
    EXPECT_EQ(ctx.geoidCalls, geoidCalls);
    EXPECT_FALSE(live.Differs(&before));
    EXPECT_EQ(live.speed, 9.26);
}

TEST(VesselUpdate, RtkTideFromEllipsoidHeights)
{
    struct Case {
        const char* name;
        bool enableTides, useMsl, useOrtho;
        WORD fix;
        WORD flags;
        double metresPerUnit;
        double expectTide;           // 77 when unchanged
        double expectHeight;
        // The default lets most rows leave this field out; only the rows about a geoid without a
        // value name it.
        bool separation = true;      // the geoid gives a separation (40 m) where the vessel is
    };
    // Ellipsoidal height 45.0 m, antenna height -2.0 m (used as 2.0), geoid separation 40.0 m.
    const Case cases[] = {
        {"geoid grid", true, false, false, 5, 0x5, 1.0, 45.0 - 40.0 - 2.0, 45.0},
        {"msl: no geoid", true, true, false, 5, 0x5, 1.0, 45.0 - 2.0, 45.0},
        {"orthometric: no geoid", true, false, true, 5, 0x5, 1.0, 45.0 - 2.0, 45.0},
        {"tides off", false, false, false, 5, 0x5, 1.0, 77.0, 45.0},
        {"fix below the minimum", true, false, false, 4, 0x5, 1.0, 77.0, 45.0},
        {"no heights in the record", true, false, false, 5, 0x1, 1.0, 77.0, 0.0},
        {"feet", true, false, false, 5, 0x5, kFoot, (45.0 - 40.0 - 2.0) / kFoot, 45.0 / kFoot},
        // No separation is no tide (the height over the ellipsoid is none); the height is kept.
        {"geoid without a value", true, false, false, 5, 0x5, 1.0, 77.0, 45.0, false},
        {"geoid without a value in feet", true, false, false, 5, 0x5, kFoot, 77.0, 45.0 / kFoot, false},
        {"msl: the geoid is not asked", true, true, false, 5, 0x5, 1.0, 45.0 - 2.0, 45.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeContext ctx;
        ctx.metresPerUnit = c.metresPerUnit;
        // The type is spelled out because a plain 40.0 and std::nullopt have no common type for
        // the conditional operator.
        ctx.geoid = c.separation ? std::optional<double>(40.0) : std::nullopt;
        ctx.settings.rtk.enableTides = c.enableTides;
        ctx.settings.rtk.useMsl = c.useMsl;
        ctx.settings.rtk.useOrtho = c.useOrtho;
        ctx.settings.rtk.antennaHeight = -2.0;
        ctx.settings.advanced.minGpsFixQuality = 5;
        CMobile vessel;
        vessel.liveData->tide = 77.0;
        // The fix quality is judged from the live state, where an earlier GNSS record would have
        // put it, so it must be set before the position arrives.
        vessel.liveData->fixQuality = c.fix;
        CRawDataPosition pos;
        pos.flags = c.flags;
        pos.latitude = 53.5;
        pos.longitude = 8.1;
        pos.ellipsoidHeight = 45.0;
        UpdateVesselData(&vessel, &pos, ctx);
        EXPECT_NEAR(vessel.liveData->tide, c.expectTide, 1e-9);
        // The height is converted and kept even when no tide can be made from it. Without its flag
        // bit it stays 0, although the record holds 45.
        EXPECT_NEAR(vessel.liveData->ellipsoidHeight, c.expectHeight, 1e-9);
        // The position is stamped in each row, whether or not a tide came out of it.
        EXPECT_EQ(vessel.liveData->stamps[FRESH_POSITION], kNow);
    }
}

TEST(VesselUpdate, PositionWithBothKindsRunsGeographicThenGrid)
{
    FakeContext ctx;
    ctx.geoid = 40.0;
    ctx.settings.rtk.enableTides = 1;
    ctx.settings.rtk.antennaHeight = 2.0;
    ctx.settings.rtk.geoidFile = QStringLiteral("model.gtx");
    ctx.settings.advanced.minGpsFixQuality = 4;
    CMobile vessel;
    vessel.liveData->fixQuality = 4;
    CRawDataPosition pos;
    // The two positions disagree on purpose: 0.5 and 0.25 degrees would be northing 50000 and
    // easting 25000 on this grid, while the record says 60000 and 30000. What ends up in the live
    // state shows which one was handled last.
    pos.flags = 0x1 | 0x2 | 0x4;
    pos.latitude = 0.5;
    pos.longitude = 0.25;
    pos.easting = 30000.0;
    pos.northing = 60000.0;
    pos.ellipsoidHeight = 45.0;
    UpdateVesselData(&vessel, &pos, ctx);
    const CGlobalData& live = *vessel.liveData;
    // The grid coordinates come second and win; the geoid is looked up at the position they give.
    EXPECT_EQ(live.easting, 30000.0);
    EXPECT_EQ(live.northing, 60000.0);
    EXPECT_NEAR(live.latitude, 0.6, 1e-12);
    EXPECT_NEAR(live.longitude, 0.3, 1e-12);
    // Each of the two passes makes its own look-up. The context keeps the arguments of the last
    // one, so the checks below describe the grid pass.
    EXPECT_EQ(ctx.geoidCalls, 2);
    EXPECT_EQ(ctx.geoidFile, QStringLiteral("model.gtx"));
    EXPECT_NEAR(ctx.geoidLon, 0.3, 1e-12);
    EXPECT_NEAR(ctx.geoidLat, 0.6, 1e-12);
    EXPECT_NEAR(live.tide, 45.0 - 40.0 - 2.0, 1e-9);
    EXPECT_EQ(live.referenceEasting, 30000.0);   // no antenna offset
}

TEST(VesselUpdate, GridPositionIsCompletedToGeographic)
{
    FakeContext ctx;
    CMobile vessel;
    vessel.antennaOffset = {0.0, 5.0, 0.0};      // 5 forward of the reference point
    vessel.transducerOffset = {3.0, 0.0, 0.0};   // 3 to starboard
    CRawDataHeading hdg;
    hdg.flags = 1;
    hdg.trueHeading = 90.0;                      // heading east
    // The heading must come first, because the position update turns the offsets by the heading
    // already in the live state.
    UpdateVesselData(&vessel, &hdg, ctx);
    CRawDataPosition pos;
    // With only the grid bit set, latitude and longitude have to come from MapToWGS84: 2000 /
    // 100000 = 0.02 and 1000 / 100000 = 0.01.
    pos.flags = 0x2;
    pos.easting = 1000.0;
    pos.northing = 2000.0;
    UpdateVesselData(&vessel, &pos, ctx);
    const CGlobalData& live = *vessel.liveData;
    EXPECT_NEAR(live.latitude, 0.02, 1e-12);
    EXPECT_NEAR(live.longitude, 0.01, 1e-12);
    // Heading east, the reference point lies 5 west of the antenna, the transducer 3 south of it.
    EXPECT_NEAR(live.referenceEasting, 995.0, 1e-9);
    // With the bow to the east, forward is +easting and starboard is -northing. The reference
    // point is at 1000 - 5 = 995 east, and the transducer, 3 to starboard of it, at 2000 - 3 =
    // 1997 north.
    EXPECT_NEAR(live.referenceNorthing, 2000.0, 1e-9);
    EXPECT_NEAR(live.transducerEasting, 995.0, 1e-9);
    EXPECT_NEAR(live.transducerNorthing, 1997.0, 1e-9);
}

namespace {

// Runs GeographicLib's tools on many input lines at once; one output line per input line.
std::vector<std::vector<double>> RunGeographicLib(const QString& program, const QStringList& args,
                                                  const QStringList& lines)
{
    // As with date above, a run that fails gives no rows, and the callers' size checks turn that
    // into a test failure.
    int exitCode = -1;
    const QByteArray out = bvtest::RunProgram(program, args, lines.join('\n').toLatin1() + '\n', &exitCode);
    std::vector<std::vector<double>> rows;
    if (exitCode != 0)
        return rows;
    for (const QByteArray& line : out.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        std::vector<double> row;
        // simplified reduces each run of blanks to one, since an empty field between two blanks
        // would be read as 0 and shift the columns.
        for (const QByteArray& f : line.simplified().split(' '))
            row.push_back(f.toDouble());
        rows.push_back(row);
    }
    return rows;
}

// A map grid in the azimuthal equidistant projection about a fixed centre, computed by
// GeodesicProj: distances and azimuths from the centre are exact on the ellipsoid.
class AzimuthalContext : public IVesselUpdateContext {
public:
    // The keys are compared as exact doubles, so a look-up succeeds only if its coordinates come
    // from the same sum that filled the map, lat0 + dLat and lon0 + dLon.
    std::map<std::pair<double, double>, std::pair<double, double>> forward;   // (lat, lon) -> (n, e)
    CVesselUpdateSettings settings;

    const CVesselUpdateSettings& Settings() const override { return settings; }
    void WGS84ToMap(double lat, double lon, double& northing, double& easting) override
    {
        // ASSERT_NE returns from this function when the point is unknown, so the iterator is not
        // dereferenced and the two outputs keep their old values.
        const auto it = forward.find({lat, lon});
        ASSERT_NE(it, forward.end());
        northing = it->second.first;
        easting = it->second.second;
    }
    // The test sends geographic positions only, so a call in this direction means that the update
    // took the wrong path.
    void MapToWGS84(double, double, double&, double&) override { FAIL() << "not used"; }
    double MetresToVerticalUnits(double metres) override { return metres; }
    std::optional<double> GeoidSeparation(const QString&, double, double) override { return 0.0; }
    std::uint64_t UnixTime() const override { return kNow; }
};

} // namespace

TEST(VesselUpdate, PositionCompletionMatchesGeodesicDirectProblem)
{
    BV_REQUIRE_PEER("GeodSolve");
    BV_REQUIRE_PEER("GeodesicProj");

    const double lat0 = 53.55, lon0 = 8.12;
    // The option -z selects the azimuthal equidistant projection and is followed by its centre.
    // The same list serves both directions, with -r added for the way back.
    const QStringList centre = {"-z", QString::number(lat0, 'f', 6), QString::number(lon0, 'f', 6)};
    struct Case {
        double dLat, dLon, heading;
        CVesselOffset antenna, transducer;
    };
    // The points stay within about half a kilometre of the centre, where grid north and true north
    // nearly agree. They differ by about dLon * sin(latitude): 0.004 degrees gives 0.0032 degrees,
    // or 0.7 mm on a 12.5 m offset. Rows farther out or with longer offsets could exceed the 1 mm
    // limit at the end.
    const Case cases[] = {
        {0.0, 0.0, 0.0, {0.0, 5.0, 0}, {0.0, -2.0, 0}},
        {0.001, -0.002, 37.5, {1.2, 8.4, 0}, {-0.8, 2.1, 0}},
        {-0.004, 0.003, 123.0, {-2.5, -3.0, 0}, {1.5, 6.0, 0}},
        {0.002, 0.004, 200.25, {3.0, 0.0, 0}, {0.0, 0.0, 0}},
        {-0.003, -0.004, 271.0, {0.4, 12.5, 0}, {2.2, -4.4, 0}},
        {0.005, 0.001, 359.5, {-6.0, 1.0, 0}, {-6.0, 1.0, 0}},
    };

    // The forward projection of all points is computed before the first update, because the
    // context can only look results up.
    AzimuthalContext ctx;
    QStringList fwdInput;
    for (const Case& c : cases)
        fwdInput << QString::asprintf("%.9f %.9f", lat0 + c.dLat, lon0 + c.dLon);
    const auto fwd = RunGeographicLib("GeodesicProj", centre, fwdInput);
    // The loop below reads cases by the index of the output row, so both must have the same
    // length.
    ASSERT_EQ(fwd.size(), std::size(cases));
    for (size_t i = 0; i < fwd.size(); ++i)   // GeodesicProj writes x (easting) then y (northing)
        ctx.forward[{lat0 + cases[i].dLat, lon0 + cases[i].dLon}] = {fwd[i][1], fwd[i][0]};

    QStringList backInput, directInput;
    for (const Case& c : cases) {
        // A new vessel for each row keeps the heading and position of the row before out of the
        // result.
        CMobile vessel;
        vessel.antennaOffset = c.antenna;
        vessel.transducerOffset = c.transducer;
        CRawDataHeading hdg;
        hdg.flags = 1;
        hdg.trueHeading = c.heading;
        UpdateVesselData(&vessel, &hdg, ctx);
        CRawDataPosition pos;
        // Only the geographic bit is set, so the grid position must come from WGS84ToMap and the
        // offsets are then applied on the grid.
        pos.flags = 1;
        pos.latitude = lat0 + c.dLat;
        pos.longitude = lon0 + c.dLon;
        UpdateVesselData(&vessel, &pos, ctx);
        const CGlobalData& live = *vessel.liveData;
        // Easting goes first, since the reverse run reads x before y. Each case adds two lines,
        // the reference point and then the transducer, and directInput follows the same order.
        backInput << QString::asprintf("%.6f %.6f", live.referenceEasting, live.referenceNorthing)
                  << QString::asprintf("%.6f %.6f", live.transducerEasting, live.transducerNorthing);

        // Independently: the reference point and the transducer as seen from the antenna, turned
        // by the heading (x starboard, y forward), solved on the ellipsoid.
        const double toRefAzimuth = c.heading + std::atan2(-c.antenna.x, -c.antenna.y) * 180.0 / M_PI;
        // Seen from the antenna, the reference point lies at the negated antenna offset. With x as
        // the first argument, atan2 gives the angle clockwise from forward: an antenna 5 m forward
        // puts the reference point straight aft at 5 m.
        const double toRef = std::hypot(c.antenna.x, c.antenna.y);
        // Both offsets are measured from the reference point, so their difference leads from the
        // antenna to the transducer. In the first row that is -2 - 5 = -7, or 7 m aft.
        const double dx = c.transducer.x - c.antenna.x, dy = c.transducer.y - c.antenna.y;
        const double toTxdAzimuth = c.heading + std::atan2(dx, dy) * 180.0 / M_PI;
        const double toTxd = std::hypot(dx, dy);
        directInput << QString::asprintf("%.9f %.9f %.9f %.6f", pos.latitude, pos.longitude, toRefAzimuth, toRef)
                    << QString::asprintf("%.9f %.9f %.9f %.6f", pos.latitude, pos.longitude, toTxdAzimuth, toTxd);
    }
    const auto back = RunGeographicLib("GeodesicProj", QStringList(centre) << "-r", backInput);
    // GeodSolve solves the direct problem by default: from latitude, longitude, azimuth and
    // distance it gives the end point, with latitude and longitude in the first two columns.
    const auto direct = RunGeographicLib("GeodSolve", {"-p", "9"}, directInput);
    // Row i of both outputs must belong to the same point, which holds only if neither run lost a
    // line.
    ASSERT_EQ(back.size(), backInput.size());
    ASSERT_EQ(direct.size(), directInput.size());
    for (size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(directInput[static_cast<int>(i)].toStdString());
        // A degree of latitude is taken as 111320 m, and a degree of longitude shrinks with the
        // cosine of the latitude to about 66 km here. The rounded factor is good enough, because
        // it only scales differences of around a millimetre.
        const double north = (back[i][0] - direct[i][0]) * 111320.0;
        const double east = (back[i][1] - direct[i][1]) * 111320.0 * std::cos(lat0 * M_PI / 180.0);
        EXPECT_LT(std::hypot(north, east), 0.001) << "metres apart";
    }
}

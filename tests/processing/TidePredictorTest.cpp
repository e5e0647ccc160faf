// Tide prediction: year starts, node factors and equilibrium arguments (against hand values and the
// Debian libtcd tables), the level sum and its time-zone offset, and month-long predictions of three
// stations against the npm package @neaps/tide-predictor.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "processing/TidePredictor.h"
#include "support/TestSupport.h"

#ifdef BV_HAVE_LIBTCD
#include <tcd.h>
#endif

namespace {

// Tests the tide prediction from its parts up to whole levels: year starts, constituent tables,
// node factors and equilibrium arguments, then their sum. A test loads the tables into a list,
// finds constituents by name and hands them to a CTidePredictor, which also stores what it
// computes in the constituent. Amplitudes and phases must be set before GetLevel, with phases in
// radians. The last two tests read a harmonics file through libtcd, and the final one also runs a
// script in node that takes the same constituents as JSON and returns its levels.
constexpr double kTideTestRad = 3.14159265358979323846 / 180.0;
const char* const kHarmonicsFile = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";

TEST(TidePredictor, YearStartsMatchTheCalendar)
{
    EXPECT_EQ(CTidePredictor::GetYearStart(1970), 0);
    // There are 30 years with 7 leap days before 2000, so the start is 10957 * 86400 seconds.
    EXPECT_EQ(CTidePredictor::GetYearStart(2000), 946684800);
    // The year 4001 is still accepted and 4002 is not. The error value -1 cannot be mistaken for a
    // year start, because those are whole multiples of 86400.
    EXPECT_EQ(CTidePredictor::GetYearStart(4002), -1);
    EXPECT_EQ(CTidePredictor::GetYearStart(-1), -1);
    EXPECT_NE(CTidePredictor::GetYearStart(4001), -1);
    // Every year start agrees with the system's calendar, and the year of each instant around it.
    for (int year : {1900, 1969, 1972, 1999, 2001, 2024, 2100, 2400, 3000}) {
        int code = 0;
        // The option -u is needed because a local time zone would shift the expected second.
        const QByteArray out = bvtest::RunProgram(
            QStringLiteral("date"), {QStringLiteral("-u"), QStringLiteral("-d"),
                                     QStringLiteral("%1-01-01 00:00:00").arg(year), QStringLiteral("+%s")},
            {}, &code);
        ASSERT_EQ(code, 0);
        // The years include 1900 and 2100, which are no leap years, 2400, which is one, and starts
        // before 1970, which are negative.
        const int64_t start = CTidePredictor::GetYearStart(year);
        EXPECT_EQ(start, out.trimmed().toLongLong()) << year;
        EXPECT_EQ(CTidePredictor::GetYear(start), year);
        // The second before a year start must already belong to the previous year, also for
        // negative times.
        EXPECT_EQ(CTidePredictor::GetYear(start - 1), year - 1);
    }
}

TEST(TidePredictor, TablesLoadAllConstituentsAndNamesMatchExactly)
{
    CTideConstituents list;
    EXPECT_EQ(list.LoadTables(), 0);
    // The comparison with the harmonics file expects the same number, so a change of the tables
    // touches both tests.
    EXPECT_EQ(list.GetCount(), 159);
    CTideConstituent* first = list.GetFirst();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "J1");
    EXPECT_EQ(first->kind, 1);
    EXPECT_EQ(first->formula, 76);
    // A speed in degrees per hour has the same number in arc seconds per second; the factor turns
    // arc seconds into radians, so the kept speed is in radians per second.
    EXPECT_NEAR(first->speed, 15.5854433 * 4.84813681109536e-6, 1e-15);
    CTideConstituent* m2 = list.FindByName("M2");
    ASSERT_NE(m2, nullptr);
    // M2 is kept as a compound, with the component at index 3 taken once.
    EXPECT_EQ(m2->kind, 2);
    EXPECT_EQ(m2->multipliers[3], 1);
    // The lookup respects case and needs the whole name, so neither a lower-case form nor a prefix
    // matches.
    EXPECT_EQ(list.FindByName("m2"), nullptr);
    EXPECT_EQ(list.FindByName("M"), nullptr);
    EXPECT_NE(list.FindByName("2(MS)N10"), nullptr);
    // M1 is both a basic row and a compound component, and the basic row is what a name finds.
    EXPECT_EQ(list.FindByName("M1")->kind, 1);
}

TEST(TidePredictor, MidYearAnglesAndNodeFactorsOf2006And2015)
{
    CTidePredictor p;
    // Both angles are in radians, about 23.452 and 5.145 degrees.
    EXPECT_NEAR(p.obliquity, 0.4093197552027299, 1e-12);
    EXPECT_NEAR(p.inclination, 0.08980375730123258, 1e-12);
    // An angle may lie outside one turn, and fmod keeps the sign of its first argument, so a turn
    // is added and reduced again: -0.7 becomes 359.3.
    auto circle = [](double deg) { return std::fmod(std::fmod(deg, 360.0) + 360.0, 360.0); };
    const CTidePredictor::SArguments a2006 = p.GetArguments(2006);
    EXPECT_NEAR(circle(a2006.N), 359.3, 0.1);
    EXPECT_NEAR(a2006.I, 28.60, 0.01);
    const CTidePredictor::SArguments a2015 = p.GetArguments(2015);
    EXPECT_NEAR(circle(a2015.N), 185.3, 0.1);

    CTideConstituents list;
    list.LoadTables();
    struct Case {
        int year;
        const char* name;
        double f;
    };
    // The two years lie near opposite ends of the 18.6-year cycle of the lunar nodes, so each
    // constituent is tested with a factor on either side of 1.
    const Case cases[] = {{2006, "M2", 0.9632}, {2006, "K1", 1.1128}, {2006, "O1", 1.1828},
                          {2015, "M2", 1.0377}, {2015, "K1", 0.8824}, {2015, "O1", 0.8068}};
    for (const Case& c : cases) {
        CTideConstituent* k = list.FindByName(c.name);
        EXPECT_NEAR(p.GetNodeFactor(k, c.year), c.f, 1e-4) << c.name << " " << c.year;
        // GetNodeFactor also stores the factor in the constituent, and it must be exactly the
        // returned value.
        EXPECT_EQ(k->nodeFactor, p.GetNodeFactor(k, c.year));
    }
}

TEST(TidePredictor, CompoundArgumentsAreBuiltFromTheirComponents)
{
    CTidePredictor p;
    CTideConstituents list;
    list.LoadTables();
    CTideConstituent* m2 = list.FindByName("M2");
    CTideConstituent* s2 = list.FindByName("S2");
    CTideConstituent* msf = list.FindByName("MSF");
    for (int year : {1995, 2006, 2015, 2023}) {
        const CTidePredictor::SArguments a = p.GetArguments(year);
        // M2: f = cos^4(I/2)/0.9154 at mid-year, V0+u = 2T - 2s + 2h + 2xi - 2nu at the year start.
        EXPECT_NEAR(p.GetNodeFactor(m2, year), std::pow(std::cos(a.I / 2 * kTideTestRad), 4) / 0.9154, 1e-12);
        // The angle is reduced to one turn, and a negative remainder is raised by 360 before the
        // comparison.
        const double v = std::fmod(2 * a.A[0] - 2 * a.A[1] + 2 * a.A[2] + 2 * a.U[0] - 2 * a.U[1], 360.0);
        EXPECT_NEAR(p.GetEquilibriumArgument(m2, year), v < 0 ? v + 360.0 : v, 1e-9);
        // MSF = S2 - M2: the factor of M2 to the power |-1|, the arguments subtracted.
        EXPECT_NEAR(p.GetNodeFactor(msf, year), p.GetNodeFactor(m2, year), 1e-12);
        // Two arguments within one turn differ by more than -360, so adding 720 keeps the value
        // given to fmod positive.
        const double d = std::fmod(p.GetEquilibriumArgument(s2, year) - p.GetEquilibriumArgument(m2, year) + 720.0, 360.0);
        EXPECT_NEAR(p.GetEquilibriumArgument(msf, year), d, 1e-9);
        const double arg = p.GetEquilibriumArgument(msf, year);
        EXPECT_TRUE(arg >= 0.0 && arg < 360.0);
        // Codes without a formula give 1.
        EXPECT_EQ(p.GetNodeFactor(list.FindByName("KJ2"), year), 1.0);
        EXPECT_EQ(p.GetNodeFactor(list.FindByName("M1C"), year), 1.0);
    }
    CTideConstituent odd;
    // The kind is neither 1 nor 2, so the factor is 1 and the 7.0 already in the constituent is
    // not returned.
    odd.kind = 3;
    odd.nodeFactor = 7.0;
    EXPECT_EQ(p.GetNodeFactor(&odd, 2006), 1.0);
}

TEST(TidePredictor, LevelIsTheSumAndTheOffsetShiftsTheTimeButNotTheYear)
{
    CTidePredictor p;
    // A null list and an empty one both give a level of 0. The instant is the start of 2006 in
    // UTC.
    EXPECT_EQ(p.GetLevel(nullptr, 1136073600, 0.0), 0.0);
    CTideConstituents list;
    EXPECT_EQ(p.GetLevel(&list, 1136073600, 0.0), 0.0);
    list.LoadTables();
    EXPECT_EQ(p.GetLevel(&list, 1136073600, 0.0), 0.0); // all amplitudes 0

    CTideConstituent* m2 = list.FindByName("M2");
    CTideConstituent* k1 = list.FindByName("K1");
    m2->amplitude = 1.2;
    m2->phase = 100.0 * kTideTestRad;
    k1->amplitude = 0.4;
    k1->phase = 250.0 * kTideTestRad;
    const int year = 2006;
    const int64_t start = CTidePredictor::GetYearStart(year);
    const double fM2 = p.GetNodeFactor(m2, year), fK1 = p.GetNodeFactor(k1, year);
    // GetEquilibriumArgument returns degrees, while the cosine and the stored phase work in
    // radians.
    const double aM2 = p.GetEquilibriumArgument(m2, year) * kTideTestRad;
    const double aK1 = p.GetEquilibriumArgument(k1, year) * kTideTestRad;
    // The reference sum takes seconds since the year start and adds factor * amplitude * cos(speed
    // * dt + argument - phase) for the two constituents that have an amplitude.
    auto byHand = [&](double dt) {
        return fM2 * 1.2 * std::cos(m2->speed * dt + aM2 - m2->phase) +
               fK1 * 0.4 * std::cos(k1->speed * dt + aK1 - k1->phase);
    };
    for (int64_t dt : {int64_t(0), int64_t(3600), int64_t(86400 * 200 + 123)}) {
        EXPECT_NEAR(p.GetLevel(&list, start + dt, 0.0), byHand(static_cast<double>(dt)), 1e-12);
        // An offset of -5 hours is added to the time as -18000 seconds.
        EXPECT_NEAR(p.GetLevel(&list, start + dt, -5.0), byHand(static_cast<double>(dt - 18000)), 1e-12);
        // Offsets are truncated to whole seconds.
        EXPECT_NEAR(p.GetLevel(&list, start + dt, 1.0 / 3600.0 * 0.9), byHand(static_cast<double>(dt)), 1e-12);
    }
    // The kept argument is in radians after a level.
    EXPECT_NEAR(m2->equilibrium, aM2, 1e-12);
    // On 1 January 02:00 UTC with -5 h the sum lies in the previous year, but the year's node factors
    // and arguments stay those of the UTC year.
    EXPECT_NEAR(p.GetLevel(&list, start + 7200, -5.0), byHand(7200.0 - 18000.0), 1e-12);
}

#ifdef BV_HAVE_LIBTCD
// Constituents whose definition differs between our tables and the harmonics file's: the name, what
// differs, and why.
const std::map<std::string, std::string> kDefinedOtherwise = {
    {"KJ2", "f: our formula code 79 has no formula, so f = 1"},
    {"M1C", "f: our formula code 144 has no formula, so f = 1"},
    {"M1", "V0+u, by up to 177 degrees: the file defines the argument of M1 otherwise"},
    {"M7", "V0+u, by up to 20 degrees: it is built with our M1 component"},
    {"RP1", "V0+u, by 180 degrees: the constant of its argument has the other sign"},
    {"3KM5", "f by up to 0.08 and V0+u by 180 degrees: the file composes it otherwise"},
};

bool OpenHarmonics()
{
    // The static result opens the database once per process, so either test can run first or alone
    // and a second call does not open it again.
    static const bool opened = open_tide_db(const_cast<char*>(kHarmonicsFile));
    return opened;
}
#endif

TEST(TidePredictor, NodeFactorsAndArgumentsEqualTheHarmonicsFile)
{
#ifndef BV_HAVE_LIBTCD
    // Without the library at build time the test fails where peers are required and is skipped
    // elsewhere.
    if (bvtest::PeersRequired())
        GTEST_FAIL() << "libtcd-dev is missing (install it with scripts/install-deps.sh)";
    GTEST_SKIP() << "libtcd-dev is missing";
#else
    BV_REQUIRE_PEER_FILE(QString::fromLatin1(kHarmonicsFile));
    ASSERT_TRUE(OpenHarmonics());
    const DB_HEADER_PUBLIC h = get_tide_db_header();
    CTidePredictor p;
    CTideConstituents list;
    list.LoadTables();
    int compared = 0;
    std::set<std::string> differing;
    for (uint32_t k = 0; k < h.constituents; ++k) {
        CTideConstituent* c = list.FindByName(get_constituent(static_cast<int32_t>(k)));
        // Constituents of the file that our tables lack are passed over; the count below makes
        // sure that ours were found.
        if (!c)
            continue;
        ++compared;
        // Our speed is in radians per second; 648000 / pi, which is 3600 * 180 / pi, turns it into
        // the degrees per hour of the file.
        EXPECT_NEAR(c->speed * 648000.0 / 3.14159265358979323846, get_speed(static_cast<int32_t>(k)), 1e-7)
            << c->name;
        bool same = true;
        for (int year = 1990; year <= 2030; ++year) {
            // The file's yearly tables are indexed from its own first year.
            const int index = year - h.start_year;
            const double f = p.GetNodeFactor(c, year);
            const double v = p.GetEquilibriumArgument(c, year);
            const double df = std::fabs(f - get_node_factor(static_cast<int32_t>(k), index));
            // This is the distance around the circle: 359.99 against 0.00 gives 899.99, then
            // 179.99 after fmod, and so 0.01 degrees instead of 359.99.
            const double dv = std::fabs(std::fmod(v - get_equilibrium(static_cast<int32_t>(k), index) + 540.0, 360.0) - 180.0);
            // The file keeps f to 1e-4 and V0+u to 0.01 degrees: half a step each, and rounding.
            if (df > 1e-4 || dv > 0.0051)
                same = false;
        }
        if (!same)
            differing.insert(c->name);
    }
    EXPECT_EQ(compared, 159);
    std::set<std::string> expected;
    for (const auto& d : kDefinedOtherwise)
        expected.insert(d.first);
    // Equality works in both directions: a new difference fails, and so does a listed constituent
    // that begins to agree.
    EXPECT_EQ(differing, expected);
#endif
}

#ifdef BV_HAVE_LIBTCD
// The npm package at the version the comparison was made with (scripts/test.sh installs
// tests/npm-peers into the build tree); empty when it is not installed.
QString NeapsModule()
{
    // The full path of the module is used because the script runs from a temporary folder, from
    // where node would not find the package by its name.
    const QString module = QStringLiteral(BV_NPM_PEERS_DIR "/node_modules/@neaps/tide-predictor/dist/index.js");
    return QFileInfo::exists(module) ? module : QString();
}

// Reads the constituents from standard input and prints the levels at the asked instants.
const char* const kNeapsScript = R"(
import fs from "node:fs";
const mod = await import(process.argv[2]);
const input = JSON.parse(fs.readFileSync(0, "utf8"));
const known = input.constituents.filter((c) => mod.constituents[c.name] !== undefined);
const predictor = mod.createTidePredictor(known, { nodeCorrections: "schureman", offset: false });
const levels = [];
for (let t = input.start; t <= input.end; t += input.step)
  levels.push(predictor.getWaterLevelAtTime({ time: new Date(t * 1000) }).level);
process.stdout.write(JSON.stringify({ known: known.map((c) => c.name), levels }));
)";
#endif

TEST(TidePredictor, MonthOfThreeStationsEqualsTheNpmPredictor)
{
#ifndef BV_HAVE_LIBTCD
    if (bvtest::PeersRequired())
        GTEST_FAIL() << "libtcd-dev is missing (install it with scripts/install-deps.sh)";
    GTEST_SKIP() << "libtcd-dev is missing";
#else
    BV_REQUIRE_PEER_FILE(QString::fromLatin1(kHarmonicsFile));
    BV_REQUIRE_PEER("node");
    const QString module = NeapsModule();
    if (module.isEmpty()) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "peer package @neaps/tide-predictor is missing (scripts/test.sh installs tests/npm-peers)";
        GTEST_SKIP() << "peer package @neaps/tide-predictor is missing";
    }
    ASSERT_TRUE(OpenHarmonics());
    // The extension mjs makes node treat the script as an ES module, which its import lines and
    // top-level await need.
    const QString script = bvtest::NewTempFolder(QStringLiteral("neaps")) + QStringLiteral("/predict.mjs");
    {
        // The file object ends with this block, which flushes and closes the script before node
        // reads it.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kNeapsScript);
    }
    const DB_HEADER_PUBLIC h = get_tide_db_header();
    // Semi-diurnal (form factor 0.16), diurnal (9.2) and mixed (0.84); heights in feet.
    const char* const stations[] = {"Boston, Boston Harbor, Massachusetts", "Pensacola, Florida",
                                    "San Francisco, San Francisco Bay, California"};
    const int64_t start = 1560556800; // 2019-06-15 00:00 UTC
    // The 30 days stay within 2019, so one set of yearly factors and arguments serves our whole
    // sum.
    const int64_t end = start + 30 * 86400;
    const int64_t step = 1800;
    for (const char* name : stations) {
        const int32_t number = find_station(const_cast<char*>(name));
        ASSERT_GE(number, 0) << name;
        TIDE_RECORD record;
        ASSERT_GE(read_tide_record(number, &record), 0);
        // The tolerance is one centimetre, about 0.0328 when the station's heights are in feet.
        const double tolerance = std::strcmp(get_level_units(record.level_units), "feet") == 0 ? 0.01 / 0.3048 : 0.01;
        // A new list for each station keeps the amplitudes of the previous one out of the sum.
        CTideConstituents ours;
        ours.LoadTables();
        QJsonArray given;
        for (uint32_t k = 0; k < h.constituents; ++k) {
            const char* cname = get_constituent(static_cast<int32_t>(k));
            // A zero amplitude adds nothing to the level, and constituents defined otherwise would
            // bring their known differences into the comparison.
            if (record.amplitude[k] == 0.0f || !ours.FindByName(cname) || kDefinedOtherwise.count(cname))
                continue;
            given.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(cname)},
                                     {QStringLiteral("amplitude"), double(record.amplitude[k])},
                                     {QStringLiteral("phase"), double(record.epoch[k])},
                                     {QStringLiteral("speed"), get_speed(static_cast<int32_t>(k))}});
        }
        // The script runs its loop up to and including the end. The times are whole seconds that a
        // double holds exactly.
        const QJsonObject input{{QStringLiteral("constituents"), given},
                                {QStringLiteral("start"), double(start)},
                                {QStringLiteral("end"), double(end)},
                                {QStringLiteral("step"), double(step)}};
        int code = 0;
        const QByteArray out = bvtest::RunProgram(QStringLiteral("node"), {script, module},
                                                  QJsonDocument(input).toJson(QJsonDocument::Compact), &code);
        ASSERT_EQ(code, 0) << name;
        const QJsonObject result = QJsonDocument::fromJson(out).object();
        // Only the constituents both know enter our sum.
        std::set<QString> known;
        for (const QJsonValue& v : result.value(QStringLiteral("known")).toArray())
            known.insert(v.toString());
        // A lower bound keeps the comparison from passing on a nearly empty sum.
        EXPECT_GE(known.size(), 15u) << name;
        for (const QJsonValue& v : given) {
            const QJsonObject c = v.toObject();
            const QString cname = c.value(QStringLiteral("name")).toString();
            if (!known.count(cname))
                continue;
            CTideConstituent* ourC = ours.FindByName(cname.toLatin1().constData());
            // Constituents the script did not report keep amplitude 0 in our list, so both sums
            // hold the same ones. The phase arrives in degrees and is stored in radians.
            ourC->amplitude = c.value(QStringLiteral("amplitude")).toDouble();
            ourC->phase = c.value(QStringLiteral("phase")).toDouble() * kTideTestRad;
        }
        const QJsonArray levels = result.value(QStringLiteral("levels")).toArray();
        // Half-hour steps over 30 days give 1440 intervals and, with both ends, 1441 levels.
        ASSERT_EQ(levels.size(), (end - start) / step + 1) << name;
        CTidePredictor p;
        double worst = 0.0;
        for (int i = 0; i < levels.size(); ++i) {
            const double ourLevel = p.GetLevel(&ours, start + i * step, 0.0);
            // Only the largest difference is kept, so a station gives one failure instead of one
            // for each instant.
            worst = std::max(worst, std::fabs(ourLevel - levels[i].toDouble()));
        }
        // The three texts below only report which constituents of the station were left out and
        // why; no check depends on them.
        std::string unknownThere;
        for (const QJsonValue& v : given)
            if (!known.count(v.toObject().value(QStringLiteral("name")).toString()))
                unknownThere += " " + v.toObject().value(QStringLiteral("name")).toString().toStdString();
        std::string definedOtherwise;
        for (uint32_t k = 0; k < h.constituents; ++k)
            if (record.amplitude[k] != 0.0f && kDefinedOtherwise.count(get_constituent(static_cast<int32_t>(k))))
                definedOtherwise += std::string(" ") + get_constituent(static_cast<int32_t>(k));
        std::string unknownHere;
        for (uint32_t k = 0; k < h.constituents; ++k)
            if (record.amplitude[k] != 0.0f && !ours.FindByName(get_constituent(static_cast<int32_t>(k))))
                unknownHere += std::string(" ") + get_constituent(static_cast<int32_t>(k));
        std::printf("%s: left out, unknown to the npm predictor:%s; unknown here:%s; defined otherwise:%s\n",
                    name, unknownThere.c_str(), unknownHere.c_str(), definedOtherwise.c_str());
        // The limit is in the station's own unit, as are both levels, since the amplitudes were
        // passed on without conversion.
        EXPECT_LT(worst, tolerance) << name << ": " << known.size() << " constituents";
        std::printf("%s: %zu constituents, largest difference %.4f (%s)\n", name, known.size(), worst,
                    get_level_units(record.level_units));
    }
#endif
}

} // namespace

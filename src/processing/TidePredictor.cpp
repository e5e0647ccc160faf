/*
 * Predicts the water level as a sum of cosines, one for each tidal constituent. LoadTables fills a
 * list from the constant tables, a station's amplitudes and phases are put into it, and GetLevel
 * walks it: it finds the year, gets that year's astronomical angles, and from them a node factor
 * and a starting angle for each constituent. Compound constituents draw both from the thirteen
 * components. Prediction writes into the constituents, the list's cursor and a cache inside the
 * predictor, even through const methods, so threads must not share a list or a predictor without a
 * lock.
 */
#include "processing/TidePredictor.h"

#include <cmath>
#include <cstring>

#include "geodesy/Projections.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
// One degree per hour is pi / 180 / 3600 radians per second. A speed of 30 becomes about
// 0.000145444, a full turn in 43200 seconds.
constexpr double kDegPerHourToRadPerSecond = kPi / 648000.0;

// A constituent described directly: v weighs the six angles of SArguments::A, u those of
// SArguments::U, and formula picks the case in GetNodeFactorFormula. Code 1 has no case there and
// so gives the factor 1.
struct SBasicRow {
    const char* name;
    int32_t formula;
    double speed;
    double v[6];
    double u[6];
};

// A constituent made of others: m[k] is the signed multiplier of kComponents[k]. The speed is
// stored, not derived, so it has to agree with the multipliers: 2SM2 has -1 for M2 and 2 for S2,
// and 2 * 30 - 28.9841042 = 31.0158958.
struct SCompoundRow {
    const char* name;
    double speed;
    int32_t m[13];
};

// A component is known only by its position in kComponents. Reordering that table would silently
// give every column of multipliers another meaning. It needs no speed, because the compound row
// carries the combined one.
struct SComponentRow {
    double v[6];
    double u[6];
    int32_t formula;
};

// The components of the compound constituents, in the order of their multipliers.
const SComponentRow kComponents[13] = {
    {{1, -2, 1, 0, 0, 90}, {2, -1, 0, 0, 0, 0}, 75},     // O1
    {{1, 0, 1, 0, 0, -90}, {0, 0, -1, 0, 0, 0}, 227},    // K1
    {{1, 0, -1, 0, 0, 90}, {0, 0, 0, 0, 0, 0}, 1},       // P1
    {{2, -2, 2, 0, 0, 0}, {2, -2, 0, 0, 0, 0}, 78},      // M2
    {{2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1},         // S2
    {{2, -3, 2, 1, 0, 0}, {2, -2, 0, 0, 0, 0}, 78},      // N2
    {{2, -1, 2, -1, 0, 180}, {2, -2, 0, 0, 0, -1}, 215}, // L2
    {{2, 0, 2, 0, 0, 0}, {0, 0, 0, -1, 0, 0}, 235},      // K2
    {{1, -3, 1, 1, 0, 90}, {2, -1, 0, 0, 0, 0}, 75},     // Q1
    {{2, -3, 4, -1, 0, 0}, {2, -2, 0, 0, 0, 0}, 78},     // NU2
    {{1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1},         // S1
    {{1, -1, 1, 1, 0, -90}, {0, -1, 0, 0, 0, 0}, 206},   // M1
    {{2, -1, 0, 1, 0, 180}, {2, -2, 0, 0, 0, 0}, 78},    // LDA2
};

// name, formula code, speed (degrees per hour), V (T s h p p1 constant), u (xi nu nu' 2nu'' Q R)
const SBasicRow kBasicRows[] = {
    {"J1", 76, 15.5854433, {1, 1, 1, -1, 0, -90}, {0, -1, 0, 0, 0, 0}},
    {"M1", 206, 14.4966939, {1, -1, 1, 0, 0, -90}, {1, -1, 0, 0, 0, 0}},
    {"M3", 149, 43.4761563, {3, -3, 3, 0, 0, 0}, {3, -3, 0, 0, 0, 0}},
    {"2N2", 78, 27.8953548, {2, -4, 2, 2, 0, 0}, {2, -2, 0, 0, 0, 0}},
    {"OO1", 77, 16.1391017, {1, 2, 1, 0, 0, -90}, {-2, -1, 0, 0, 0, 0}},
    {"2Q1", 75, 12.8542862, {1, -4, 1, 2, 0, 90}, {2, -1, 0, 0, 0, 0}},
    {"R2", 1, 30.0410667, {2, 0, 1, 0, -1, 180}, {0, 0, 0, 0, 0, 0}},
    {"S1", 1, 15.0000000, {1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    {"T2", 1, 29.9589333, {2, 0, -1, 0, 1, 0}, {0, 0, 0, 0, 0, 0}},
    {"LDA2", 78, 29.4556253, {2, -1, 0, 1, 0, 180}, {2, -2, 0, 0, 0, 0}},
    {"MU2", 78, 27.9682084, {2, -4, 4, 0, 0, 0}, {2, -2, 0, 0, 0, 0}},
    {"NU2", 78, 28.5125831, {2, -3, 4, -1, 0, 0}, {2, -2, 0, 0, 0, 0}},
    {"RHO1", 75, 13.4715145, {1, -3, 3, -1, 0, 90}, {2, -1, 0, 0, 0, 0}},
    {"MF", 74, 1.0980331, {0, 2, 0, 0, 0, 0}, {-2, 0, 0, 0, 0, 0}},
    {"MM", 73, 0.5443747, {0, 1, 0, -1, 0, 0}, {0, 0, 0, 0, 0, 0}},
    {"SA", 1, 0.0410686, {0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    {"SSA", 1, 0.0821373, {0, 0, 2, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    {"A7", 74, 1.6424078, {0, 3, 0, -1, 0, 0}, {-2, 0, 0, 0, 0, 0}},
    {"CHI1", 76, 14.5695476, {1, -1, 3, -1, 0, -90}, {0, -1, 0, 0, 0, 0}},
    {"KJ2", 79, 30.6265120, {2, 1, 2, -1, 0, 0}, {0, -2, 0, 0, 0, 0}},
    {"KQ1", 77, 16.6834764, {1, 3, 1, -1, 0, -90}, {-2, -1, 0, 0, 0, 0}},
    {"MP1", 76, 14.0251729, {1, -2, 3, 0, 0, -90}, {0, -1, 0, 0, 0, 0}},
    {"MSM", 73, 0.4715211, {0, 1, -2, 1, 0, 0}, {0, 0, 0, 0, 0, 0}},
    {"PHI1", 1, 15.1232059, {1, 0, 3, 0, 0, -90}, {0, 0, 0, 0, 0, 0}},
    {"PI1", 1, 14.9178647, {1, 0, -2, 0, 1, 90}, {0, 0, 0, 0, 0, 0}},
    {"TK1", 227, 14.9178647, {1, 0, -2, 0, 1, 90}, {0, 0, 1, 0, 0, 0}},
    {"PSI1", 1, 15.0821353, {1, 0, 2, 0, -1, -90}, {0, 0, 0, 0, 0, 0}},
    {"RP1", 1, 15.0821353, {1, 0, 2, 0, -1, -90}, {0, 0, 0, 0, 0, 0}},
    {"S3", 1, 45.0000000, {3, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    {"SIG1", 75, 12.9271398, {1, -4, 3, 0, 0, 90}, {2, -1, 0, 0, 0, 0}},
    {"SO1", 76, 16.0569644, {1, 2, -1, 0, 0, -90}, {0, -1, 0, 0, 0, 0}},
    {"THE1", 76, 15.5125897, {1, 1, -1, 1, 0, -90}, {0, -1, 0, 0, 0, 0}},
    {"M1C", 144, 14.4920521, {1, -1, 1, 0, 0, 0}, {1, -1, 0, 0, 0, 0}},
};
// name, speed (degrees per hour), multipliers of the components
const SCompoundRow kCompoundRows[] = {
    {"K1", 15.0410686, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"K2", 30.0821373, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"L2", 29.5284789, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"M2", 28.9841042, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"M4", 57.9682084, {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"M6", 86.9523126, {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"M8", 115.9364169, {0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"N2", 28.4397295, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"O1", 13.9430356, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"P1", 14.9589314, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Q1", 13.3986609, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
    {"S2", 30.0000000, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"S4", 60.0000000, {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"S6", 90.0000000, {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"MK3", 44.0251729, {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"2MK3", 42.9271398, {0, -1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"MN4", 57.4238337, {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"MS4", 58.9841042, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"2SM2", 31.0158958, {0, 0, 0, -1, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"MSF", 1.0158958, {0, 0, 0, -1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"2MK5", 73.0092771, {0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"2MK6", 88.0503457, {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"2MN2", 29.5284789, {0, 0, 0, 2, 0, -1, 0, 0, 0, 0, 0, 0, 0}},
    {"2MN6", 86.4079379, {0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"2MS6", 87.9682084, {0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"2NM6", 85.8635632, {0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"2SK5", 75.0410686, {0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"2SM6", 88.9841042, {0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"3MK7", 101.9933813, {0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"3MN8", 115.3920422, {0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"3MS2", 26.9523126, {0, 0, 0, 3, -2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"3MS4", 56.9523126, {0, 0, 0, 3, -1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"3MS8", 116.9523126, {0, 0, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"M10", 144.9205211, {0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"M12", 173.9046253, {0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"MK4", 59.0662415, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"MKS2", 29.0662415, {0, 0, 0, 1, -1, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"MNS2", 27.4238337, {0, 0, 0, 1, -1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"MO3", 42.9271398, {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"MPS2", 28.9430356, {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, -1, 0, 0}},
    {"MSK6", 89.0662415, {0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"MSN2", 30.5443747, {0, 0, 0, 1, 1, -1, 0, 0, 0, 0, 0, 0, 0}},
    {"MSN6", 87.4238337, {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"NLK2", 27.8860711, {0, 0, 0, 0, 0, 1, 1, -1, 0, 0, 0, 0, 0}},
    {"NO1", 14.4966939, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"OP2", 28.9019669, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"KP1", 15.1232059, {0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"SK3", 45.0410686, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"SK4", 60.0821373, {0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"SN4", 58.4397295, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"SNK6", 88.5218668, {0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0}},
    {"SO3", 43.9430356, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"2PO1", 15.9748271, {-1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"2NS2", 26.8794590, {0, 0, 0, 0, -1, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"MLN2S2", 26.9523126, {0, 0, 0, 1, -2, 1, 1, 0, 0, 0, 0, 0, 0}},
    {"2ML2S2", 27.4966873, {0, 0, 0, 2, -2, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"SKM2", 31.0980331, {0, 0, 0, -1, 1, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"2MS2K2", 27.8039339, {0, 0, 0, 2, 1, 0, 0, -2, 0, 0, 0, 0, 0}},
    {"MKL2S2", 28.5947204, {0, 0, 0, 1, -2, 0, 1, 1, 0, 0, 0, 0, 0}},
    {"M2(KS)2", 29.1483788, {0, 0, 0, 1, -2, 0, 0, 2, 0, 0, 0, 0, 0}},
    {"2SN(MK)2", 29.3734880, {0, 0, 0, -1, 2, 1, 0, -1, 0, 0, 0, 0, 0}},
    {"2KM(SN)2", 30.7086493, {0, 0, 0, 1, -1, -1, 0, 2, 0, 0, 0, 0, 0}},
    {"NO3", 42.3827651, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"2MLS4", 57.4966873, {0, 0, 0, 2, -1, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"ML4", 58.5125831, {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"N4", 56.8794590, {0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"SL4", 59.5284789, {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"MNO5", 71.3668693, {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"2MO5", 71.9112440, {1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"MSK5", 74.0251729, {0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"3KM5", 74.1073101, {0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"2MP5", 72.9271398, {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"3MP5", 71.9933813, {0, 0, -1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"MNK5", 72.4649024, {0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"2NMLS6", 85.3920422, {0, 0, 0, 1, -1, 2, 1, 0, 0, 0, 0, 0, 0}},
    {"MSL6", 88.5125831, {0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"2ML6", 87.4966873, {0, 0, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"2MNLS6", 85.9364169, {0, 0, 0, 2, -1, 1, 1, 0, 0, 0, 0, 0, 0}},
    {"3MLS6", 86.4807916, {0, 0, 0, 3, -1, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"2MNO7", 100.3509735, {1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"2NMK7", 100.9046319, {0, 1, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"2MSO7", 101.9112440, {1, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"MSKO7", 103.0092771, {1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"2MSN8", 116.4079379, {0, 0, 0, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"2(MS)8", 117.9682084, {0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"2(MN)8", 114.8476675, {0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"2MSL8", 117.4966873, {0, 0, 0, 2, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"4MLS8", 115.4648958, {0, 0, 0, 4, -1, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"3ML8", 116.4807916, {0, 0, 0, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"3MK8", 117.0344499, {0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"2MSK8", 118.0503457, {0, 0, 0, 2, 1, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"2M2NK9", 129.8887361, {0, 1, 0, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"3MNK9", 130.4331108, {0, 1, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"4MK9", 130.9774855, {0, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"3MSK9", 131.9933813, {0, 1, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"4MN10", 144.3761464, {0, 0, 0, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"3MNS10", 145.3920422, {0, 0, 0, 3, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"4MS10", 145.9364169, {0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"3MSL10", 146.4807916, {0, 0, 0, 3, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"3M2S10", 146.9523126, {0, 0, 0, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"4MSK11", 160.9774855, {0, 1, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"4MNS12", 174.3761464, {0, 0, 0, 4, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"5MS12", 174.9205211, {0, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"4MSL12", 175.4648958, {0, 0, 0, 4, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"4M2S12", 175.9364169, {0, 0, 0, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"3MKS2", 26.8701754, {0, 0, 0, 3, -1, 0, 0, -1, 0, 0, 0, 0, 0}},
    {"OQ2-HORN", 27.3416965, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
    {"MSK2", 28.9019669, {0, 0, 0, 1, 1, 0, 0, -1, 0, 0, 0, 0, 0}},
    {"MSP2", 29.0251729, {0, 0, -1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
    {"2MP3", 43.0092771, {0, 0, -1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"4MS4", 55.9364169, {0, 0, 0, 4, -2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"2MNS4", 56.4079379, {0, 0, 0, 2, -1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"2MSK4", 57.8860711, {0, 0, 0, 2, 1, 0, 0, -1, 0, 0, 0, 0, 0}},
    {"3MN4", 58.5125831, {0, 0, 0, 3, 0, -1, 0, 0, 0, 0, 0, 0, 0}},
    {"2MSN4", 59.5284789, {0, 0, 0, 2, 1, -1, 0, 0, 0, 0, 0, 0, 0}},
    {"3MK5", 71.9112440, {0, -1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"3MO5", 73.0092771, {-1, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"3MNS6", 85.3920422, {0, 0, 0, 3, -1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"4MS6", 85.9364169, {0, 0, 0, 4, -1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"2MNU6", 86.4807916, {0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
    {"3MSK6", 86.8701754, {0, 0, 0, 3, 1, 0, 0, -1, 0, 0, 0, 0, 0}},
    {"MKNU6", 87.5788246, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0}},
    {"3MSN6", 88.5125831, {0, 0, 0, 3, 1, -1, 0, 0, 0, 0, 0, 0, 0}},
    {"M7", 101.4490066, {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
    {"2MNK8", 116.4900752, {0, 0, 0, 2, 0, 1, 0, 1, 0, 0, 0, 0, 0}},
    {"2(MS)N10", 146.4079379, {0, 0, 0, 2, 2, 1, 0, 0, 0, 0, 0, 0, 0}},
};

// Converts seconds since 1970 to centuries of 36525 days counted from noon on 31 December 1899,
// the time scale of the polynomials below. For t = 0 the result is 0.7, since 2209032000 seconds
// are 25567.5 days.
double AstronomicalTime(int64_t t)
{
    return (static_cast<double>(t) + 2209032000.0) / 3155760000.0;
}

// Takes centuries from AstronomicalTime and returns degrees, not reduced to one turn. GetArguments
// needs it at two instants, the start of the year for A[3] and the middle of the year for P.
double LunarPerigee(double T)
{
    return 334.32801944444446 + 4069.0322055555557 * T - 0.010344444444444444 * T * T -
           0.0000125 * T * T * T;
}

double Sum6(const double* w, const double* x)
{
    double s = 0.0;
    for (int j = 0; j < 6; ++j)
        s += w[j] * x[j];
    return s;
}

} // namespace

// Appends new constituents without clearing the list, so call it on an empty one; a second call
// would put each name in twice. Amplitude and phase are not set here and have to be filled in
// afterwards. The return value is 0 in every case.
int CTideConstituents::LoadTables()
{
    for (const SBasicRow& row : kBasicRows) {
        auto* c = new CTideConstituent;
        // At most sizeof(name) - 1 characters are copied and the last byte is not written, so a
        // name that fills the array relies on that byte already being zero.
        std::strncpy(c->name, row.name, sizeof(c->name) - 1);
        c->kind = 1;
        c->formula = row.formula;
        c->speed = row.speed * kDegPerHourToRadPerSecond;
        for (int j = 0; j < 6; ++j) {
            c->v[j] = row.v[j];
            c->u[j] = row.u[j];
        }
        m_items.push_back(c);
    }
    for (const SCompoundRow& row : kCompoundRows) {
        auto* c = new CTideConstituent;
        std::strncpy(c->name, row.name, sizeof(c->name) - 1);
        // Kind decides which fields count: kind 1 uses formula, v and u, kind 2 only the
        // multipliers.
        c->kind = 2;
        c->speed = row.speed * kDegPerHourToRadPerSecond;
        for (int k = 0; k < 13; ++k)
            c->multipliers[k] = row.m[k];
        m_items.push_back(c);
    }
    return 0;
}

// The match is exact and case-sensitive, so a stored name that still carries a byte-order mark
// finds nothing until TidalConstituentName has removed it. Null stands for a null name as well as
// an unknown one. The constituent found still belongs to the list.
CTideConstituent* CTideConstituents::FindByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (CTideConstituent* c : m_items)
        if (std::strcmp(c->name, name) == 0)
            return c;
    return nullptr;
}

// The list owns its constituents: pointers obtained from FindByName, GetFirst or GetNext dangle
// after this call.
void CTideConstituents::RemoveAll()
{
    for (CTideConstituent* c : m_items)
        delete c;
    m_items.clear();
    m_cursor = 0;
}

// Restarts the one cursor the list has. Starting a second walk inside a loop over the same list,
// or calling GetLevel there, moves the outer loop's position too.
CTideConstituent* CTideConstituents::GetFirst()
{
    m_cursor = 0;
    return GetNext();
}

// Null marks the end, and the cursor stays there, so further calls keep returning null until
// GetFirst.
CTideConstituent* CTideConstituents::GetNext()
{
    return m_cursor < m_items.size() ? m_items[m_cursor++] : nullptr;
}

// Both angles are kept in radians, unlike the angles in SArguments, which are in degrees.
CTidePredictor::CTidePredictor()
    : obliquity(23.4522944444 * kRad), inclination(5.1453762778 * kRad)
{
}

// Returns the seconds from 1970 to 1 January, 00:00, of the year. For 1970, y is 1969 and 718685 +
// 492 - 19 + 4 - 719162 = 0. Years outside 0 to 4001 give -1, which cannot be mistaken for a real
// start because those are multiples of 86400. GetArguments also asks for the following year, so
// 4000 is the last year for which it gets two real starts.
int64_t CTidePredictor::GetYearStart(int year)
{
    if (year < 0 || year > 4001)
        return -1;
    const int64_t y = year - 1; // truncating divisions, as for year 0 (y = -1) too
    return 86400LL * (365 * y + y / 4 - y / 100 + y / 400 - 719162);
}

int CTidePredictor::GetYear(int64_t t)
{
    // Civil date from a day count (proleptic Gregorian), only the year is kept.
    int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    // Moves day 0 to 1 March of year 0, so that a leap day falls at the end of a counted year. For
    // t = 0, days is 719468, era 4, doe 135080, yoe 369 and doy 306; mp is then 10, which is
    // January, and the year 1600 + 369 + 1 = 1970. Times before 1970 work because the division
    // above rounds down: t = -1 is day -1, in 1969.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // The counted year begins in March, so January and February already belong to the next
    // calendar year.
    return static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Takes and returns degrees. I, the tilt of the Moon's orbit to the equator, follows from the
// spherical triangle of the two angles and N; with the constructor's values it stays between about
// 18.3 and 28.6 degrees, so the divisions by sin(I) are well away from zero. Whole turns in N
// remain in the result.
double CTidePredictor::GetNodeAngle(double N) const
{
    const double n = N * kRad;
    const double I = std::acos(std::cos(obliquity) * std::cos(inclination) -
                               std::sin(obliquity) * std::sin(inclination) * std::cos(n));
    const double nu = std::asin(std::sin(inclination) * std::sin(n) / std::sin(I));
    return N - std::atan2(std::sin(n) * std::sin(obliquity) / std::sin(I),
                          std::cos(nu) * std::cos(n) + std::sin(nu) * std::sin(n) * std::cos(obliquity)) /
                   kRad;
}

// Works at two instants. The angles in A are taken at the start of the year, because GetLevel adds
// speed times the seconds since then. N and what follows from it are taken at mid-year: N moves
// only about 19 degrees a year, so one value serves the whole year. The price is that a predicted
// curve can step slightly at New Year.
CTidePredictor::SArguments CTidePredictor::GetArguments(int year) const
{
    SArguments a{};
    const int64_t t0 = GetYearStart(year);
    const int64_t tm = (GetYearStart(year) + GetYearStart(year + 1)) / 2;
    const double T0 = AstronomicalTime(t0);
    const double Tm = AstronomicalTime(tm);
    // 15 degrees an hour times the 876600 hours of a century. At midnight this is 180 degrees plus
    // whole turns, as the time scale starts at noon.
    a.A[0] = 13149000.0 * T0;
    a.A[1] = 270.4374222222222 + 481267.892 * T0 + 0.002525 * T0 * T0 + 0.0000018888889 * T0 * T0 * T0;
    a.A[2] = 279.6966777777778 + 36000.768925 * T0 + 0.0003025 * T0 * T0;
    a.A[3] = LunarPerigee(T0);
    a.A[4] = 281.2208333333333 + 1.719175 * T0 + 0.00045277777777777775 * T0 * T0 +
             0.0000033333333 * T0 * T0 * T0;
    a.A[5] = 1.0;

    a.N = 259.18253333333337 - 1934.1423972222221 * Tm + 0.0021055555555555554 * Tm * Tm +
          0.0000022222222 * Tm * Tm * Tm;
    const double pm = LunarPerigee(Tm);
    const double n = a.N * kRad;
    const double I = std::acos(std::cos(obliquity) * std::cos(inclination) -
                               std::sin(obliquity) * std::sin(inclination) * std::cos(n));
    const double nu = std::asin(std::sin(inclination) * std::sin(n) / std::sin(I));
    // May hold whole turns of N. They do no harm, since xi is used in sines and cosines or with
    // whole-number coefficients whose sum is later reduced modulo 360.
    const double xi = GetNodeAngle(a.N);
    const double nu1 = std::atan2(std::sin(2 * I) * std::sin(nu), std::sin(2 * I) * std::cos(nu) + 0.3347);
    const double sinI2 = std::sin(I) * std::sin(I);
    // This angle is already the doubled one, which is why K2 takes it with the coefficient -1 and
    // not -2.
    const double nu2 = std::atan2(sinI2 * std::sin(2 * nu), sinI2 * std::cos(2 * nu) + 0.0727);
    const double P = (pm - xi) * kRad;
    const double Q = std::atan2(0.483 * std::sin(P), std::cos(P));
    const double cotHalf = 1.0 / std::tan(I / 2);
    // With the default angles the second argument stays positive: at I = 28.6 degrees cotHalf *
    // cotHalf / 6 is still about 2.6, more than cos(2P) can take away. R therefore stays within 90
    // degrees of zero.
    const double R = std::atan2(std::sin(2 * P), cotHalf * cotHalf / 6.0 - std::cos(2 * P));
    a.I = I / kRad;
    a.nu = nu / kRad;
    a.P = P / kRad;
    a.U[0] = xi;
    a.U[1] = nu / kRad;
    a.U[2] = nu1 / kRad;
    a.U[3] = nu2 / kRad;
    a.U[4] = Q / kRad;
    a.U[5] = R / kRad;
    return a;
}

// Remembers the last year only. GetLevel reaches this twice for each constituent with an
// amplitude, so without the cache the same trigonometry would be repeated each time. The two
// angles are part of the key because changing them makes the stored result stale. The reference
// points into the predictor and its contents change when another year is asked for.
const CTidePredictor::SArguments& CTidePredictor::ArgumentsOf(int year) const
{
    if (year != m_cachedYear || obliquity != m_cachedObliquity || inclination != m_cachedInclination) {
        m_cached = GetArguments(year);
        m_cachedYear = year;
        m_cachedObliquity = obliquity;
        m_cachedInclination = inclination;
    }
    return m_cached;
}

// Takes I, P and nu in degrees, as SArguments holds them. The factor scales an amplitude for the
// year's tilt of the orbit: with code 78, used by M2, it is about 0.963 at I = 28.6 degrees and
// 1.038 at 18.3.
double CTidePredictor::GetNodeFactorFormula(int code, double I, double P, double nu) const
{
    const double i = I * kRad, p = P * kRad, n = nu * kRad;
    const double sinI = std::sin(i);
    const double cosHalf = std::cos(i / 2), sinHalf = std::sin(i / 2), tanHalf = std::tan(i / 2);
    switch (code) {
    case 73:
        return (2.0 / 3.0 - sinI * sinI) / 0.5021;
    case 74:
        return sinI * sinI / 0.1578;
    case 75:
        return sinI * cosHalf * cosHalf / 0.38;
    case 76:
        return std::sin(2 * i) / 0.7214;
    case 77:
        return sinI * sinHalf * sinHalf / 0.0164;
    case 78:
        return std::pow(cosHalf, 4) / 0.9154;
    case 149:
        return std::pow(cosHalf, 6) / 0.8758;
    case 206:
        return sinI * cosHalf * cosHalf / 0.38 * std::sqrt(2.31 + 1.435 * std::cos(2 * p));
    case 215:
        // The value under the root is never below the square of 1 - 6 * tanHalf * tanHalf, which
        // it reaches when cos(2p) is 1, so the root stays real.
        return std::pow(cosHalf, 4) / 0.9154 *
               std::sqrt(1 - 12 * tanHalf * tanHalf * std::cos(2 * p) + 36 * std::pow(tanHalf, 4));
    case 227: {
        const double s2 = std::sin(2 * i);
        return std::sqrt(0.8965 * s2 * s2 + 0.6001 * s2 * std::cos(n) + 0.1006);
    }
    case 235:
        return std::sqrt(19.0444 * std::pow(sinI, 4) + 2.7702 * sinI * sinI * std::cos(2 * n) + 0.0981);
    // Reached by code 1 and by every code without a case: the amplitude is left as it is.
    default:
        return 1.0;
    }
}

// Returns the factor and also stores it in the constituent. A null constituent or a kind other
// than 1 and 2 gives 1.
double CTidePredictor::GetNodeFactor(CTideConstituent* c, int year) const
{
    if (!c)
        return 1.0;
    c->nodeFactor = 1.0;
    if (c->kind != 1 && c->kind != 2)
        return c->nodeFactor;
    const SArguments& a = ArgumentsOf(year);
    if (c->kind == 1) {
        c->nodeFactor = GetNodeFactorFormula(c->formula, a.I, a.P, a.nu);
    } else {
        double f = 1.0;
        for (int k = 0; k < 13; ++k) {
            const int m = c->multipliers[k];
            // The absolute multiplier is used because a subtracted component modulates the
            // amplitude just as an added one does. 2MN2 has 2 for M2 and -1 for N2, both with code
            // 78, so its factor is that of M2 cubed: 0.963 becomes about 0.894.
            if (m != 0)
                f *= std::pow(GetNodeFactorFormula(kComponents[k].formula, a.I, a.P, a.nu), std::abs(m));
        }
        c->nodeFactor = f;
    }
    return c->nodeFactor;
}

// Gives the constituent's angle at the start of the year, in degrees. Here multipliers keep their
// sign, unlike in GetNodeFactor: 2MN2 takes twice the angle of M2 minus that of N2. A null
// constituent gives 0.
double CTidePredictor::GetEquilibriumArgument(CTideConstituent* c, int year) const
{
    if (!c)
        return 0.0;
    const SArguments& a = ArgumentsOf(year);
    double sum = 0.0;
    if (c->kind == 1) {
        sum = Sum6(c->v, a.A) + Sum6(c->u, a.U);
    } else if (c->kind == 2) {
        for (int k = 0; k < 13; ++k) {
            const int m = c->multipliers[k];
            if (m != 0)
                sum += m * (Sum6(kComponents[k].v, a.A) + Sum6(kComponents[k].u, a.U));
        }
    }
    sum = std::fmod(sum, 360.0);
    // fmod keeps the sign of its first argument, so -390 leaves -30, which becomes 330.
    if (sum < 0)
        sum += 360.0;
    c->equilibrium = sum;
    return sum;
}

// Returns the level in the unit of the amplitudes. A null or empty list gives 0, the same as a
// true level of zero. The year comes from t alone; hours shifts only the time within the cosine,
// cut to whole seconds, so an offset past New Year still uses the angles of t's year.
double CTidePredictor::GetLevel(CTideConstituents* list, int64_t t, double hours) const
{
    if (!list || list->GetCount() == 0)
        return 0.0;
    const int year = GetYear(t);
    const int64_t dt = t + static_cast<int64_t>(hours * 3600.0) - GetYearStart(year);
    double level = 0.0;
    for (CTideConstituent* c = list->GetFirst(); c; c = list->GetNext()) {
        // LoadTables brings in the full catalogue, so constituents a station does not use are
        // passed over here; their nodeFactor and equilibrium keep their former values.
        if (c->amplitude == 0.0)
            continue;
        const double f = GetNodeFactor(c, year);
        const double arg = GetEquilibriumArgument(c, year) * kRad;
        // Replaces the degrees that GetEquilibriumArgument has just stored, so after this call the
        // field holds radians.
        c->equilibrium = arg;
        // Every term of the angle is in radians, so phase must be too. ReadTidalConstituents
        // delivers degrees, which have to be converted before they reach the list.
        level += f * c->amplitude * std::cos(c->speed * static_cast<double>(dt) + arg - c->phase);
    }
    return level;
}

// Converts once, after summing, so unitCode has to name the unit that all amplitudes in the list
// share.
double CTidePredictor::GetLevelMetres(CTideConstituents* list, int64_t t, double hours, int32_t unitCode) const
{
    return UnitsToMetres(unitCode, GetLevel(list, t, hours));
}

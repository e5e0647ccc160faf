// The dredging and machine-guidance line decoders: per device a table of example lines and the
// records they must give (kind, bits, values read off by hand), the lines that must give
// nothing, and the empty or unreadable fields that must leave their value unposted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/linesensor/DredgeDecoders.h"

namespace {

using bvlinesensor::Reading;
using bvlinesensor::Record;

// A wanted record: a dredging record by bit → value, or a motion / position record.
struct Expect {
    // Chooses which fields the test compares, and with them the meaning of a, b and c.
    Record::Kind kind;
    // Exact mask of the values a record claims to carry. For motion 2 is pitch and 4 is roll, so 6
    // means both; for dredging it is the OR of the bits in values.
    unsigned flags;
    // A channel left out of this list is still checked: it must be 0.
    std::vector<std::pair<std::uint16_t, double>> values;   // dredging: bit and value
    double a = 0, b = 0, c = 0;                             // motion pitch, roll; position n, e, h
};
// The mask is written out by hand beside the values, so the two check each other: 0x411 is V1
// (0x1), V2 (0x10) and the draft (0x400).
Expect Dr(unsigned flags, std::vector<std::pair<std::uint16_t, double>> values)
{
    return {Record::Dredging, flags, std::move(values)};
}
// Pass 0 for an angle whose bit is not in flags, since the test compares both angles whatever the
// mask says.
Expect Mo(unsigned flags, double pitch, double roll) { return {Record::Motion, flags, {}, pitch, roll}; }
Expect Po(double n, double e, double h) { return {Record::Position, 6, {}, n, e, h}; }

// One row of the table. The row owns its decoder but only points at its texts, so a line built at
// run time must outlive the table.
struct DredgeCase {
    const char* what;
    std::function<Reading(std::string_view)> decode;
    const char* line;
    // Independent of records: a line may be traced and give no record, or give records without
    // being traced.
    bool trace;
    // In the order the decoder appends them; a cable arm line, for example, gives its motion
    // before its dredging record.
    std::vector<Expect> records;
};

using namespace bvlinesensor;

// Field numbers count from 1 and 0 leaves a value unassigned. They count in what remains after the
// header is cut: "$DRG" leaves ",12.5,-3.25,7", so 12.5 is field 2, while "$DRG," makes it field
// 1. The separator is a code: the rows use 1 for a comma, 4 for a pipe and 5 for a semicolon.
Reading Sentence(std::string_view line, const char* header, long angle1, long angle2, long draft, long separator = 1)
{
    DredgeFields f;
    f.header = header;
    f.separator = separator;
    f.angle1 = angle1;
    f.angle2 = angle2;
    f.draft = draft;
    return DecodeDredgeSentence(line, f);
}
std::function<Reading(std::string_view)> Drg(const char* header, long a1, long a2, long draft, long separator = 1)
{
    // Captures by value, because the decoder runs long after Drg has returned and a reference to
    // its parameters would dangle. The header is copied as a pointer only, so pass a literal.
    return [=](std::string_view l) { return Sentence(l, header, a1, a2, draft, separator); };
}
// The offset counts from 0 and the scale multiplies. In "INC1: +12.345 deg" offset 6 and length 7
// cut out "+12.345", and scale 2 makes it 24.69. Length 20 would need 26 characters where the line
// has 17, so nothing is posted.
std::function<Reading(std::string_view)> Tilt(const char* header, long offset, long length, double scale, long sensor)
{
    return [=](std::string_view l) { return DecodeInclinometer(l, FieldLayout{header, offset, length, scale}, sensor); };
}
// Here the scale divides: 150 with scale 10 gives 15.0. Axis values wrap as signed 16-bit numbers,
// so 65526 is -10 and gives -1.0. Node 05 is the rotary one even when the other four are also set
// to 5. With scale 1e-307 a reading of 900 would exceed the largest double, about 1.8e308, and is
// not posted.
std::function<Reading(std::string_view)> Node(long boom, long stick, long bucket, long cabin, double scale)
{
    return [=](std::string_view l) { return DecodeExcavatorNode(l, ExcavatorNodes{boom, stick, bucket, cabin, scale}); };
}

// The XOR checksum of a whole line, as "*hh" to append.
std::string WithSum(const std::string& text, bool fromFirst = true)
{
    unsigned x = 0;
    // Starting at 1 leaves out the first character, which gives a deliberately wrong sum for a
    // device that sums the whole line.
    for (std::size_t i = fromFirst ? 0 : 1; i < text.size(); ++i)
        x ^= static_cast<unsigned char>(text[i]);
    // Room for the star, two hex digits and the terminating null. That is enough because x is an
    // XOR of single bytes and cannot exceed 0xFF.
    char sum[4];
    std::snprintf(sum, sizeof sum, "*%02X", x);
    return text + sum;
}

// Built once, on the first call, and then shared. The strings come before the table because its
// rows take their c_str().
const std::vector<DredgeCase>& Cases()
{
    // Static, like the other built lines, because the table keeps bare pointers into them; an
    // ordinary local would be gone once the function returns.
    static const std::string monitorGood = WithSum("PITCHL,4.25");
    static const std::string monitorDraft = WithSum("DRAFT,7.5");
    // Leaving "P" (0x50) out of the XOR always changes the result, so this sum can never match the
    // one over the whole line.
    static const std::string monitorBad = WithSum("PITCHV,1.5", false);
    // The same body as pjk below with a fixed *00 in place of the computed sum, so only the
    // checksum can make the two rows differ.
    static const std::string pjkBad = "$PTNL,PJK,010101.00,011501,812345.678,N,456789.012,E,3,12,1.1,EHT12.345,M*00";
    // Unlike WithSum it adds the "$" after summing, since an NMEA checksum covers only what stands
    // between "$" and "*".
    const auto sentence = [](const std::string& body) {
        unsigned x = 0;
        for (char c : body)
            x ^= static_cast<unsigned char>(c);
        char sum[4];
        std::snprintf(sum, sizeof sum, "*%02X", x);
        return "$" + body + sum;
    };
    // The good sentence: northing, easting, fix quality 3 and a height behind the letters EHT.
    // Each variant below changes one field and gets its own valid checksum, so a refusal comes
    // from that field and not from the sum.
    static const std::string pjk = sentence("PTNL,PJK,010101.00,011501,812345.678,N,456789.012,E,3,12,1.1,EHT12.345,M");
    static const std::string pjkPlain = sentence("PTNL,PJK,010101.00,011501,812345.678,N,456789.012,E,3,12,1.1,12.345,M");
    // The minus sign follows the prefix and must survive its removal, giving -2.5.
    static const std::string pjkBelow = sentence("PTNL,PJK,010101.00,011501,812345.678,N,456789.012,E,3,12,1.1,EHT-2.5,M");
    // Quality 0 means no fix, so the position is dropped although its coordinates are readable.
    static const std::string pjkNoFix = sentence("PTNL,PJK,010101.00,011501,812345.678,N,456789.012,E,0,12,1.1,EHT12.345,M");
    static const std::string pjkQuality = sentence("PTNL,PJK,010101.00,011501,812345.678,N,456789.012,E,x,12,1.1,EHT12.345,M");
    // A parser that stops at the first bad character would still read 812345.678 here; the decoder
    // must refuse the field instead.
    static const std::string pjkNorthing = sentence("PTNL,PJK,010101.00,011501,812345.678x,N,456789.012,E,3,12,1.1,EHT12.345,M");
    // Cut at the space, this would pass as an easting of 4567, far from the real place.
    static const std::string pjkEasting = sentence("PTNL,PJK,010101.00,011501,812345.678,N,4567 89.012,E,3,12,1.1,EHT12.345,M");
    // An unreadable height drops the whole position; it is not posted with northing and easting
    // alone.
    static const std::string pjkHeight = sentence("PTNL,PJK,010101.00,011501,812345.678,N,456789.012,E,3,12,1.1,EHT12.3m,M");
    // The table also holds this heading without a checksum, and both forms must give 123.4.
    static const std::string hdt = sentence("GPHDT,123.4,T");
    static const std::string hdtLax = sentence("GPHDT,123.4x,T");
    // Two layouts are easy to misread. A cable arm RAW line carries roll before pitch, so
    // "1.5,-0.25" is expected as pitch -0.25 and roll 1.5. A ballast line follows each value with
    // a validity letter: "1.0,T,2.0,F,3.0,t" keeps pitch 1.0, drops roll 2.0 and keeps V1 3.0,
    // since the letter's case does not matter.
    static const std::vector<DredgeCase> cases = {
        // Configurable dredging sentence.
        {"header removed, field 1 empty", Drg("$DRG", 2, 3, 4), "$DRG,12.5,-3.25,7", true,
         {Dr(0x411, {{kDredgeV1, 12.5}, {kDredgeV2, -3.25}, {kDredgeDraft, 7.0}})}},
        {"header with its comma", Drg("$DRG,", 1, 0, 0), "$DRG,12.5,-3.25,7", true, {Dr(0x1, {{kDredgeV1, 12.5}})}},
        {"header later in the line", Drg("$DRG", 2, 3, 4), "X$DRG,12.5,-3.25,7", false, {}},
        {"field beyond the count", Drg("", 1, 9, 0), "12.5,3", true, {Dr(0x1, {{kDredgeV1, 12.5}})}},
        {"no assigned field: trace only", Drg("", 0, 0, 0), "12.5,3", true, {}},
        {"empty and unreadable fields post nothing", Drg("", 1, 2, 3), ",abc,", true, {}},
        {"empty field among values", Drg("", 1, 2, 3), "1.5,,2.5", true,
         {Dr(0x401, {{kDredgeV1, 1.5}, {kDredgeDraft, 2.5}})}},
        {"one field feeds two values", Drg("", 1, 1, 0, 5), "2.5;9", true, {Dr(0x11, {{kDredgeV1, 2.5}, {kDredgeV2, 2.5}})}},
        {"pipe separator", Drg("", 2, 0, 0, 4), "a|3.5", true, {Dr(0x1, {{kDredgeV1, 3.5}})}},
        // Inclinometer.
        {"inclinometer into V2", Tilt("", 6, 7, 1.0, 2), "INC1: +12.345 deg", true, {Dr(0x10, {{kDredgeV2, 12.345}})}},
        {"inclinometer sensor 7 feeds V1, scaled", Tilt("INC", 6, 7, 2.0, 7), "INC1: +12.345 deg", true,
         {Dr(0x1, {{kDredgeV1, 24.69}})}},
        {"inclinometer length 0: no value", Tilt("", 0, 0, 1.0, 1), "INC1: +12.345 deg", true, {}},
        {"inclinometer header mismatch still traced", Tilt("XYZ", 6, 7, 1.0, 1), "INC1: +12.345 deg", true, {}},
        {"inclinometer line too short", Tilt("", 6, 20, 1.0, 1), "INC1: +12.345 deg", true, {}},
        // Excavator nodes.
        {"stick X report", Node(1, 2, 3, 4, 10), "H1,A1,02,X,150", false,
         {Dr(0x30, {{kDredgeV2, 15.0}, {kDredgeH2, 0.0}})}},
        {"boom dual report", Node(1, 2, 3, 4, 100), "H1,A1,01,D,-250,125", false,
         {Dr(0x03, {{kDredgeV1, -2.5}, {kDredgeH1, 1.25}})}},
        {"boom is the cabin", Node(1, 2, 3, 1, 100), "H1,A1,01,D,-250,125", false,
         {Dr(0x41, {{kDredgeV1, -2.5}, {kDredgeR, 1.25}})}},
        {"rotary node", Node(5, 5, 5, 5, 10), "H1,A1,05,900", false, {Dr(0x4000, {{kDredgeY, 90.0}})}},
        {"four-field X report posts zeros", Node(1, 2, 3, 4, 10), "H1,A1,03,X", false,
         {Dr(0x300, {{kDredgeV3, 0.0}, {kDredgeH3, 0.0}})}},
        {"Y report of six fields posts zeros", Node(1, 2, 3, 4, 10), "H1,A1,02,Y,12,7", false,
         {Dr(0x30, {{kDredgeV2, 0.0}, {kDredgeH2, 0.0}})}},
        {"signed 16-bit axis", Node(1, 2, 3, 4, 10), "H1,A1,04,D,65526,32768", false,
         {Dr(0x44, {{kDredgeR, -1.0}, {kDredgeP, -3276.8}})}},
        {"lower-case h ignored", Node(1, 2, 3, 4, 10), "h1,A1,02,X,150", false, {}},
        {"unknown node", Node(1, 2, 3, 4, 10), "H1,A1,09,X,150", false, {}},
        {"empty axis field posts nothing for it", Node(1, 2, 3, 4, 10), "H1,A1,02,D,,40", false,
         {Dr(0x20, {{kDredgeH2, 4.0}})}},
        {"empty rotary value posts nothing", Node(1, 2, 3, 4, 10), "H1,A1,05,", false, {}},
        {"scale 0 posts nothing", Node(1, 2, 3, 4, 0), "H1,A1,05,900", false, {}},
        {"a doubled sign is no number", Node(1, 2, 3, 4, 10), "H1,A1,05,--900", false, {}},
        {"a doubled sign on the node is no node", Node(1, 2, 3, 4, 10), "H1,A1,--8000000000000000,,,8", false, {}},
        {"a doubled sign on an axis posts nothing for it", Node(1, 2, 3, 4, 10), "H1,A1,02,D,--5,40", false,
         {Dr(0x20, {{kDredgeH2, 4.0}})}},
        {"a quotient past the largest double posts nothing", Node(1, 2, 3, 4, 1e-307), "H1,A1,05,-900", false, {}},
        {"an axis past the largest double posts nothing", Node(1, 2, 3, 4, 1e-307), "H1,A1,02,D,-900,40", false,
         {}},
        // Cable arm.
        {"cable arm RAW", [](std::string_view l) { return DecodeCableArm(l); }, "$RAW,1.5,-0.25,33.0,0,0,0,0,0", true,
         {Mo(6, -0.25, 1.5), Dr(0x1, {{kDredgeV1, 33.0}})}},
        {"cable arm ERR", [](std::string_view l) { return DecodeCableArm(l); }, "$RAW,ERR,-0.25,33.0,0,0,0,0,0", true,
         {Mo(2, -0.25, 0), Dr(0x1, {{kDredgeV1, 33.0}})}},
        {"cable arm RAW2", [](std::string_view l) { return DecodeCableArm(l); }, "$RAW2,12.0,-4.5,0,0", true,
         {Dr(0x110, {{kDredgeV2, 12.0}, {kDredgeV3, -4.5}})}},
        {"cable arm wrong count", [](std::string_view l) { return DecodeCableArm(l); }, "$RAW2,12.0,-4.5,0", true, {}},
        {"cable arm empty roll", [](std::string_view l) { return DecodeCableArm(l); }, "$RAW,,-0.25,,0,0,0,0,0", true,
         {Mo(2, -0.25, 0)}},
        // Ballast monitoring.
        {"ballast pairs", [](std::string_view l) { return DecodeBallastro(l); }, "#Ba,1.0,T,2.0,F,3.0,t,0,0,4.0,T,5.0,T",
         true, {Mo(2, 1.0, 0), Dr(0x111, {{kDredgeV1, 3.0}, {kDredgeV2, 4.0}, {kDredgeV3, 5.0}})}},
        {"ballast 12 fields", [](std::string_view l) { return DecodeBallastro(l); }, "#Ba,1.0,T,2.0,F,3.0,t,0,0,4.0,T,5.0",
         true, {}},
        {"ballast valid but empty", [](std::string_view l) { return DecodeBallastro(l); }, "#Ba,,T,2.0,T,,T,0,0,,T,5.0,T",
         true, {Mo(4, 0, 2.0), Dr(0x100, {{kDredgeV3, 5.0}})}},
        // Machine guidance.
        {"guidance PJK", [](std::string_view l) { return DecodeGradeControl(l); }, pjk.c_str(), false,
         {Po(812345.678, 456789.012, 12.345)}},
        {"guidance PJK height without EHT", [](std::string_view l) { return DecodeGradeControl(l); }, pjkPlain.c_str(), false, {Po(812345.678, 456789.012, 12.345)}},
        {"guidance PJK height below", [](std::string_view l) { return DecodeGradeControl(l); }, pjkBelow.c_str(), false, {Po(812345.678, 456789.012, -2.5)}},
        {"guidance PJK no fix", [](std::string_view l) { return DecodeGradeControl(l); }, pjkNoFix.c_str(), false, {}},
        {"guidance PJK quality not read", [](std::string_view l) { return DecodeGradeControl(l); }, pjkQuality.c_str(), false, {}},
        {"guidance PJK northing not whole", [](std::string_view l) { return DecodeGradeControl(l); }, pjkNorthing.c_str(), false, {}},
        {"guidance PJK easting not whole", [](std::string_view l) { return DecodeGradeControl(l); }, pjkEasting.c_str(), false, {}},
        {"guidance PJK height not whole", [](std::string_view l) { return DecodeGradeControl(l); }, pjkHeight.c_str(), false, {}},
        {"guidance heading checked", [](std::string_view l) { return DecodeGradeControl(l); }, hdt.c_str(), false, {Dr(0x4000, {{kDredgeY, 123.4}})}},
        {"guidance heading not whole", [](std::string_view l) { return DecodeGradeControl(l); }, hdtLax.c_str(), false, {}},
        {"guidance heading signed", [](std::string_view l) { return DecodeGradeControl(l); }, "$GPHDT,-12.5,T", false, {}},
        {"guidance heading past a turn", [](std::string_view l) { return DecodeGradeControl(l); }, "$GPHDT,361.0,T", false, {}},
        {"guidance angle not whole", [](std::string_view l) { return DecodeGradeControl(l); }, "ANG,x,y,1.5x,-2.5,10,z,20,30,q", false,
         {Dr(0x151, {{kDredgeR, -2.5}, {kDredgeV1, 10}, {kDredgeV2, 20}, {kDredgeV3, 30}})}},
        {"guidance PJK bad checksum", [](std::string_view l) { return DecodeGradeControl(l); }, pjkBad.c_str(), false, {}},
        {"guidance heading", [](std::string_view l) { return DecodeGradeControl(l); }, "$GPHDT,123.4,T", false,
         {Dr(0x4000, {{kDredgeY, 123.4}})}},
        {"guidance angles", [](std::string_view l) { return DecodeGradeControl(l); }, "ANG,x,y,1.5,-2.5,10,z,20,30,q", false,
         {Dr(0x155, {{kDredgeP, 1.5}, {kDredgeR, -2.5}, {kDredgeV1, 10}, {kDredgeV2, 20}, {kDredgeV3, 30}})}},
        {"guidance GGA is no angle sentence", [](std::string_view l) { return DecodeGradeControl(l); },
         "$GPGGA,120000.00,5230.1,N,00412.3,E,4,12,0.8,1.2,M,45.0,M,,", false, {}},
        // Dredge monitoring.
        {"monitor no checksum", [](std::string_view l) { return DecodeDredgeMonitor(l); }, "PITCHL,4.25", true,
         {Dr(0x1, {{kDredgeV1, 4.25}})}},
        {"monitor with checksum", [](std::string_view l) { return DecodeDredgeMonitor(l); }, monitorGood.c_str(), true,
         {Dr(0x1, {{kDredgeV1, 4.25}})}},
        {"monitor draft", [](std::string_view l) { return DecodeDredgeMonitor(l); }, monitorDraft.c_str(), true,
         {Dr(0x400, {{kDredgeDraft, 7.5}})}},
        {"monitor value not whole", [](std::string_view l) { return DecodeDredgeMonitor(l); }, "PITCHL,4.25x", true, {}},
        {"cable arm value not whole", [](std::string_view l) { return DecodeCableArm(l); }, "$RAW,1.5,-0.25,3O.0,0,0,0,0,0",
         true, {Mo(6, -0.25, 1.5)}},
        {"monitor unreadable", [](std::string_view l) { return DecodeDredgeMonitor(l); }, "ROLLV,abc", true, {}},
        {"monitor sum without first character", [](std::string_view l) { return DecodeDredgeMonitor(l); },
         monitorBad.c_str(), false, {}},
    };
    return cases;
}

} // namespace

// Runs each row through its own decoder and compares trace, record count and then each record by
// its wanted kind. A new device example needs only a row in Cases().
TEST(DredgeDecoders, ExampleLinesGiveTheirRecords)
{
    for (const DredgeCase& c : Cases()) {
        // Adds the row's name and line to every failure below; without it a failed comparison
        // would not tell which row it came from.
        SCOPED_TRACE(std::string(c.what) + ": " + c.line);
        const Reading r = c.decode(c.line);
        EXPECT_EQ(r.trace, c.trace);
        // An assertion, not an expectation, because the loop indexes r.records by the wanted count
        // and would run past the end of a shorter list. A failure here also ends the test, so
        // later rows are not run.
        ASSERT_EQ(r.records.size(), c.records.size());
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            const Record& got = r.records[i];
            const Expect& want = c.records[i];
            EXPECT_EQ(got.kind, want.kind);
            // Only the mask separates a posted zero from a value not posted, as the channel reads
            // 0 in both cases. The X report of four fields relies on this: it must set 0x300 with
            // both values 0.
            EXPECT_EQ(got.flags, want.flags);
            if (want.kind == Record::Dredging) {
                // Starts at zero so that a stray value in an unlisted slot fails even when its bit
                // is not set in flags.
                double expected[19] = {};
                for (const auto& [bit, value] : want.values)
                    expected[DredgeSlot(bit)] = value;
                // The 19 must stay equal to the size of expected above and cover the slots
                // DredgeSlot can return.
                for (int s = 0; s < 19; ++s)
                    EXPECT_NEAR(got.channels[s], expected[s], 1e-9) << "slot " << s;
            } else if (want.kind == Record::Motion) {
                // Heave is not compared for these devices. An angle that was not posted must have
                // stayed 0, as the roll does in the ERR line.
                EXPECT_NEAR(got.pitch, want.a, 1e-9);
                EXPECT_NEAR(got.roll, want.b, 1e-9);
            } else {
                // The tolerance still suits coordinates of this size: near 812345 neighbouring
                // doubles lie about 1.2e-10 apart, so 1e-9 allows only a few steps of rounding.
                EXPECT_NEAR(got.northing, want.a, 1e-9);
                EXPECT_NEAR(got.easting, want.b, 1e-9);
                EXPECT_NEAR(got.height, want.c, 1e-9);
            }
        }
    }
}

// The lines of the ASCII output, to the byte: placeholders, units, markers, unknown values and
// text that is no placeholder.
#include <gtest/gtest.h>

#include <ctime>

#include "AsciiOutput/AsciiFormatter.h"
#include "acquisition/GlobalData.h"

// Each table row gives a state, two unit codes and a format, and the result must equal the
// expected line exactly. All rows share one fixed local time, so the date and time fields do not
// depend on when the test runs.
TEST(AsciiFormatter, LinesToTheByte)
{
    std::tm local{};
    local.tm_mday = 5;
    // Months count from 0 in std::tm, so 11 must print as 12.
    local.tm_mon = 11;   // December
    // Years count from 1900: 126 prints as 2026.
    local.tm_year = 126;
    local.tm_hour = 8;
    local.tm_min = 4;
    local.tm_sec = 9;

    // Left at its defaults, which print as zeros with each field's own number of decimals, not as
    // empty fields.
    CGlobalData zero;
    CGlobalData survey;
    survey.easting = 512.25;
    survey.northing = 318.5;
    survey.latitude = 52.123456789;
    survey.longitude = -4.5;
    // Speed and heading print with one decimal: 12.34 becomes 12.3 and 271.26 becomes 271.3.
    survey.speed = 12.34;
    survey.heading = 271.26;
    survey.depthHi = 10.0;
    survey.depthLo = 10.75;
    // In feet -0.125 m is about -0.4101, printed as -0.41; heave has two decimals where tide has
    // three.
    survey.heave = -0.125;
    survey.tide = 1.5;
    CGlobalData unknown = survey;
    // -9999 marks a value as unknown and prints as nothing. The rest of the copy stays known, so
    // northing still prints 318.500 in the same line.
    unknown.easting = unknown.depthHi = unknown.latitude = -9999.0;

    const struct {
        const char* name;
        const CGlobalData* state;
        // Horizontal and vertical units are separate: with 9001 and 9003, depth, heave and tide
        // turn into feet while the horizontal unit stays m. An unknown code such as 1234 leaves
        // the number unconverted and is printed itself as the unit.
        int unitsH, unitsV;
        const char* format;
        const char* line;
    } cases[] = {
        {"easting and northing with markers", &survey, 9001, 9001, "<%EASTING%><TAB><%NORTHING%><CR><LF>",
         "512.250\t318.500\r\n"},
        {"depth in US survey feet", &survey, 9001, 9003, "<%DEPTH%>", "32.808"},
        {"repeated placeholders, DEPTH is DEPTHHI", &survey, 9001, 9001, "D=<%DEPTH%>|<%DEPTHHI%>|<%DEPTH%>|<%DEPTHLO%> x",
         "D=10.000|10.000|10.000|10.750 x"},
        {"every placeholder before the first state", &zero, 9001, 9001,
         "<%EASTING%>,<%NORTHING%>,<%LONGITUDE%>,<%LATITUDE%>,<%SPEED%>,<%COURSE%>,<%DEPTH%>,<%DEPTHLO%>,"
         "<%DEPTHHI%>,<%ELEVATION%>,<%HDOP%>,<%PDOP%>,<%VDOP%>,<%HEAVE%>,<%PITCH%>,<%ROLL%>,<%TIDE%>,<%VUNITS%>,"
         "<%HUNITS%>,<%DAY%>,<%MONTH%>,<%YEAR%>,<%HOUR%>,<%MINUTE%>,<%SECOND%>",
         "0.000,0.000,0.00000000,0.00000000,0.0,0.0,0.000,0.000,0.000,0.000,0.0,0.0,0.0,0.00,0.0,0.0,0.000,m,m,05,12,"
         "2026,08,04,09"},
        {"degrees, speed, course, vertical unit", &survey, 9001, 9003,
         "<%LATITUDE%> <%LONGITUDE%> <%SPEED%> <%COURSE%> <%HEAVE%> <%TIDE%> <%VUNITS%> <%HUNITS%>",
         "52.12345679 -4.50000000 12.3 271.3 -0.41 4.921 ft m"},
        {"unknown values print as nothing", &unknown, 9001, 9001, "|<%EASTING%>|<%DEPTH%>|<%LATITUDE%>|<%NORTHING%>|",
         "||||318.500|"},
        {"no placeholder, wrong case, a lone percent", &survey, 9001, 9001, "<%FOO%> <tab> <%easting%> 100%<LF",
         "<%FOO%> <tab> <%easting%> 100%<LF"},
        {"a unit the converter does not know stays metres", &survey, 1234, 9001, "<%EASTING%> <%HUNITS%>",
         "512.250 1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = FormatAsciiLine(QString::fromLatin1(c.format), *c.state, c.unitsH, c.unitsV, local);
        // Compared as bytes, so tabs, CR and LF count too.
        EXPECT_EQ(line.toLatin1(), QByteArray(c.line));
    }
}

/*
 * Turns chart attributes and screen geometry into drawing decisions: sort keys, visibility, colour
 * tokens, symbol instruction strings, clipped or divided segments and formatted text. The
 * functions keep no state between calls, so each result follows from the arguments. The wreck and
 * obstruction choosers are ladders in which the first match returns, so the order of their tests
 * is part of the rule, while the depth colour chooser lets the last match win. The sounding figure
 * is built as a string of its own, and those two choosers append such a string to their danger
 * symbol.
 */
#include "enc/S52Rules.h"

#include "platform/AnsiCodec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

int S52SortKey(int geometryOffset, int priority, const std::string& instruction)
{
    // The search covers the whole instruction, so the letters count wherever they occur. A point
    // (offset 2) of priority 8 with text gets 2 + 16 + 10 = 28. Offsets span two and a priority
    // step is also two, so a point of priority 4 ties with an area of priority 5 at 10.
    const bool text = instruction.find("TX") != std::string::npos || instruction.find("TE") != std::string::npos;
    return geometryOffset + 2 * priority + (text ? 10 : 0);
}

bool S52ScaminShows(bool hasScamin, double scamin, double displayScale)
{
    return (hasScamin ? scamin : 1e20) > displayScale;
}

namespace {

void AppendDigitSymbol(std::string& out, const char* prefix, int position, long digit)
{
    char buffer[32];
    // Taking the digit modulo 10 lets callers pass an undivided remainder: for 45 they pass 4 and
    // then 45, which gives 4 and 5. The position comes before the digit in the symbol name, so
    // position 1 with digit 2 ends in "12".
    std::snprintf(buffer, sizeof buffer, "SY(%s%d%1ld);", prefix, position, digit % 10);
    out += buffer;
}

} // namespace

std::string S52SoundingFigure(double depth, double safetyContour)
{
    std::string out;
    double a = std::fabs(depth);
    long n = static_cast<long>(a);
    double t = (a - static_cast<double>(n)) * 10.0;
    // Rounds the tenth half up; 7.96 leaves t near 9.6 and so gives 10, which has to carry.
    long tenth = static_cast<long>(t + 0.5);
    if (tenth >= 10) {
        // No digit symbol 10: the figure becomes the next whole number.
        ++n;
        // The range tests below read a and t, so both must follow the carry. 9.97 becomes a = 10
        // with t = 0 and takes the two-digit branch; with the old values it would still count as
        // below 10.
        a = static_cast<double>(n);
        t = 0.0;
        tenth = 0;
    }
    const char* prefix = depth <= safetyContour ? "SOUNDS" : "SOUNDG";
    // The digits come from the absolute value, so this marker is the only sign of a negative depth
    // in the figure.
    if (depth < 0) {
        out += "SY(";
        out += prefix;
        out += "A1);";
    }
    if (a < 10) {
        AppendDigitSymbol(out, prefix, 1, n);
        AppendDigitSymbol(out, prefix, 5, tenth);
    } else if (a < 31 && t != 0.0) {
        // 12.5 gives positions 2, 1 and 5 with digits 1, 2 and 5. The test uses the unrounded t,
        // so 12.02 also comes here and shows a tenth of 0.
        AppendDigitSymbol(out, prefix, 2, n / 10);
        AppendDigitSymbol(out, prefix, 1, n);
        AppendDigitSymbol(out, prefix, 5, tenth);
    } else if (a < 100) {
        // From 31 upwards the tenth is dropped, not rounded: 45.7 shows as 45. Only a tenth that
        // carried above changes the number, so 45.96 shows as 46.
        AppendDigitSymbol(out, prefix, 1, n / 10);
        AppendDigitSymbol(out, prefix, 0, n);
    } else if (a < 1000) {
        AppendDigitSymbol(out, prefix, 2, n / 100);
        AppendDigitSymbol(out, prefix, 1, n / 10);
        AppendDigitSymbol(out, prefix, 0, n);
    } else if (a < 10000) {
        AppendDigitSymbol(out, prefix, 2, n / 1000);
        AppendDigitSymbol(out, prefix, 1, n / 100);
        AppendDigitSymbol(out, prefix, 0, n / 10);
        AppendDigitSymbol(out, prefix, 4, n);
    } else {
        AppendDigitSymbol(out, prefix, 3, n / 10000);
        AppendDigitSymbol(out, prefix, 2, n / 1000);
        AppendDigitSymbol(out, prefix, 1, n / 100);
        AppendDigitSymbol(out, prefix, 0, n / 10);
        AppendDigitSymbol(out, prefix, 4, n);
    }
    return out;
}

const char* S52DepthAreaColor(bool hasD1, double d1, bool hasD2, double d2, double shallow, double safety, double deep)
{
    // A missing d1 counts as above the zero level, so with no d2 either the range is -1 to -0.99
    // and the colour stays DEPIT.
    if (!hasD1)
        d1 = -1.0;
    // The small step lets the strict d2 tests pass when d1 lies exactly on a contour.
    if (!hasD2)
        d2 = d1 + 0.01;
    const char* token = "DEPIT";
    // Each later match overrides the one before, which relies on shallow <= safety <= deep. With
    // contours 2, 10 and 30, a range of 5 to 10 passes the first two tests and fails d1 >= 10, so
    // it ends as DEPMS.
    if (d1 >= 0 && d2 > 0)
        token = "DEPVS";
    if (d1 >= shallow && d2 > shallow)
        token = "DEPMS";
    if (d1 >= safety && d2 > safety)
        token = "DEPMD";
    if (d1 >= deep && d2 > deep)
        token = "DEPDW";
    return token;
}

std::string S52LightInstruction(const SS52Light& light)
{
    // Numbers that do not convert stay 0, and 0 shares the cases of 12, the value used when the
    // colour is absent. "1,3" gives c1 = 1 and c2 = 3.
    int c1 = 0, c2 = 0;
    const QByteArray colour = light.hasColour ? light.colour.toLatin1() : QByteArray("12");
    std::sscanf(colour.constData(), "%d,%d", &c1, &c2);
    // The category tests come before the sector test, so these lights get their symbol even when
    // they have sectors.
    if (light.hasCatlit && (light.catlit == 8 || light.catlit == 11))
        return "SY(LIGHTS82);";
    if (light.hasCatlit && light.catlit == 9)
        return "SY(LIGHTS81);";
    if (light.hasSectors) {
        double s1 = light.sector1, s2 = light.sector2;
        // Keeps the end angle above the start when the sector crosses north: 350 to 10 becomes 350
        // to 370.
        if (s1 > s2)
            s2 += 360.0;
        const char* token = nullptr;
        switch (c1) {
        case 0:
        case 12: token = "CHMGD"; break;
        case 1: token = c2 == 3 ? "LITRD" : c2 == 4 ? "LITGN" : "LITYW"; break;
        case 3: token = "LITRD"; break;
        case 4: token = "LITGN"; break;
        case 6:
        case 11: token = "LITYW"; break;
        default: return {};
        }
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "SL(OUTLW,%s,4,2,%3.0lf,%3.0lf,%3.0lf);", token, s1, s2, 60.0);
        return buffer;
    }
    // The colour groups match those of the sector switch above; a colour added to one belongs in
    // the other too.
    switch (c1) {
    case 0:
    case 12: return "SY(LITDEF11),-45;";
    case 1: return c2 == 3 ? "SY(LIGHTS11),-45;" : c2 == 4 ? "SY(LIGHTS12),-45;" : "SY(LIGHTS13),-45;";
    case 3: return "SY(LIGHTS11),-45;";
    case 4: return "SY(LIGHTS12),-45;";
    case 6:
    case 11: return "SY(LIGHTS13),-45;";
    default: return {};
    }
}

const char* S52TopmarkSymbol(long topshp, bool floating)
{
    static const char* const kTopmarks[][2] = {
        {"TOPMAR02", "TOPMAR22"}, {"TOPMAR04", "TOPMAR24"}, {"TOPMAR10", "TOPMAR30"}, {"TOPMAR12", "TOPMAR32"},
        {"TOPMAR13", "TOPMAR33"}, {"TOPMAR14", "TOPMAR34"}, {"TOPMAR65", "TOPMAR85"}, {"TOPMAR17", "TOPMAR86"},
        {"TOPMAR16", "TOPMAR36"}, {"TOPMAR08", "TOPMAR28"}, {"TOPMAR07", "TOPMAR27"}, {"TOPMAR14", "TOPMAR14"},
        {"TOPMAR05", "TOPMAR25"}, {"TOPMAR06", "TOPMAR26"}, {"TMARDEF2", "TOPMAR88"}, {"TMARDEF2", "TOPMAR87"},
        {"TMARDEF2", "TMARDEF1"}, {"TOPMAR10", "TOPMAR30"}, {"TOPMAR13", "TOPMAR33"}, {"TOPMAR14", "TOPMAR34"},
        {"TOPMAR13", "TOPMAR33"}, {"TOPMAR14", "TOPMAR34"}, {"TOPMAR14", "TOPMAR34"}, {"TOPMAR02", "TOPMAR22"},
        {"TOPMAR04", "TOPMAR24"}, {"TOPMAR10", "TOPMAR30"}, {"TOPMAR17", "TOPMAR86"}, {"TOPMAR18", "TOPMAR89"},
        {"TOPMAR02", "TOPMAR22"}, {"TOPMAR17", "TOPMAR86"}, {"TOPMAR14", "TOPMAR14"}, {"TOPMAR10", "TOPMAR30"},
    };
    // The table has 32 rows, so this check guards the index. Value 7 reads row 6: TOPMAR65 when
    // floating, TOPMAR85 when rigid.
    if (topshp < 1 || topshp > 32)
        return floating ? "TMARDEF2" : "TMARDEF1";
    return kTopmarks[topshp - 1][floating ? 0 : 1];
}

std::string S52WreckInstructions(bool hasValsou, double v, long catwrk, long watlev, const std::string& danger,
                                 const std::string& figure)
{
    // An isolated-danger instruction replaces the whole result, the sounding figure included.
    if (!danger.empty())
        return danger;
    if (hasValsou)
        return (v <= 20 ? "SY(DANGER01);" : "SY(DANGER02);") + figure;
    if (catwrk == 1 && watlev == 3)
        return "SY(WRECKS04);";
    // Must stay ahead of the water-level test below, which would turn water level 5 into WRECKS01.
    if (catwrk == 2 && watlev == 5)
        return "SY(WRECKS05);";
    if (catwrk == 4 || catwrk == 5)
        return "SY(WRECKS01);";
    if (watlev == 1 || watlev == 2 || watlev == 4 || watlev == 5)
        return "SY(WRECKS01);";
    return "SY(WRECKS05);";
}

std::string S52ObstructionInstructions(long classCode, bool hasValsou, double v, long catobs, long watlev,
                                       const std::string& danger, const std::string& figure)
{
    constexpr long kObstrn = 86, kUwtroc = 153;
    if (!danger.empty())
        return danger;
    // Without a sounding the figure is never appended, and a class other than the two named gives
    // an empty string.
    if (!hasValsou) {
        if (classCode == kUwtroc)
            return watlev == 3 ? "SY(UWTROC03);" : "SY(UWTROC04);";
        if (classCode == kObstrn) {
            if (catobs == 6)
                return "SY(OBSTRN01);";
            if (watlev == 1 || watlev == 2)
                return "SY(OBSTRN11);";
            if (watlev == 4 || watlev == 5)
                return "SY(OBSTRN03);";
            return "SY(OBSTRN01);";
        }
        return {};
    }
    // The limit belongs to the shallow side: 20 comes here and 20.1 gets DANGER02. Beyond it the
    // class no longer matters, so other classes, empty here, get a symbol there.
    if (v <= 20) {
        if (classCode == kUwtroc)
            return watlev == 4 || watlev == 5 ? std::string("SY(UWTROC04);") : "SY(DANGER01);" + figure;
        if (classCode == kObstrn) {
            if (catobs == 6)
                return "SY(DANGER01);" + figure;
            if (watlev == 1 || watlev == 2)
                return "SY(OBSTRN11);";
            if (watlev == 4 || watlev == 5)
                return "SY(DANGER03);" + figure;
            return "SY(DANGER01);" + figure;
        }
        return {};
    }
    return "SY(DANGER02);" + figure;
}

void S52WalkSegment(float x1, float y1, float x2, float y2, float repeat,
                    const std::function<void(float x, float y)>& symbol,
                    const std::function<void(float x, float y)>& plain)
{
    const float dx = x2 - x1, dy = y2 - y1;
    const float d = std::sqrt(dx * dx + dy * dy);
    // The negated tests also catch NaN. A zero length would divide by zero below, and a repeat of
    // zero would never advance the loop.
    if (!(repeat > 0.0f) || !(d > 0.0f)) {
        plain(x1, y1);
        return;
    }
    const float ux = dx / d * repeat, uy = dy / d * repeat;
    float x = x1, y = y1;
    for (float e = 0.0f; e < d; e += repeat) {
        // With d = 25 and repeat = 10, symbols go at 0 and 10 and the plain piece starts at 20.
        // The test is strict, so d = 20 gives one symbol at 0 and a plain piece from 10.
        if (e + repeat < d) {
            symbol(x, y);
            x += ux;
            y += uy;
        } else {
            plain(x, y);
        }
    }
}

namespace {

// One bit for each side the point lies beyond: 1 left, 2 right, 4 past bottom, 8 before top, with
// y growing downwards. A point on an edge counts as inside.
int OutCode(float left, float top, float right, float bottom, float x, float y)
{
    int code = 0;
    if (x < left)
        code |= 1;
    else if (x > right)
        code |= 2;
    if (y > bottom)
        code |= 4;
    else if (y < top)
        code |= 8;
    return code;
}

} // namespace

bool S52ClipSegment(float left, float top, float right, float bottom, float& x1, float& y1, float& x2, float& y2)
{
    int c1 = OutCode(left, top, right, bottom, x1, y1);
    int c2 = OutCode(left, top, right, bottom, x2, y2);
    for (int guard = 0; guard < 8; ++guard) {
        if ((c1 | c2) == 0)
            return true;
        // A shared bit means both ends lie beyond the same side, so no part can be visible. The
        // coordinates may already have been moved by an earlier pass when this returns false.
        if (c1 & c2)
            return false;
        const int c = c1 ? c1 : c2;
        float x = 0, y = 0;
        if (c & 4) {
            // The other end does not share this bit, or the test above would have returned, so y1
            // and y2 differ and the division is defined. The same reasoning covers the other three
            // sides.
            x = x1 + (x2 - x1) * (bottom - y1) / (y2 - y1);
            y = bottom;
        } else if (c & 8) {
            x = x1 + (x2 - x1) * (top - y1) / (y2 - y1);
            y = top;
        } else if (c & 2) {
            y = y1 + (y2 - y1) * (right - x1) / (x2 - x1);
            x = right;
        } else {
            y = y1 + (y2 - y1) * (left - x1) / (x2 - x1);
            x = left;
        }
        // The moved end is classed again because it may still lie beyond another side.
        if (c == c1) {
            x1 = x;
            y1 = y;
            c1 = OutCode(left, top, right, bottom, x1, y1);
        } else {
            x2 = x;
            y2 = y;
            c2 = OutCode(left, top, right, bottom, x2, y2);
        }
    }
    return (c1 | c2) == 0;
}

bool S52FormatText(const char* format, const QString& value, QString& out)
{
    out.clear();
    if (!format)
        return false;
    QByteArray text;
    bool filled = false;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            text += *p++;
            continue;
        }
        if (p[1] == '%') {
            text += '%';
            p += 2;
            continue;
        }
        if (filled)
            return false;   // a second field
        const char* q = p + 1;
        std::string field = "%";
        // The test of *q is needed because strchr also finds the terminating zero.
        while (*q && std::strchr("-+ #0", *q))
            field += *q++;
        int width = 0, precision = -1;
        // Stopping once the value passes 64 keeps a long digit run from overflowing: "9999" stops
        // at 99 and is then refused.
        while (*q >= '0' && *q <= '9' && width <= 64)
            width = width * 10 + (*q++ - '0');
        if (*q == '.') {
            ++q;
            precision = 0;
            while (*q >= '0' && *q <= '9' && precision <= 64)
                precision = precision * 10 + (*q++ - '0');
        }
        if (width > 64 || precision > 64)
            return false;
        // Length modifiers are dropped; the field is rebuilt below with one that fits the argument
        // passed, so "%5.2lf" becomes "%5.2f".
        while (*q == 'l')
            ++q;
        const char conversion = *q;
        if (conversion != 's' && conversion != 'd' && conversion != 'i' && conversion != 'f')
            return false;
        if (width > 0)
            field += std::to_string(width);
        if (precision >= 0)
            field += "." + std::to_string(precision);
        char buffer[256];
        const std::wstring w = value.toStdWString();
        if (conversion == 's') {
            const QByteArray latin = bvplatform::UnicodeToAnsi(value);
            field += 's';
            // snprintf cuts the result to the buffer, so a long attribute value is shortened.
            // Width and precision count bytes of the converted text here.
            std::snprintf(buffer, sizeof buffer, field.c_str(), latin.constData());
        } else if (conversion == 'f') {
            field += 'f';
            std::snprintf(buffer, sizeof buffer, field.c_str(), std::wcstod(w.c_str(), nullptr));
        } else {
            field += "ld";
            // Conversion stops at the first character that is not part of a number: "12.7" prints
            // 12, and a value with no leading number prints 0.
            std::snprintf(buffer, sizeof buffer, field.c_str(), std::wcstol(w.c_str(), nullptr, 10));
        }
        text += buffer;
        filled = true;
        p = q + 1;
    }
    if (!filled)
        return false;
    out = bvplatform::AnsiToUnicode(text);
    return true;
}

// Latitude and longitude texts in the three styles, NMEA degree values, rounding, number
// formatting and the colour helpers, fed with arbitrary text and numbers.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>

#include "FuzzSupport.h"
#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    FuzzedDataProvider in(data, size);
    const int style = in.ConsumeIntegralInRange<int>(-1, 3);
    const double number = in.ConsumeFloatingPoint<double>();
    const double other = in.ConsumeFloatingPoint<double>();
    const int small = in.ConsumeIntegralInRange<int>(-20, 20);
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const QString text = in.ConsumeBool() ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                          : QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));

    // Texts as a user or a file gives them.
    const double lat = ParseLatitude(text, style);
    const double lon = ParseLongitude(text, style);
    // The checked reading: what it takes is a finite angle in range, and the unchecked form
    // gives the same; what it refuses has its reason.
    for (const bool longitude : {false, true}) {
        double checked = 0.0;
        QString why;
        if (ReadAngleText(text, style, longitude, checked, &why)) {
            BV_FUZZ_CHECK(std::isfinite(checked) && why.isEmpty());
            if (style >= LATLON_DEGREES && style <= LATLON_SECONDS)
                BV_FUZZ_CHECK(std::fabs(checked) <= (longitude ? 180.0 : 90.0));
            BV_FUZZ_CHECK(checked == (longitude ? lon : lat));
        } else {
            BV_FUZZ_CHECK(!why.isEmpty() && (longitude ? lon : lat) == 0.0);
        }
    }
    QString out;
    FormatLatitude(lat, style, out);
    FormatLongitude(lon, style, out);

    // Any value in range written in a style reads back to within the precision of the style.
    for (double value : {number, other}) {
        if (!std::isfinite(value) || std::fabs(value) > 180.0 || style < LATLON_DEGREES || style > LATLON_SECONDS)
            continue;
        QString written;
        FormatLongitude(value, style, written);
        BV_FUZZ_CHECK(std::fabs(ParseLongitude(written, style) - value) < 1e-7);
        if (std::fabs(value) <= 90.0) {
            FormatLatitude(value, style, written);
            BV_FUZZ_CHECK(std::fabs(ParseLatitude(written, style) - value) < 1e-7);
        }
    }

    // NMEA DDDMM.mmmm values, both ways.
    const double nmea = DegreesToNmea(number);
    const double back = NmeaToDegrees(nmea);
    if (std::isfinite(number) && std::fabs(number) < 1e9)
        BV_FUZZ_CHECK(std::fabs(back - std::fabs(number)) <= 1e-9 * std::max(1.0, std::fabs(number)));
    (void)NmeaToDegrees(other);

    // Rounding and formatting.
    (void)RoundToInt(number);
    (void)RoundToDecimals(number, small);
    (void)RoundUpIfNearInteger(number);
    (void)RoundUpToStep(number, small);
    (void)FormatDouble(number, small, other > 0.0);

    // Colours of any intensity, hue, saturation and value.
    (void)GreyRampColor(number);
    (void)RedRampColor(number);
    (void)GreenRampColor(number);
    (void)CyanRampColor(number);
    (void)RedBlueRampColor(number);
    (void)HsvToColor(number, other, lat);
    (void)HexToColor(text);
    (void)HexToColorA(bytes.c_str());
    char hex[7];
    ColorToHexA(HexToColorA(bytes.c_str()), hex);
    BV_FUZZ_CHECK(std::strlen(hex) == 6);

    // Numbers read with the C locale.
    char* end = nullptr;
    (void)StrToDoubleC(bytes.c_str(), &end);
    BV_FUZZ_CHECK(end >= bytes.c_str() && end <= bytes.c_str() + std::strlen(bytes.c_str()));
    QString numeric = text;
    KeepNumericCharacters(numeric);
    return 0;
}

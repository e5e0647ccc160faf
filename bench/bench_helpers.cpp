// Latitude/longitude texts and NMEA checksums: called for every displayed position and every
// received sentence; and the fixed-decimal number text every data file is written with.
#include <benchmark/benchmark.h>

#include <QString>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/HelperText.h"

namespace {

// Each benchmark times one conversion, or one round trip, and passes the result to DoNotOptimize
// so that the compiler cannot drop the call. The formatting loops shift their input a little every
// time, while the parsing loops read one text again and again, made beforehand by the matching
// Format function. The checksum benchmarks share one GGA sentence. Where there is an argument, it
// is the text style or the number of decimals.
void BM_FormatLatitude(benchmark::State& state)
{
    const int style = static_cast<int>(state.range(0));
    QString out;
    double v = -52.123456789;
    for (auto _ : state) {
        FormatLatitude(v, style, out);
        benchmark::DoNotOptimize(out.constData());
        // Successive calls get different digits, yet a million of them move the value by only 0.1
        // degree.
        v += 1e-7;
    }
}
BENCHMARK(BM_FormatLatitude)->Arg(0)->Arg(1)->Arg(2);

void BM_FormatLongitude(benchmark::State& state)
{
    const int style = static_cast<int>(state.range(0));
    QString out;
    double v = 4.987654321;
    for (auto _ : state) {
        FormatLongitude(v, style, out);
        benchmark::DoNotOptimize(out.constData());
        v += 1e-7;
    }
}
BENCHMARK(BM_FormatLongitude)->Arg(0)->Arg(1)->Arg(2);

void BM_ParseLatitude(benchmark::State& state)
{
    const int style = static_cast<int>(state.range(0));
    QString text;
    // The text is made in the style it will be parsed with; the two must agree.
    FormatLatitude(-52.123456789, style, text);
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseLatitude(text, style));
}
BENCHMARK(BM_ParseLatitude)->Arg(0)->Arg(1)->Arg(2);

void BM_ParseLongitude(benchmark::State& state)
{
    const int style = static_cast<int>(state.range(0));
    QString text;
    // A negative value with three-digit degrees, unlike the latitude's two digits.
    FormatLongitude(-123.987654321, style, text);
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseLongitude(text, style));
}
BENCHMARK(BM_ParseLongitude)->Arg(0)->Arg(1)->Arg(2);

void BM_NmeaFieldConversion(benchmark::State& state)
{
    // In the NMEA form of degrees and minutes this is 49 degrees 16.45 minutes, about 49.27417
    // degrees.
    double v = 4916.45;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DegreesToNmea(NmeaToDegrees(v)));
        v += 1e-5;
    }
}
BENCHMARK(BM_NmeaFieldConversion);

// An array and not a pointer, so sizeof gives the text's length plus the closing zero.
const char kGga[] = "$GPGGA,132820.60,4134.49821229,N,09345.03351845,W,2,09,1.0,278.020,M,-31.442,M,7.6,0133*7E";

void BM_VerifySentenceChecksum(benchmark::State& state)
{
    const std::string sentence = kGga;
    for (auto _ : state)
        benchmark::DoNotOptimize(VerifySentenceChecksum(sentence));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sentence.size()));
}
BENCHMARK(BM_VerifySentenceChecksum);

void BM_VerifySentenceChecksumWide(benchmark::State& state)
{
    // Widened outside the loop, so that only the checksum is timed.
    const QString sentence = QString::fromLatin1(kGga);
    for (auto _ : state)
        benchmark::DoNotOptimize(VerifySentenceChecksum(sentence));
}
BENCHMARK(BM_VerifySentenceChecksumWide);

void BM_InsertSentenceChecksum(benchmark::State& state)
{
    char buffer[sizeof kGga];
    for (auto _ : state) {
        std::memcpy(buffer, kGga, sizeof kGga);
        // The last four bytes are *7E and the closing zero. Three stars replace the first three
        // and the zero stays. Both copies run in every round because the call writes into the
        // buffer, and they are part of the time.
        std::memcpy(buffer + sizeof kGga - 4, "***", 3);
        InsertSentenceChecksum(buffer);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_InsertSentenceChecksum);

void BM_InsertSentenceChecksumString(benchmark::State& state)
{
    std::string base = kGga;
    // The same three characters as in the buffer variant; size() leaves out the closing zero,
    // hence 3 and not 4.
    base.replace(base.size() - 3, 3, "***");
    for (auto _ : state) {
        // A fresh copy for each call, so its allocation is timed too.
        std::string sentence = base;
        InsertSentenceChecksum(sentence);
        benchmark::DoNotOptimize(sentence.data());
    }
}
BENCHMARK(BM_InsertSentenceChecksumString);

} // namespace

// Numbers as the data files write them: depths with 2 decimals, latitudes with 8, grid
// coordinates with 3; the values vary in their last digits as measured values do.
void BM_FormatFixedC(benchmark::State& state)
{
    const int decimals = static_cast<int>(state.range(0));
    const double base = decimals == 8 ? 52.123456789 : decimals == 3 ? 5762000.123 : 12.34;
    char out[kFixedTextMax];
    std::uint64_t i = 0;
    for (auto _ : state) {
        // The offset runs from 0 to about 1.00014 and starts again after 100003 values. With 8
        // decimals the text changes at each step, with 2 only about every thousand steps.
        const double v = base + static_cast<double>(i++ % 100003) * 1.000123e-5;
        benchmark::DoNotOptimize(FormatFixedC(out, v, decimals));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FormatFixedC)->Arg(2)->Arg(3)->Arg(8);

// Numbers of different lengths in turn, as the fields of a line come: a latitude and a longitude
// with 8 decimals, a time and a latency with 3.
void BM_FormatFixedCMixed(benchmark::State& state)
{
    // The two tables go together by index: value k is written with kDecimals[k].
    static const double kBase[4] = {52.123456789, 4.987654321, 1700000000.123, 0.05};
    static const int kDecimals[4] = {8, 8, 3, 3};
    char out[kFixedTextMax];
    std::uint64_t i = 0;
    for (auto _ : state) {
        const int k = static_cast<int>(i % 4);
        // Dividing i by 4 gives the four fields of one line the same offset: i = 4 to 7 all use
        // step 1, and i = 6 formats the time with it.
        const double v = kBase[k] + static_cast<double>((i >> 2) % 100003) * 1.000123e-5;
        benchmark::DoNotOptimize(FormatFixedC(out, v, kDecimals[k]));
        ++i;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FormatFixedCMixed);

BENCHMARK_MAIN();

// The depth median filter and the position smoothing against SciPy's median_filter and
// uniform_filter1d (edge values repeated: mode 'nearest') on the same series.
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <memory>

#include "support/TestSupport.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"

namespace {

// A Python with SciPy: the one on the PATH, else the system's own (the Debian package
// python3-scipy installs into it). Empty when there is none.
QString ScipyPython()
{
    // Finding an interpreter is not enough, so each candidate must import scipy.ndimage and exit
    // with code 0. A first python3 without SciPy, such as one in a virtual environment, falls
    // through to the second.
    for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        int code = -1;
        bvtest::RunProgram(candidate, {QStringLiteral("-c"), QStringLiteral("import scipy.ndimage")}, {}, &code);
        if (code == 0)
            return candidate;
    }
    return QString();
}

// This is a macro because it declares the variable in the test's own scope, and because GTEST_FAIL
// and GTEST_SKIP return from the function they stand in. It therefore fits only in a function
// returning void, and must come before the first use of the variable.
#define REQUIRE_SCIPY(python)                                                                               \
    BV_REQUIRE_PEER("python3");                                                                             \
    const QString python = ScipyPython();                                                                   \
    if (python.isEmpty()) {                                                                                 \
        if (bvtest::PeersRequired())                                                                        \
            GTEST_FAIL() << "SciPy is missing: install python3-scipy (scripts/install-deps.sh)";           \
        GTEST_SKIP() << "SciPy is missing (python3-scipy)";                                                \
    }

// Runs SciPy's filter over the values (one per line on standard input).
std::vector<double> Scipy(const QString& python, const char* call, const std::vector<double>& values, unsigned window)
{
    QByteArray input;
    // 17 significant digits are enough for a double to survive the trip through text unchanged,
    // and repr does the same on the way back. The exact comparisons of the median tests depend on
    // this.
    for (double v : values)
        input += QByteArray::number(v, 'g', 17) + '\n';
    // The call is a Python expression over x, the values, and w, the window; window 9 gives the
    // line "w = 9".
    const QString script = QStringLiteral(
        "import sys, numpy\n"
        "from scipy.ndimage import median_filter, uniform_filter1d\n"
        "x = numpy.array([float(l) for l in sys.stdin.read().split()], dtype=numpy.float64)\n"
        "w = %1\n"
        "y = %2\n"
        "sys.stdout.write('\\n'.join(repr(float(v)) for v in y))\n").arg(window).arg(QLatin1String(call));
    int code = -1;
    const QByteArray out = bvtest::RunProgram(python, {QStringLiteral("-c"), script}, input, &code);
    // ASSERT_EQ cannot be used in a function that returns a value. After a failed run the callers'
    // size checks stop the test before any element is compared.
    EXPECT_EQ(code, 0);
    std::vector<double> result;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty())
            result.push_back(line.toDouble());
    return result;
}

// Depth-like values with spikes, deterministic.
std::vector<double> Series(std::size_t count, double base, double swing)
{
    std::vector<double> v(count);
    std::uint32_t s = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        // The unsigned 32-bit product wraps around, which is well defined, so every run gives the
        // same series.
        s = s * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1, so the
        // noise lies in [-0.5, 0.5).
        const double noise = static_cast<double>(s >> 8) / 16777216.0 - 0.5;
        v[i] = base + swing * std::sin(static_cast<double>(i) / 50.0) + noise + ((s >> 4) % 97 == 0 ? 25.0 : 0.0);
        v[i] = std::round(v[i] * 1000.0) / 1000.0;
    }
    return v;
}

} // namespace

TEST(RawFileFiltersPeer, MedianFilterMatchesScipyOnLongSeries)
{
    REQUIRE_SCIPY(python);
    // More than 65535 values: the count is not cut to 16 bits.
    struct Case {
        std::size_t count;
        // Cut to 16 bits, 70001 would become 4465 and leave the rest unfiltered. With 255 values
        // and window 255 only the middle element, index 127, has a window that needs no repeated
        // edge value.
        unsigned window;
    } cases[] = {{70001, 7}, {3000, 255}, {255, 255}, {10, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " values, window " << c.window);
        const std::vector<double> input = Series(c.count, 20.0, 5.0);
        std::vector<double> ours = input;
        // The filter works in place, so it gets a copy and SciPy still receives the unfiltered
        // input.
        MedianFilter(ours.data(), static_cast<std::uint32_t>(ours.size()), c.window);
        const std::vector<double> theirs = Scipy(python, "median_filter(x, size=w, mode='nearest')", input, c.window);
        ASSERT_EQ(theirs.size(), ours.size());
        // Exact equality holds because the windows are odd: the median is then one of the input
        // values, with no arithmetic to round it.
        EXPECT_EQ(ours, theirs);
    }
}

TEST(RawFileFiltersPeer, DepthFilterOfAFileMatchesScipy)
{
    REQUIRE_SCIPY(python);
    const std::vector<double> hi = Series(66000, 30.0, 8.0);
    CRawDataFile file;
    for (std::size_t i = 0; i < hi.size(); ++i) {
        auto* d = new CRawDataDepth;
        d->flags = 0x2;
        // Times rise with the index, in line with the comparison below, which pairs records[i]
        // with element i of the series.
        d->time = static_cast<double>(i);
        d->depthHi = hi[i];
        file.AddRecord(d);
    }
    EXPECT_EQ(file.MedianFilterDepthHi(9), 0);
    const std::vector<double> theirs = Scipy(python, "median_filter(x, size=w, mode='nearest')", hi, 9);
    ASSERT_EQ(theirs.size(), hi.size());
    // Differences are counted and checked once, so a broken filter gives one failure instead of up
    // to 66000.
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < hi.size(); ++i)
        mismatches += static_cast<CRawDataDepth*>(file.records[i])->depthHi != theirs[i];
    EXPECT_EQ(mismatches, 0u);
}

TEST(RawFileFiltersPeer, SmoothPositionsMatchesUniformFilter)
{
    REQUIRE_SCIPY(python);
    const std::vector<double> east = Series(5000, 612345.0, 300.0);
    const std::vector<double> north = Series(5000, 5934567.0, 150.0);
    for (unsigned window : {3u, 31u, 255u}) {
        SCOPED_TRACE(window);
        // Smoothing overwrites the positions, so each window needs a freshly filled file;
        // otherwise the second window would smooth already smoothed values.
        CRawDataFile file;
        for (std::size_t i = 0; i < east.size(); ++i) {
            auto* p = new CRawDataPosition;
            p->flags = 0x3;
            p->easting = east[i];
            p->northing = north[i];
            file.AddRecord(p);
        }
        ASSERT_EQ(file.SmoothPositions(window), 0);
        const std::vector<double> e = Scipy(python, "uniform_filter1d(x, w, mode='nearest')", east, window);
        const std::vector<double> n = Scipy(python, "uniform_filter1d(x, w, mode='nearest')", north, window);
        ASSERT_EQ(e.size(), east.size());
        ASSERT_EQ(n.size(), north.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < east.size(); ++i) {
            const auto* p = static_cast<CRawDataPosition*>(file.records[i]);
            worst = std::max({worst, std::fabs(p->easting - e[i]), std::fabs(p->northing - n[i])});
        }
        // Averages depend on the order of the additions, so a tolerance replaces equality. Doubles
        // near 5934567 lie about 1e-9 apart, which leaves room for roughly a thousand such steps.
        EXPECT_LT(worst, 1e-6);
    }
}

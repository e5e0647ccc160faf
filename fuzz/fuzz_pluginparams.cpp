// The parameter helpers compiled into every plug-in: key=value device parameters (read and
// set), comma splitting, the checksum test and the "ET" depth line, fed with arbitrary text.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "FuzzSupport.h"
#include "framework/PluginHelpers.h"

namespace {

// True when the text holds no '=', no separator and no white space; empty text passes. Only such
// keys and values are held to the read-back check, as those characters have a meaning of their own
// in the parameter text.
bool Plain(const QString& text, const QString& separators)
{
    for (QChar c : text)
        if (c == QLatin1Char('=') || separators.contains(c) || c.isSpace())
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    FuzzedDataProvider in(data, size);
    const QString separators = QString::fromUtf8(in.ConsumeRandomLengthString(3));
    const QString key = QString::fromUtf8(in.ConsumeRandomLengthString(12));
    const QString value = QString::fromUtf8(in.ConsumeRandomLengthString(16));
    const int code = in.ConsumeIntegral<int>();
    const std::string rest = in.ConsumeRemainingBytesAsString();
    QString parameters = QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size()));

    QString out;
    GetParameter(parameters, out, key, QStringLiteral("default"), separators);
    (void)GetParameterInt(parameters, key, 3);
    (void)GetParameterDouble(parameters, key, 2.5);
    (void)GetErrorText(code, out);
    (void)WideToAnsi(parameters);
    (void)IsSentenceChecksumValid(parameters);

    // A key set to a value reads back as that value.
    const QString seps = separators.isEmpty() ? QStringLiteral(";") : separators;
    // Setting runs for every key and value, even those the condition below leaves out of the
    // comparison.
    SetParameter(parameters, key, value, separators);
    // With no separators given, the text is judged against ";" instead.
    if (!key.isEmpty() && !seps.contains(QLatin1Char('=')) && Plain(key, seps) && Plain(value, seps)) {
        GetParameter(parameters, out, key, QStringLiteral("unset"), separators);
        if (out != value) {
            std::fprintf(stderr, "key [%s] value [%s] read [%s] from [%s]\n", qUtf8Printable(key),
                         qUtf8Printable(value), qUtf8Printable(out), qUtf8Printable(parameters));
            // A string literal is never null, so its negation is false and the check fails
            // whenever this line is reached.
            BV_FUZZ_CHECK(!"a parameter reads back as it was set");
        }
    }

    // Comma fields; the text is cut in place at its first CR or LF.
    std::vector<char> text(rest.begin(), rest.end());
    // The input bytes carry no terminator; with nothing left over, the text is just this zero.
    text.push_back('\0');
    // Starting at -1 shows whether the count is set even when no fields come back.
    int count = -1;
    char** fields = SplitString(text.data(), &count);
    BV_FUZZ_CHECK(count >= 0);
    if (fields) {
        for (int i = 0; i < count; ++i)
            BV_FUZZ_CHECK(fields[i] != nullptr);
        // The array holds one entry more than the count: for 2 fields, fields[2] is the null that
        // ends it.
        BV_FUZZ_CHECK(fields[count] == nullptr);
    }
    // Called for a null result as well.
    FreeSplitString(fields);

    // A fresh copy, since the split has cut the other one.
    std::vector<char> line(rest.begin(), rest.end());
    line.push_back('\0');
    double low = 0.0, high = 0.0;
    int lowValid = 0, highValid = 0, mark = 0;
    ParseEtDepthLine(line.data(), &low, &high, &lowValid, &highValid, &mark);
    // Once more with no outputs wanted: each pointer may be null.
    ParseEtDepthLine(line.data(), nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> numeric(rest.begin(), rest.end());
    numeric.push_back('\0');
    KeepNumericChars(numeric.data());
    return 0;
}

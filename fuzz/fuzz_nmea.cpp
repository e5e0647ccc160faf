// NMEA 0183 helpers: checksums (test and insertion, over every text type), field splitting,
// tokens, options and the small code tables, fed with arbitrary sentences.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "foundation/HelperText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    FuzzedDataProvider in(data, size);
    const std::string delimiters = in.ConsumeRandomLengthString(4);
    const int index = in.ConsumeIntegralInRange<int>(-2, 40);
    const int number = in.ConsumeIntegral<int>();
    const std::string sentence = in.ConsumeRemainingBytesAsString();
    const QByteArray bytes(sentence.data(), static_cast<qsizetype>(sentence.size()));
    const QString latin = QString::fromLatin1(bytes);

    // The checksum test gives the same answer whatever type carries the sentence.
    const bool valid = VerifySentenceChecksum(sentence.data(), sentence.size());
    BV_FUZZ_CHECK(VerifySentenceChecksum(std::string_view(sentence)) == valid);
    BV_FUZZ_CHECK(VerifySentenceChecksum(bytes) == valid);
    if (std::memchr(sentence.data(), 0, sentence.size()) == nullptr)
        BV_FUZZ_CHECK(VerifySentenceChecksum(sentence.c_str()) == valid);
    (void)VerifySentenceChecksum(latin);
    (void)VerifySentenceChecksum(QString::fromUtf8(bytes));

    // A sentence ending in the placeholder carries a valid checksum once it is filled in.
    std::string filled = sentence;
    InsertSentenceChecksum(filled);
    if (sentence.size() >= 6 && sentence.find("***") == sentence.size() - 3)
        BV_FUZZ_CHECK(VerifySentenceChecksum(std::string_view(filled)));
    QByteArray filledBytes = bytes;
    InsertSentenceChecksum(filledBytes);
    QString filledText = latin;
    InsertSentenceChecksum(filledText);
    std::vector<char> buffer(sentence.begin(), sentence.end());
    buffer.push_back('\0');
    InsertSentenceChecksum(buffer.data());

    // Fields; the splitter cuts the text in place at its first CR or LF.
    std::vector<char> split(sentence.begin(), sentence.end());
    split.push_back('\0');
    int count = -1;
    char** fields = SplitString(split.data(), delimiters.c_str(), &count);
    BV_FUZZ_CHECK(count >= 0);
    if (fields) {
        for (int i = 0; i < count; ++i)
            BV_FUZZ_CHECK(fields[i] != nullptr);
        BV_FUZZ_CHECK(fields[count] == nullptr);
    }
    FreeSplitString(fields);

    const QString delims = QString::fromLatin1(delimiters.data(), static_cast<qsizetype>(delimiters.size()));
    QString token;
    GetToken(latin, token, index, delims.isEmpty() ? QStringLiteral(",") : delims);
    QString option;
    GetOptionString(latin, option, token, QStringLiteral("default"), delims);
    (void)GetOptionDouble(latin, token, 1.5);
    (void)GetOptionLong(latin, token, 7);

    (void)FixQualityFromGga(number);
    for (char c : sentence.substr(0, 8))
        (void)ChannelFromCode(c);
    if (!latin.isEmpty())
        (void)ChannelFromCode(latin.front());
    return 0;
}

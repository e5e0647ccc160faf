// Every line through every decoder of the multi-format, ELAC and Innerspace sounders, with each
// of their protocols and units, and the same bytes as an annotation text through their frames.
#include <algorithm>
#include <string>

#include "SounderFuzz.h"
#include "framework/sounder/MultiFormatDecoders.h"

namespace {

using bvsounder::SounderReading;

// For decoders that must mark the line as traced whatever it holds, even when it is empty or gives
// no depth.
void CheckTraced(const SounderReading& r)
{
    bvfuzz::CheckReading(r);
    BV_FUZZ_CHECK(r.trace);
}

// A single-channel sounder: the high channel or nothing.
void CheckHighOnly(const SounderReading& r)
{
    CheckTraced(r);
    BV_FUZZ_CHECK(r.flags == 0 || r.flags == bvsounder::kDepthHi);
}

// Plain char may be signed: without the cast a byte such as 0xE9 would be negative, fall below
// 0x20 and count as a control character.
bool Controlled(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F;
}

// The size test comes first so that head and tail cannot overlap and the text length cannot wrap
// below zero. A 10-byte frame with a 2-byte head and a 1-byte tail leaves 7 bytes of text, and the
// limit applies to those alone.
void CheckFrame(const std::string& frame, const std::string& head, const std::string& tail, std::size_t limit)
{
    BV_FUZZ_CHECK(frame.size() >= head.size() + tail.size());
    BV_FUZZ_CHECK(frame.compare(0, head.size(), head) == 0);
    BV_FUZZ_CHECK(frame.compare(frame.size() - tail.size(), tail.size(), tail) == 0);
    const std::string text = frame.substr(head.size(), frame.size() - head.size() - tail.size());
    BV_FUZZ_CHECK(text.size() <= limit);
    BV_FUZZ_CHECK(std::none_of(text.begin(), text.end(), Controlled));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);

    for (long protocol = 0; protocol <= 4; ++protocol) {
        const SounderReading syqwest = bvsounder::DecodeSyqwestSounder(line, protocol);
        CheckTraced(syqwest);
        BV_FUZZ_CHECK(syqwest.flags != 3 || protocol == 3);   // one channel per line but DESO's
        const SounderReading reson = bvsounder::DecodeResonSounder(line, protocol);
        CheckTraced(reson);
        // Both channels in one reading are accepted for protocol 2 only.
        BV_FUZZ_CHECK(reson.flags != 3 || protocol == 2);
        CheckHighOnly(bvsounder::DecodeSouth(line, protocol));
        CheckHighOnly(bvsounder::DecodeMarineAltimeter(line, protocol));
    }
    CheckTraced(bvsounder::DecodeSounder4100(line));
    CheckHighOnly(bvsounder::DecodeSounder4300(line));
    for (long units = 0; units <= 1; ++units) {
        const SounderReading r = bvsounder::DecodeInnerspaceSounder(line, units);
        bvfuzz::CheckReading(r);
        // The sixth character alone decides the trace: "ABCDE0" is traced, "ABCDE1" and any line
        // of five characters or fewer are not.
        BV_FUZZ_CHECK(r.trace == (size > 5 && line[5] == '0'));
        BV_FUZZ_CHECK(r.flags == 0 || (r.flags == bvsounder::kDepthHi && r.trace));
    }
    // A line that passes may have no star; if it has one, the last must leave exactly two
    // characters after it, at index 7 in a line of 10.
    if (bvsounder::SentenceChecksumPasses(line)) {
        const std::size_t star = line.rfind('*');
        BV_FUZZ_CHECK(size > 5 && (star == std::string_view::npos || star == size - 3));
    }

    // The bytes as UTF-16 annotation text.
    std::u16string text(size / 2, u'\0');
    // Low byte first, so 41 00 becomes 0x0041; an odd last byte is left out.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::string syqwest = bvsounder::FrameAnnotation(bvsounder::AnnotationFrame::Syqwest, text);
    CheckFrame(syqwest, std::string("\x06\x01", 2), "\x04", 44);
    BV_FUZZ_CHECK(std::none_of(syqwest.begin(), syqwest.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
    // The line ends in the tail are cut off before the control character test, so only the
    // annotation itself must be free of them.
    CheckFrame(bvsounder::FrameAnnotation(bvsounder::AnnotationFrame::Reson, text), "TX", "\r\nEM3\r\n", 75);
    // The event mark is a fixed frame: the text must not change it.
    BV_FUZZ_CHECK(bvsounder::FrameAnnotation(bvsounder::AnnotationFrame::EventMark, text) == "Z\r\n");
    return 0;
}

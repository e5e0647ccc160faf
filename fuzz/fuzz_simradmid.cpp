// Simrad single depth lines in metres and feet.
#include "SounderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned choice = bvfuzz::ChoiceOf(data, size);
    const std::string_view line = bvfuzz::LineOf(data, size);
    const bvsounder::SounderReading r = bvsounder::DecodeSimradMid(line, choice & 1);
    bvfuzz::CheckReading(r);
    BV_FUZZ_CHECK(r.flags == 0 || r.flags == bvsounder::kDepthHi);
    // The annotation frame of the same sounder: no text byte may end the frame early.
    std::u16string text;
    for (char c : line)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c) * (choice | 1)));
    const std::string frame = bvsounder::FrameAnnotation(bvsounder::AnnotationFrame::SimradMid, text);
    BV_FUZZ_CHECK(frame.size() >= 2 && frame.size() <= 77);
    BV_FUZZ_CHECK(frame.find_first_of("\r\n") == frame.size() - 2);
    return 0;
}

// Datagrams of the Ethernet echosounders: every input goes through each decoder (the UDP
// sounder's kinds, depth, sample blocks and their echo blocks; the imaging sounder's sounder
// and navigation datagrams; the ODOM datagrams), and every result stays within the input.
#include <cstring>

#include "FuzzSupport.h"
#include "framework/sounder/SounderDatagrams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bvsounder::Bytes d(data, size);

    bvsounder::ClassifyKongsberg(d);
    if (const auto depth = bvsounder::DecodeKongsbergDepth(d))
        BV_FUZZ_CHECK(size >= bvsounder::kKongsbergDepthSize);
    const bvsounder::KongsbergSamples samples = bvsounder::SplitKongsbergSamples(d);
    BV_FUZZ_CHECK(samples.blocks.size() <= 2);
    static bvsounder::CKongsbergEchoScale scale;
    for (const bvsounder::KongsbergBlock& block : samples.blocks) {
        BV_FUZZ_CHECK(block.length <= bvsounder::kKongsbergBlockMax && block.length <= size);
        BV_FUZZ_CHECK(block.samples.data() >= data && block.samples.data() + block.samples.size() <= data + size);
        const std::vector<std::uint8_t> echo = scale.Build(block, 2, 1);
        BV_FUZZ_CHECK(echo.size() == bvsounder::kEchoHeaderSize + block.samples.size());
        BV_FUZZ_CHECK(bvsounder::EchoBlockFits(echo));
    }

    const bvsounder::CeeDatagram cee = bvsounder::DecodeCeeSounder(d);
    if (cee.sounding)
        BV_FUZZ_CHECK(cee.header && !cee.lied && bvsounder::EchoBlockFits(d));
    if (const auto nav = bvsounder::DecodeCeeNavigation(d))
        BV_FUZZ_CHECK(!nav->sentence.empty() && nav->sentence.size() < size);

    const bvsounder::OdomDatagram odom = bvsounder::DecodeOdomEthernet(d);
    if (odom.depth) {
        BV_FUZZ_CHECK(odom.echo.size() == size + 4);
        BV_FUZZ_CHECK(bvsounder::EchoBlockFits(odom.echo));
        BV_FUZZ_CHECK(std::memcmp(odom.echo.data(), data, 46) == 0);
    }
    if (odom.sentence)
        BV_FUZZ_CHECK(odom.sentence->size() + 18 <= size);
    return 0;
}

// Echo blocks built by the sounder side and read back by the host's echogram reader.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "acquisition/RawDataBin.h"
#include "echogram/EchoBin.h"
#include "framework/sounder/EchoBlock.h"

using namespace bvsounder;

TEST(EchoBlock, HeaderFieldsAreBigEndianAndTheHostReadsThemBack)
{
    // The time 0x01020304 has four different bytes, so any swap in byte order shows at offsets 14
    // to 17.
    CEchoBlockHeader header;
    header.Tag("ABCD").Separator(',').Channel('2').RangeUnit('C').DepthUnit('M')
        .TimeOfDayMs(0x01020304u).Depth(1250).Depth2(0).Range(2000);
    const std::vector<std::uint16_t> samples{0x0102, 0xFFF0, 0x0000};
    const std::vector<std::uint8_t> block = BuildEchoBlock(header, samples);
    // Two bytes for each of the three samples follow the header, so the block is the header size
    // plus 6.
    ASSERT_EQ(block.size(), kEchoHeaderSize + 2 * samples.size());

    EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 8),
              (std::vector<std::uint8_t>{'A', 'B', 'C', 'D', ',', '2', 'C', 'M'}));
    EXPECT_EQ(block[14], 0x01);
    EXPECT_EQ(block[17], 0x04);
    EXPECT_EQ(block[20], 0x04); // 1250 = 0x04E2
    EXPECT_EQ(block[21], 0xE2);
    EXPECT_EQ(block[36], 0x07); // 2000 = 0x07D0
    EXPECT_EQ(block[37], 0xD0);
    // Bytes 51 and 53 are the low halves of two big-endian 16-bit fields: the sample count at 50
    // and the bytes per sample at 52.
    EXPECT_EQ(block[51], 3);
    EXPECT_EQ(block[53], 2);
    EXPECT_EQ(block[kEchoHeaderSize + 2], 0xFF);
    EXPECT_EQ(block[kEchoHeaderSize + 3], 0xF0);

    const CEchoHeader read = CEchoHeader::FromBytes(block.data());
    EXPECT_EQ(read.channel, '2');
    EXPECT_EQ(read.rangeUnit, 'C');
    EXPECT_EQ(read.depthUnit, 'M');
    EXPECT_EQ(read.timeOfDay, 0x01020304u);
    EXPECT_EQ(read.depth, 1250u);
    EXPECT_EQ(read.rangeEnd, 2000u);
    EXPECT_EQ(read.sampleCount, 3u);
    EXPECT_EQ(read.bytesPerSample, 2u);
}

TEST(EchoBlock, EightBitSamplesAndTheSampleLimit)
{
    const std::vector<std::uint8_t> bytes{1, 2, 250};
    // The element type of the samples selects their width: a vector of bytes gives one byte per
    // sample in the block.
    const std::vector<std::uint8_t> block = BuildEchoBlock(CEchoBlockHeader().Channel('1'), bytes);
    ASSERT_EQ(block.size(), kEchoHeaderSize + 3);
    EXPECT_EQ(block[53], 1);
    EXPECT_EQ(block[kEchoHeaderSize + 2], 250);

    // The limit is inclusive. One sample more gives an empty block, not a shortened one.
    EXPECT_EQ(BuildEchoBlock(CEchoBlockHeader(), std::vector<std::uint16_t>(kMaxEchoSamples)).size(),
              kEchoHeaderSize + 2 * kMaxEchoSamples);
    EXPECT_TRUE(BuildEchoBlock(CEchoBlockHeader(), std::vector<std::uint16_t>(kMaxEchoSamples + 1)).empty());
    // An empty block, which is how a refused build comes back, gives a null record, so callers
    // must test the pointer before using it.
    EXPECT_EQ(NewEchoRecord({}), nullptr);

    std::unique_ptr<CRawDataBin> record(NewEchoRecord(block));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->size, block.size());
    EXPECT_EQ(record->data[kEchoHeaderSize + 1], 2);
}

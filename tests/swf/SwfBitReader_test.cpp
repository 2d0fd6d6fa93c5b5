// The bit reader over a movie image: bit fields across byte boundaries, signs,
// byte-aligned reads, and reads that run into the end of the readable bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "swf/SwfBitReader.h"

namespace {

// A reader of the first `readable` bytes; the rest are guard bytes it must
// never hand out.
CSwfBitReader ReaderOf(const std::vector<uint8_t>& bytes, uint32_t readable) {
    return CSwfBitReader(ByteSpan(bytes.data(), readable));
}

// Bit i (most significant first) of bytes, zero past `readable` bytes.
uint32_t BitAt(const std::vector<uint8_t>& bytes, uint32_t readable, uint32_t i) {
    if (i / 8 >= readable) return 0;
    return (bytes[i / 8] >> (7 - i % 8)) & 1u;
}

const std::vector<uint8_t> kBytes = {0xA5, 0x3C, 0xF0, 0x0F, 0x81, 0x7E, 0xC3, 0x5A, 0x99, 0x66, 0xFF, 0x00, 0x12, 0x34};

TEST(SwfBitReader, FieldsOfAnyWidthMatchTheBitString) {
    const std::vector<std::vector<int>> widthRuns = {
        {1, 1, 1, 1, 1, 1, 1, 1, 8, 16},
        {3, 5, 7, 9, 11, 13, 15, 17},
        {32, 32, 32},
        {5, 32, 27, 32},
        {31, 1, 2, 30, 4, 20},
        {4, 0, 4, 0, 0, 8},
        {13, 17, 19, 23, 29},  // the last field runs past the readable bytes
    };
    for (uint32_t readable : {14u, 9u}) {
        for (const auto& widths : widthRuns) {
            SCOPED_TRACE(testing::Message() << "readable " << readable << ", run starting " << widths[0]);
            CSwfBitReader swf = ReaderOf(kBytes, readable);
            uint32_t bit = 0;
            for (int width : widths) {
                uint32_t expected = 0;
                for (int k = 0; k < width; ++k) expected = (expected << 1) | BitAt(kBytes, readable, bit + k);
                ASSERT_EQ(swf.GetBits(width), expected) << "field of " << width << " bits at bit " << bit;
                bit += width;
                EXPECT_EQ(swf.Overrun(), bit > readable * 8);
                EXPECT_LE(swf.Position(), readable);
                EXPECT_EQ(swf.Position(), std::min((bit + 7) / 8, readable));
            }
        }
    }
}

TEST(SwfBitReader, SignedFieldsAreSignExtended) {
    const struct {
        std::vector<uint8_t> bytes;
        int width;
        int32_t value;
    } cases[] = {
        {{0x80}, 1, -1},
        {{0x00}, 1, 0},
        {{0x40}, 2, 1},
        {{0xC0}, 2, -1},
        {{0x80, 0x00}, 16, -32768},
        {{0x7F, 0xFF}, 16, 32767},
        {{0xFF, 0xFF, 0xFF, 0xFE}, 31, -1},
        {{0x80, 0x00, 0x00, 0x00}, 31, -(1 << 30)},
        {{0x80, 0x00, 0x00, 0x00}, 32, INT32_MIN},
        {{0xFF}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        CSwfBitReader swf = ReaderOf(c.bytes, static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(swf.GetSBits(c.width), c.value);
        EXPECT_FALSE(swf.Overrun());
    }
}

TEST(SwfBitReader, ZeroWidthReadsConsumeNothing) {
    CSwfBitReader swf = ReaderOf(kBytes, 14);
    swf.GetBits(3);
    EXPECT_EQ(swf.GetBits(0), 0u);
    EXPECT_EQ(swf.GetSBits(0), 0);
    EXPECT_EQ(swf.GetBits(5), 0x05u);  // the rest of 0xA5
    EXPECT_EQ(swf.Position(), 1u);
}

TEST(SwfBitReader, ByteAlignedReadsDropPendingBits) {
    CSwfBitReader swf = ReaderOf(kBytes, 14);
    swf.GetBits(3);
    EXPECT_EQ(swf.ReadU16(), 0xF03Cu);  // starts at the byte after the one the bits came from
    swf.GetBits(1);
    EXPECT_EQ(swf.ReadU32(), 0x5AC37E81u);
    swf.GetBits(7);
    swf.Skip(1);
    EXPECT_EQ(swf.Position(), 10u);
    EXPECT_EQ(swf.GetBits(8), 0xFFu);
    EXPECT_FALSE(swf.Overrun());
}

TEST(SwfBitReader, ReadsStopAtTheEndOfTheReadableBytes) {
    const std::vector<uint8_t> guarded = {0x12, 0x34, 0x56, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    const struct {
        const char* name;
        uint32_t readable;
        uint32_t (*read)(CSwfBitReader&);
        uint32_t value;
    } cases[] = {
        {"ReadU32 with 3 bytes left", 3, [](CSwfBitReader& s) { return s.ReadU32(); }, 0x00563412u},
        {"ReadU16 with 1 byte left", 1, [](CSwfBitReader& s) { return s.ReadU16(); }, 0x0012u},
        {"ReadU16 with nothing left", 0, [](CSwfBitReader& s) { return s.ReadU16(); }, 0u},
        {"GetBits(32) with 2 bytes left", 2, [](CSwfBitReader& s) { return s.GetBits(32); }, 0x12340000u},
        {"GetBits(4) with nothing left", 0, [](CSwfBitReader& s) { return s.GetBits(4); }, 0u},
        {"Skip past the end", 3, [](CSwfBitReader& s) { s.Skip(4); return s.GetBits(8); }, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSwfBitReader swf = ReaderOf(guarded, c.readable);
        EXPECT_EQ(c.read(swf), c.value);
        EXPECT_TRUE(swf.Overrun());
        EXPECT_EQ(swf.Position(), c.readable);
        EXPECT_EQ(swf.GetBits(16), 0u);  // and stays at the end
        EXPECT_EQ(swf.Position(), c.readable);
    }
}

// A skip that ends exactly at the end of the data is whole; only the read
// after it runs over.
TEST(SwfBitReader, SkipEndingAtTheEndIsNoOverrun) {
    for (uint32_t readable : {0u, 1u, 4u}) {
        SCOPED_TRACE(readable);
        CSwfBitReader swf = ReaderOf(kBytes, readable);
        swf.GetBits(readable ? 3 : 0);
        swf.Skip(readable ? readable - 1 : 0);
        EXPECT_EQ(swf.Position(), readable);
        EXPECT_FALSE(swf.Overrun());
        EXPECT_EQ(swf.ReadU16(), 0u);
        EXPECT_TRUE(swf.Overrun());
        EXPECT_EQ(swf.Position(), readable);
    }
}

TEST(SwfBitReader, ASkipPastTheEndReadsNothingMore) {
    CSwfBitReader swf = ReaderOf(kBytes, 4);
    swf.Skip(9);  // as over a tag whose length runs past the image
    EXPECT_EQ(swf.ReadU32(), 0u);
    EXPECT_EQ(swf.GetBits(12), 0u);
    EXPECT_TRUE(swf.Overrun());
    EXPECT_EQ(swf.Position(), 4u);

    CSwfBitReader empty;  // no bytes at all
    EXPECT_EQ(empty.GetBits(32), 0u);
    EXPECT_EQ(empty.ReadU16(), 0u);
    EXPECT_EQ(empty.ReadRect(), SwfRect{});
    EXPECT_FALSE(empty.ReadString().has_value());
    EXPECT_TRUE(empty.Overrun());
}

// A name ends at its zero byte; one without it is no name.
TEST(SwfBitReader, NamesEndAtTheirZeroByte) {
    const std::vector<uint8_t> bytes = {'a', 'b', 0, 'c', 0, 'd', 'e'};
    CSwfBitReader swf = ReaderOf(bytes, 7);
    EXPECT_EQ(swf.ReadString(), std::optional<std::string_view>("ab"));
    EXPECT_EQ(swf.ReadString(), std::optional<std::string_view>("c"));
    EXPECT_FALSE(swf.Overrun());
    EXPECT_EQ(swf.ReadString(), std::nullopt);
    EXPECT_TRUE(swf.Overrun());
}

TEST(SwfBitReader, RectFieldsInOrder) {
    // Nbits 6: Xmin -1, Xmax 31, Ymin -32, Ymax 5, then padding.
    // 00110 111111 011111 100000 000101 0
    const std::vector<uint8_t> bytes = {0x37, 0xEF, 0xC0, 0x28, 0xAB};
    CSwfBitReader swf = ReaderOf(bytes, 5);
    const SwfRect rect = swf.ReadRect();
    EXPECT_EQ(rect.xMin, -1);
    EXPECT_EQ(rect.xMax, 31);
    EXPECT_EQ(rect.yMin, -32);
    EXPECT_EQ(rect.yMax, 5);
    EXPECT_EQ(swf.ReadU16(), 0xABu);  // the next aligned read starts after the last byte touched
    EXPECT_TRUE(swf.Overrun());
}

}  // namespace

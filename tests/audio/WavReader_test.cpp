// The WAV reader behind EncodeWavToMp3 and the sound decoder: header walk,
// sample widening, blocks, 16-bit frames and the end of the sample data.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "audio/WavReader.h"
#include "support/Bytes.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace {

// Runs the WAV reader over small files built in memory and checks what it makes of them. Open
// writes the bytes to a temporary folder and reads the header, which fills format_ and leaves
// file_ at the first sample. Block and frame reads then go on from there with that same file_ and
// format_, so Open has to come first. The parameterised suites below derive from this fixture and
// add only their tables of cases.
class WavReader : public testing::Test {
protected:
    // The body runs before the members are destroyed, so the file is closed while dir_ still
    // exists.
    ~WavReader() override {
        if (file_) std::fclose(file_);
    }

    // Writes the WAV, opens it and reads its header from wherever the file stands.
    bool Open(const Bytes& wav) {
        // The name is the same on each call and file_ is overwritten below, so a test that opens
        // several WAVs must close file_ before the next Open.
        WriteFile(dir_.File("in.wav"), wav);
        file_ = std::fopen(dir_.File("in.wav").c_str(), "rb");
        // Thrown rather than returned, so that a failed setup is not mistaken for a header the
        // reader refused, which gives false.
        if (!file_) throw std::runtime_error("cannot open the test WAV");
        std::fseek(file_, 0, SEEK_END);  // the header is read from the start regardless
        return ReadWavHeader(file_, format_);
    }

    // Frames of every block until the reader reports the end.
    std::vector<int> BlockSizes(int framesPerBlock) {
        std::vector<int> sizes;
        int frames;
        // The closing 0 is recorded too, and so is a -1 for an error: 3000 frames in blocks of
        // 1152 give 1152, 1152, 696, 0. The cap of 100 reads ends the loop if the reader never
        // reports the end.
        do {
            frames = ReadWavBlock(file_, left_.data(), right_.data(), framesPerBlock, format_);
            sizes.push_back(frames);
        } while (frames > 0 && sizes.size() < 100);
        return sizes;
    }

    TempDir dir_;
    FILE* file_ = nullptr;
    WavFormat format_;
    // Filled with a value no case expects, so an entry the reader failed to write shows up in a
    // comparison.
    std::vector<int> left_ = std::vector<int>(kMaxFramesPerBlock, 0x55555555);
    std::vector<int> right_ = std::vector<int>(kMaxFramesPerBlock, 0x55555555);
};

WavSpec Spec(uint16_t channels, uint16_t bits, Bytes samples) {
    WavSpec spec;
    spec.channels = channels;
    spec.bitsPerSample = bits;
    spec.samples = std::move(samples);
    return spec;
}

struct HeaderCase {
    const char* name;
    // A function, so a case can change fields that Spec leaves at their defaults, such as extra
    // chunks or a false data size.
    std::function<WavSpec()> spec;
    // A plain header takes 44 bytes: 12 for RIFF, 8 + 16 for the format chunk, 8 to open the data
    // chunk. A 4-byte fact chunk with its own 8-byte header makes that 56, an 18-byte format chunk
    // 46.
    long firstSampleAt;
    uint32_t width;
    unsigned long sampleCount;  // sample frames declared
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// WavReader already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class WavHeader : public WavReader, public testing::WithParamInterface<HeaderCase> {};

TEST_P(WavHeader, StopsAtTheFirstSampleAndDescribesTheInput) {
    const WavSpec spec = GetParam().spec();
    ASSERT_TRUE(Open(BuildWav(spec)));
    EXPECT_EQ(std::ftell(file_), GetParam().firstSampleAt);
    EXPECT_EQ(format_.channels, spec.channels);
    EXPECT_EQ(format_.sampleRate, spec.sampleRate);
    EXPECT_EQ(format_.bitsPerSample, spec.bitsPerSample);
    EXPECT_EQ(format_.readWidth, GetParam().width);
    EXPECT_EQ(format_.countWidth, GetParam().width);
    // The count follows the declared size, not the bytes present: DataBeyondFile declares 40000
    // bytes at 4 to a frame, so 10000 frames, though the file holds only 100.
    EXPECT_EQ(WavFrameCount(format_), GetParam().sampleCount);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WavHeader,
    testing::Values(
        HeaderCase{"Plain", [] { return Spec(2, 16, Bytes(4000)); }, 44, 2, 1000},
        HeaderCase{"Fact",
                   [] {
                       WavSpec s = Spec(2, 16, Bytes(4000));
                       s.chunksBeforeData = {{"fact", Bytes{0xE8, 0x03, 0, 0}}};
                       return s;
                   },
                   56, 2, 1000},
        HeaderCase{"Format18",
                   [] {
                       WavSpec s = Spec(1, 8, Bytes(300));
                       s.fmtSize = 18;
                       return s;
                   },
                   46, 1, 300},
        HeaderCase{"Stereo24", [] { return Spec(2, 24, Bytes(600)); }, 44, 3, 100},
        HeaderCase{"Mono32", [] { return Spec(1, 32, Bytes(600)); }, 44, 4, 150},
        // Samples narrower than their bytes occupy the next whole byte count.
        HeaderCase{"Mono12", [] { return Spec(1, 12, Bytes(600)); }, 44, 2, 300},
        HeaderCase{"Mono4", [] { return Spec(1, 4, Bytes(600)); }, 44, 1, 600},
        HeaderCase{"DataBeyondFile",
                   [] {
                       WavSpec s = Spec(2, 16, Bytes(400));
                       s.dataSize = 40000;
                       return s;
                   },
                   44, 2, 10000}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

struct ConversionCase {
    const char* name;
    uint16_t channels;
    uint16_t bits;
    Bytes samples;
    // Unsigned, because patterns such as 0x807F0000 do not fit an int and would be a narrowing
    // error in a braced list.
    std::vector<uint32_t> left;
    std::vector<uint32_t> right;  // empty for mono: all zero
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class WavConversion : public WavReader, public testing::WithParamInterface<ConversionCase> {};

TEST_P(WavConversion, WidensToFullScale) {
    const ConversionCase& c = GetParam();
    ASSERT_TRUE(Open(BuildWav(Spec(c.channels, c.bits, c.samples))));
    const int frames = static_cast<int>(c.left.size());
    // Asks for a full block, so the count returned also shows that a short input yields just the
    // frames it has.
    ASSERT_EQ(ReadWavBlock(file_, left_.data(), right_.data(), kMaxFramesPerBlock, format_), frames);
    for (int i = 0; i < frames; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<uint32_t>(left_[i]), c.left[i]);
        EXPECT_EQ(static_cast<uint32_t>(right_[i]), c.right.empty() ? 0u : c.right[i]);
    }
}

// Samples are little-endian and end up in the top bytes of the int: 01 02 03 becomes 0x03020100.
// An 8-bit sample has its top bit flipped and 0x7F placed in the byte below, so the midpoint 0x80
// gives 0x007F0000, not zero.
INSTANTIATE_TEST_SUITE_P(
    Widths, WavConversion,
    testing::Values(
        ConversionCase{"Mono8", 1, 8, Bytes{0x00, 0x80, 0xFF, 0x01},
                       {0x807F0000, 0x007F0000, 0x7F7F0000, 0x817F0000}, {}},
        ConversionCase{"Stereo8", 2, 8, Bytes{0x00, 0xFF}, {0x807F0000}, {0x7F7F0000}},
        ConversionCase{"Stereo16", 2, 16, Bytes{0x01, 0x00, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF},
                       {0x00010000, 0x7FFF0000}, {0x80000000, 0xFFFF0000}},
        ConversionCase{"Mono16", 1, 16, Bytes{0x34, 0x12, 0xCC, 0xED}, {0x12340000, 0xEDCC0000}, {}},
        ConversionCase{"Stereo24", 2, 24, Bytes{0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF}, {0x03020100}, {0xFFFFFF00}},
        ConversionCase{"Mono32", 1, 32, Bytes{0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80},
                       {0x12345678, 0x80000000}, {}},
        // 12-bit samples stand left-justified in two bytes.
        ConversionCase{"Mono12", 1, 12, Bytes{0x10, 0x80, 0xF0, 0x7F}, {0x80100000, 0x7FF00000}, {}}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

TEST_F(WavReader, ReadsWholeBlocksOfAtMostTheLargestFrameSize) {
    const struct {
        int framesPerBlock;
        std::vector<int> sizes;
    } cases[] = {
        {1152, {1152, 1152, 696, 0}},
        {576, {576, 576, 576, 576, 576, 120, 0}},
        {5000, {1152, 1152, 696, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.framesPerBlock);
        // Stereo at 32 bits is 8 bytes a frame, hence 3000 frames. A request for 5000 gives the
        // same sizes as one for 1152, the most a block can hold.
        ASSERT_TRUE(Open(BuildWav(Spec(2, 32, Bytes(3000 * 8, 0x41)))));
        EXPECT_EQ(BlockSizes(c.framesPerBlock), c.sizes);
        std::fclose(file_);
        // Cleared so that the destructor does not close the same file again.
        file_ = nullptr;
    }
}

TEST_F(WavReader, MonoClearsTheRightArrayInEveryBlock) {
    ASSERT_TRUE(Open(BuildWav(Spec(1, 16, Bytes(2000 * 2, 0x7F)))));
    for (int expected : {1152, 848}) {
        // Refilled before each read, otherwise zeros left by the first block would hide a second
        // one that was not cleared.
        std::fill(right_.begin(), right_.end(), 0x55555555);
        ASSERT_EQ(ReadWavBlock(file_, left_.data(), right_.data(), 1152, format_), expected);
        EXPECT_EQ(left_[0], 0x7F7F0000);
        EXPECT_TRUE(std::all_of(right_.begin(), right_.begin() + expected, [](int v) { return v == 0; }));
    }
}

struct EndCase {
    const char* name;
    std::function<WavSpec()> spec;
    std::vector<int> sizes;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class WavDataEnd : public WavReader, public testing::WithParamInterface<EndCase> {};

TEST_P(WavDataEnd, StopsAtTheEndOfTheSampleData) {
    ASSERT_TRUE(Open(BuildWav(GetParam().spec())));
    EXPECT_EQ(BlockSizes(1152), GetParam().sizes);
}

// Only whole frames count: 4802 bytes at 4 to a frame are 1200 frames, 1152 + 48, and the last two
// bytes are dropped. The LIST chunk would add 2000 frames if reading ran on to the end of the
// file. With a data size beyond the file, the file's end closes the data with 0, not an error.
INSTANTIATE_TEST_SUITE_P(
    Ends, WavDataEnd,
    testing::Values(
        EndCase{"TrailingHalfFrame", [] { return Spec(2, 16, Bytes(4 * 1200 + 2, 0x01)); }, {1152, 48, 0}},
        EndCase{"LoneSample", [] { return Spec(2, 16, Bytes(2, 0x01)); }, {0}},
        EndCase{"TrailingOddByte", [] { return Spec(1, 16, Bytes(7, 0x01)); }, {3, 0}},
        EndCase{"ChunkAfterData",
                [] {
                    WavSpec s = Spec(2, 16, Bytes(16, 0x01));
                    s.chunksAfterData = {{"LIST", Bytes(8000, 0x5A)}};
                    return s;
                },
                {4, 0}},
        EndCase{"DataSizeBeyondFile",
                [] {
                    WavSpec s = Spec(2, 16, Bytes(4 * 1500, 0x01));
                    s.dataSize = 1000000;
                    return s;
                },
                {1152, 348, 0}},
        EndCase{"EmptyData", [] { return Spec(2, 16, Bytes{}); }, {0}}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// 16-bit frames, channels interleaved: 16-bit data as it stands (the last
// partial frame dropped), 8-bit samples about silence at 128, wider ones
// with their top 16 bits.
TEST_F(WavReader, Frames16KeepTheTopSixteenBitsInterleaved) {
    const struct {
        const char* name;
        uint16_t channels, bits;
        Bytes samples;
        // Unlike the blocks above, 8-bit samples get nothing below them: 0xFF is (255 - 128) × 256
        // = 32512. Wider ones are cut, not rounded: FF FF 80 keeps 0x80FF, which is -32513.
        std::vector<int16_t> expected;
    } cases[] = {
        {"Stereo16", 2, 16, Bytes{0x01, 0x00, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF, 0x12}, {1, -32768, 32767, -1}},
        {"Mono8", 1, 8, Bytes{0x00, 0x80, 0xFF}, {-32768, 0, 32512}},
        {"Stereo24", 2, 24, Bytes{0x01, 0x02, 0x03, 0xFF, 0xFF, 0x80}, {0x0302, -32513}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(BuildWav(Spec(c.channels, c.bits, c.samples))));
        std::vector<int16_t> out(16, 0x5555);
        // The reader counts frames while out holds single samples, so four stereo values are two
        // frames.
        const long frames = static_cast<long>(c.expected.size() / c.channels);
        ASSERT_EQ(ReadWavFrames16(file_, out.data(), 8, format_), frames);
        EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + static_cast<long>(c.expected.size())), c.expected);
        EXPECT_EQ(ReadWavFrames16(file_, out.data(), 8, format_), 0);
        std::fclose(file_);
        file_ = nullptr;
    }
}

// A read that fails is not the end of the data: it must not pass for one.
TEST_F(WavReader, ReadErrorIsNotTheEnd) {
    file_ = std::fopen(dir_.Path().c_str(), "rb");  // a folder opens but cannot be read
    ASSERT_NE(file_, nullptr);
    // No header was read here, so the format is set by hand. With 4000 bytes still due, running
    // out of data cannot be what stops the read.
    format_.channels = 2, format_.readWidth = 2, format_.dataLeft = 4000;
    EXPECT_EQ(ReadWavBlock(file_, left_.data(), right_.data(), 1152, format_), -1);
    int16_t frames[8];
    EXPECT_EQ(ReadWavFrames16(file_, frames, 4, format_), -1);
}

}  // namespace

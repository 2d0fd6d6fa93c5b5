// The ADPCM decoder: code tables, clamps, channel order, packet restarts,
// short data, and sample-for-sample agreement with an independent decoder on
// real encoder output (tests/data, see make-adpcm-fixture.sh there).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/AdpcmEncoder.h"
#include "support/Bytes.h"
#include "support/Reasons.h"
#include "support/SwfWriter.h"
#include "support/WavWriter.h"
#include "swf/AdpcmDecoder.h"
#include "swf/MovieLoader.h"
#include "swf/SwfFile.h"
#include "swf/SwfTags.h"

using namespace testsupport;

namespace {

// Bits read from the whole of bytes, from its start.
CSwfBitReader ReaderOf(const Bytes& bytes) { return CSwfBitReader(ByteSpan(bytes)); }

// Bits the reader has taken.
size_t BitsTaken(const CSwfBitReader& bits) { return bits.Position() * 8 - bits.Cursor().bitsLeft; }

// Samples of a decoded buffer: 16-bit little-endian, or unsigned bytes.
std::vector<int> Samples(const Bytes& buffer, bool is16Bit) {
    std::vector<int> out;
    // An 8-bit sample stays in 0 to 255 with no shift to a signed range, so silence is not 0 here.
    // The 16-bit branch goes through int16_t to bring the sign back: bytes 38 FF become 0xFF38,
    // which is -200.
    if (!is16Bit) return std::vector<int>(buffer.begin(), buffer.end());
    for (size_t i = 0; i + 1 < buffer.size(); i += 2) out.push_back(static_cast<int16_t>(GetU16(buffer, i)));
    return out;
}

// Decodes from the first bit of adpcm into a buffer of exactly the size the frames need, e.g. 3
// stereo 16-bit frames take 3 * 2 * 2 = 12 bytes. frames counts the stored start too, so mono data
// with n codes gives n + 1 frames.
std::vector<int> Decode(const Bytes& adpcm, uint32_t frames, bool isStereo, bool is16Bit) {
    const Bytes data = adpcm;
    CSwfBitReader swf = ReaderOf(data);
    Bytes buffer(size_t{frames} * (isStereo ? 2 : 1) * (is16Bit ? 2 : 1));
    DecodeAdpcm(swf, frames, isStereo, is16Bit, buffer.data());
    return Samples(buffer, is16Bit);
}

// Copies count bits from bit offset `from` of bytes.
void CopyBits(BitWriter& out, const uint8_t* bytes, size_t from, size_t count) {
    // Bits count from the top of each byte, as the reader takes them: bit 9 is in byte 1, shifted
    // down by 6. Copying one bit at a time lets source and target stand at different offsets
    // within a byte.
    for (size_t i = from; i < from + count; ++i) out.Put((bytes[i / 8] >> (7 - i % 8)) & 1u, 1);
}

// One packet of mono codes after a stored start.
Bytes MonoCodes(int codeSize, int32_t initial, uint32_t index, const std::vector<uint32_t>& codes,
                bool is16Bit = true) {
    // The braces build a list of one packet with one start sample and one start index, which makes
    // the sound mono.
    return RawAdpcm(codeSize, {{{initial}, {index}, codes}}, is16Bit);
}

// A code adds step >> (codeSize - 1), plus the step halved once more for each lower magnitude bit;
// its top bit subtracts the sum instead. With 4 bits, code 7 at index 0 (step 7) gives 0 + 7 + 3 +
// 1 = 11 and moves the index to 8; code 4 there (step 16) gives 2 + 16 = 18, hence 29.
TEST(Adpcm, CodesMoveSampleAndIndex) {
    const struct {
        const char* name;
        int codeSize;
        uint32_t index;
        std::vector<uint32_t> codes;
        // Begins with the stored start, so it is one longer than codes. In the case held at 88,
        // code 15 moves index 63 to 79 and code 31 would move it to 95; the last delta, 32767 >> 4
        // = 2047, shows that it stopped at 88.
        std::vector<int> samples;
    } cases[] = {
        {"2 bits, code 0", 2, 0, {0}, {0, 3}},
        {"2 bits, code 1", 2, 0, {1}, {0, 10}},
        {"2 bits, code 2", 2, 0, {2}, {0, -3}},
        {"2 bits, code 3", 2, 0, {3}, {0, -10}},
        {"4 bits, code 7 then index 8", 4, 0, {7, 4}, {0, 11, 29}},
        {"4 bits, code 15", 4, 0, {15}, {0, -11}},
        {"3 bits", 3, 10, {3, 0, 2, 5, 1}, {0, 32, 39, 70, 48, 69}},
        {"5 bits", 5, 0, {15, 8, 24, 7, 12, 0}, {0, 11, 47, 8, 45, 102, 107}},
        {"index held at 0", 2, 0, {0, 0, 1}, {0, 3, 6, 16}},
        {"index held at 88", 5, 63, {15, 31, 16}, {0, 5859, -21068, -23115}},
        {"stored index of 63 used as read", 4, 63, {0}, {0, 378}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frames = static_cast<uint32_t>(c.samples.size());
        EXPECT_EQ(Decode(MonoCodes(c.codeSize, 0, c.index, c.codes), frames, false, true), c.samples);
    }
}

TEST(Adpcm, EveryIndexAdjustment) {
    // Each code is followed by code 0, whose delta (the step >> (codeSize - 1))
    // shows the index the code moved to from 40.
    const std::vector<int> adjustments[] = {
        {-1, 2},
        {-1, -1, 2, 4},
        {-1, -1, -1, -1, 2, 4, 6, 8},
        {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16},
    };
    // Entry 0 is the step at index 39, the lowest index reached from 40 (adjustment -1), and the
    // last is the one at 56 (adjustment 16).
    const int stepsFrom39[] = {307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
    for (int codeSize = 2; codeSize <= 5; ++codeSize) {
        const auto& adjust = adjustments[codeSize - 2];
        for (uint32_t magnitude = 0; magnitude < adjust.size(); ++magnitude) {
            // The sign bit must not alter the adjustment, so each magnitude runs with and without
            // it: for 4-bit codes, magnitude 7 is tried as 7 and as 15.
            for (uint32_t sign : {0u, 1u << (codeSize - 1)}) {
                SCOPED_TRACE(testing::Message() << "code size " << codeSize << ", code " << (magnitude | sign));
                auto out = Decode(MonoCodes(codeSize, 0, 40, {magnitude | sign, 0}), 3, false, true);
                // out[1] already holds the tested code's own delta, so the difference is that of
                // code 0 alone. For 4-bit code 7 the index goes from 40 to 48, where the step is
                // 724, and 724 >> 3 = 90 is expected.
                EXPECT_EQ(out[2] - out[1], stepsFrom39[40 + adjust[magnitude] - 39] >> (codeSize - 1));
            }
        }
    }
}

// The clamped value is what the next code starts from, not the sum before clamping. At the 16-bit
// top, 30000 + 5670 is held at 32767, and the index still moves on to 71 and then 79; there code
// 15 takes away 26059, which leaves 6708. The 8-bit cases use the same steps unscaled on 0 to 255:
// 250 + 93 is held at 255, then 255 - 199 = 56.
TEST(Adpcm, SamplesClampToTheOutputRange) {
    const struct {
        const char* name;
        bool isStereo, is16Bit;
        std::vector<int32_t> initial;
        std::vector<uint32_t> indexes;
        std::vector<uint32_t> codes;
        std::vector<int> samples;
    } cases[] = {
        {"16-bit top", false, true, {30000}, {63}, {7, 7, 15}, {30000, 32767, 32767, 6708}},
        {"16-bit bottom", false, true, {-30000}, {63}, {15, 15, 7}, {-30000, -32768, -32768, -6709}},
        {"16-bit stereo", true, true, {30000, -30000}, {63, 63}, {7, 15, 7, 15},
         {30000, -30000, 32767, -32768, 32767, -32768}},
        {"8-bit top", false, false, {250}, {20}, {7, 15}, {250, 255, 56}},
        {"8-bit bottom", false, false, {5}, {20}, {15, 7}, {5, 0, 199}},
        {"8-bit stereo", true, false, {250, 5}, {20, 20}, {7, 15}, {250, 5, 255, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes adpcm = RawAdpcm(4, {{c.initial, c.indexes, c.codes}}, c.is16Bit);
        // initial holds one start per channel, so its size is the channel count and the division
        // turns interleaved samples into frames.
        const auto frames = static_cast<uint32_t>(c.samples.size() / c.initial.size());
        EXPECT_EQ(Decode(adpcm, frames, c.isStereo, c.is16Bit), c.samples);
    }
}

// The bits are written by hand here, so the layout is checked without RawAdpcm. Left takes codes 1
// and 12: 100 + 1 = 101, then 101 - 7 = 94. Right, at index 10 (step 19), takes 9 and 2: -200 - 6
// = -206, then -206 + 10 = -196. The two indexes must move independently for both to come out.
TEST(Adpcm, StereoStartsLeftThenRightAndCodesAlternate) {
    BitWriter bits;
    // The field stores the code size less 2.
    bits.Put(2, 2);  // 4-bit codes
    bits.PutSigned(100, 16);
    bits.Put(0, 6);
    bits.PutSigned(-200, 16);
    bits.Put(10, 6);
    for (uint32_t code : {1, 9, 12, 2}) bits.Put(code, 4);
    const Bytes data = bits.Data();
    CSwfBitReader swf = ReaderOf(data);
    Bytes buffer(12);
    DecodeAdpcm(swf, 3, true, true, buffer.data());
    EXPECT_EQ(Samples(buffer, true), (std::vector<int>{100, -200, 101, -206, 94, -196}));
    EXPECT_EQ(buffer[2], 0x38);  // little-endian -200
    EXPECT_EQ(buffer[3], 0xFF);
}

TEST(Adpcm, OneFrameIsTheStoredStart) {
    for (bool isStereo : {false, true}) {
        SCOPED_TRACE(isStereo ? "stereo" : "mono");
        std::vector<int32_t> initial = {-1234};
        std::vector<uint32_t> indexes = {17};
        if (isStereo) {
            initial.push_back(4321);
            indexes.push_back(5);
        }
        // Codes follow the start although one frame needs none of them; a decoder that reads ahead
        // would show in the bit count below.
        const Bytes data = RawAdpcm(5, {{initial, indexes, {31, 31, 31, 31}}});
        CSwfBitReader swf = ReaderOf(data);
        // The buffer is larger than the frame (2 bytes mono, 4 stereo), so the filler shows
        // whether a byte after the frame was written.
        Bytes buffer(8, 0xEE);
        DecodeAdpcm(swf, 1, isStereo, true, buffer.data());
        std::vector<int> expected(initial.begin(), initial.end());
        EXPECT_EQ(Samples(Bytes(buffer.begin(), buffer.begin() + 2 * initial.size()), true), expected);
        EXPECT_EQ(buffer[2 * initial.size()], 0xEE);
        // No code read: the reader stands after 2 + 22 bits per channel.
        EXPECT_EQ(BitsTaken(swf), 2 + 22 * initial.size());
    }
}

TEST(Adpcm, ContinuesFromAndHandsBackTheBitReader) {
    // The same sound read from every bit offset, with a marker right after it.
    std::vector<uint32_t> codes;
    // Multiplying by 5 modulo 8 runs through all eight 3-bit codes in turn: 3, 0, 5, 2, 7, 4, 1,
    // 6.
    for (int i = 0; i < 60; ++i) codes.push_back((i * 5 + 3) % 8);
    const Bytes aligned = MonoCodes(3, -7, 9, codes);
    const auto frames = static_cast<uint32_t>(codes.size() + 1);
    // The length without the padding that fills the last byte: 2 + 22 + 180 = 204 bits, or 25 and
    // a half bytes. Copying the padding as well would push the marker away from the last code.
    const size_t soundBits = 2 + 22 + codes.size() * 3;
    const auto expected = Decode(aligned, frames, false, true);
    EXPECT_EQ((std::vector<int>(expected.begin(), expected.begin() + 4)), (std::vector<int>{-7, 22, 28, 12}));  // codes 3, 0, 5
    for (int lead = 0; lead < 8; ++lead) {
        SCOPED_TRACE(lead);
        BitWriter bits;
        bits.Put(0x55, lead);
        CopyBits(bits, aligned.data(), 0, soundBits);
        bits.Put(0xA7, 8);
        const Bytes data = bits.Data();
        CSwfBitReader swf = ReaderOf(data);
        swf.GetBits(lead);
        Bytes buffer(frames * 2);
        DecodeAdpcm(swf, frames, false, true, buffer.data());
        EXPECT_EQ(Samples(buffer, true), expected);
        // Reads as the marker only when the decoder took exactly the sound's bits, with no
        // rounding up to a whole byte.
        EXPECT_EQ(swf.GetBits(8), 0xA7u);
        EXPECT_FALSE(swf.Overrun());
    }
}

TEST(Adpcm, NothingHappensWithoutFramesOrBuffer) {
    const Bytes data = MonoCodes(4, 77, 3, {1, 2, 3});
    CSwfBitReader swf = ReaderOf(data);
    Bytes buffer(4, 0xEE);
    DecodeAdpcm(swf, 0, false, true, buffer.data());
    DecodeAdpcm(swf, 2, false, true, nullptr);
    EXPECT_EQ(buffer, Bytes(4, 0xEE));
    // Not even the code-size field may be taken when there is nothing to decode.
    EXPECT_EQ(BitsTaken(swf), 0u);
}

TEST(Adpcm, PacketsRestartEvery4096Frames) {
    for (bool isStereo : {false, true}) {
        SCOPED_TRACE(isStereo ? "stereo" : "mono");
        const size_t channels = isStereo ? 2 : 1;
        // 2-bit codes at index 0: code 0 adds 3, code 2 takes 3 away, and the index stays 0.
        AdpcmPacket first{{1000}, {0}, {}};
        // Index 63 differs from the 0 where the first packet ends, so the next code tells whether
        // the index was reloaded as well: 3024 + 1512 = 4536 is taken away, against 10 at index 0.
        AdpcmPacket second{{-5}, {63}, {3}};
        if (isStereo) {
            first.initialSamples.push_back(-1000);
            first.initialIndexes.push_back(0);
            second.initialSamples.push_back(7);
            second.initialIndexes.push_back(63);
            second.codes.push_back(1);
        }
        // Starts at 1 because the stored start is frame 0 of the packet: 4096 frames take 4095
        // codes per channel.
        for (int frame = 1; frame < 4096; ++frame) {
            first.codes.push_back(0);
            if (isStereo) first.codes.push_back(2);
        }
        // Two frames beyond the first packet: the second packet's stored start and its one code.
        const auto out = Decode(RawAdpcm(2, {first, second}), 4098, isStereo, true);
        ASSERT_EQ(out.size(), 4098 * channels);
        EXPECT_EQ(out[4095 * channels], 1000 + 4095 * 3);
        EXPECT_EQ(out[4096 * channels], -5);      // a new stored start, not a code
        EXPECT_EQ(out[4097 * channels], -4541);   // code 3 at index 63 (step 3024)
        if (isStereo) {
            EXPECT_EQ(out[4095 * 2 + 1], -1000 - 4095 * 3);
            EXPECT_EQ(out[4096 * 2 + 1], 7);
            EXPECT_EQ(out[4097 * 2 + 1], 7 + 4536);
        }
    }
}

TEST(Adpcm, ShortDataDecodesAsZeroBitsWithinTheImage) {
    const Bytes data = MonoCodes(4, 300, 0, {7, 7, 7});
    CSwfBitReader swf = ReaderOf(data);  // 5 bytes for 4 frames
    Bytes buffer(2 * 100, 0xEE);
    DecodeAdpcm(swf, 100, false, true, buffer.data());
    EXPECT_TRUE(swf.Overrun());
    // The reader stops at the end of the data, though 96 of the 99 codes asked for are not there.
    EXPECT_EQ(swf.Position(), data.size());
    const auto out = Samples(buffer, true);
    EXPECT_EQ(out[1], 311);
    EXPECT_EQ(out[2], 311 + 30);  // index 8 after the first 7 (step 16: 16 + 8 + 4 + 2)
}

TEST(Adpcm, EncoderOutputDecodesCloseToItsInput) {
    // Signal power over error power, on a log scale: 18 dB means the error has about 1/63 of the
    // signal's power. Each further bit per code has to bring it lower.
    const double minimumSnr[] = {18.0, 22.0, 28.0, 34.0};  // dB, for code sizes 2 to 5
    for (int channels : {1, 2}) {
        const Bytes pcm = SinePcm16(9000, static_cast<uint16_t>(channels), 22050, 440.0, 0.6);
        std::vector<int16_t> input(pcm.size() / 2);
        for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<int16_t>(GetU16(pcm, 2 * i));
        for (int codeSize = 2; codeSize <= 5; ++codeSize) {
            SCOPED_TRACE(testing::Message() << channels << " channels, code size " << codeSize);
            const auto out = Decode(EncodeAdpcm(input, channels, codeSize), 9000, channels == 2, true);
            double signal = 0, noise = 0;
            for (size_t i = 0; i < input.size(); ++i) {
                signal += double(input[i]) * input[i];
                noise += double(out[i] - input[i]) * (out[i] - input[i]);
            }
            EXPECT_GT(10 * std::log10(signal / noise), minimumSnr[codeSize - 2]);
            // 9000 frames make three packets, starting at these frames. Their first samples are
            // stored whole, so they must match exactly and not just closely.
            for (size_t frame : {0, 4096, 8192}) {
                for (int c = 0; c < channels; ++c) EXPECT_EQ(out[frame * channels + c], input[frame * channels + c]);
            }
        }
    }
}

// --- agreement with ffmpeg's adpcm_swf decoder on ffmpeg's adpcm_swf encoding ---

struct Fixture {
    int channels = 0;
    uint32_t rate = 0;
    std::vector<std::pair<uint32_t, uint32_t>> blocks;  // bytes and frames of each block
    Bytes adpcm;
    Bytes pcm;
};

// The text file gives channels and rate, then a pair of byte and frame counts for each block; the
// blocks lie back to back in the .adpcm file. If the text cannot be read, blocks stays empty.
Fixture ReadFixture(const std::string& name) {
    const std::string base = std::string(SONFEX_SOURCE_DIR) + "/tests/data/" + name;
    Fixture f;
    std::ifstream text(base + ".txt");
    text >> f.channels >> f.rate;
    uint32_t bytes, frames;
    while (text >> bytes >> frames) f.blocks.emplace_back(bytes, frames);
    f.adpcm = ReadFile(base + ".adpcm");
    f.pcm = ReadFile(base + ".pcm");
    return f;
}

class AdpcmAgainstFfmpeg : public testing::TestWithParam<const char*> {};

// Each block decoded from its own code-size field, as stream blocks are,
// read from a loaded movie that holds them as SoundStreamBlock tags.
TEST_P(AdpcmAgainstFfmpeg, BlocksDecodeSampleForSample) {
    const Fixture f = ReadFixture(GetParam());
    ASSERT_FALSE(f.blocks.empty());
    const bool isStereo = f.channels == 2;

    SwfWriter writer;
    // The rate is the same for both fixtures, as DecodeAdpcm is given none and the samples do not
    // depend on it.
    writer.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatAdpcm, kRate22k, true, isStereo), 4096));
    size_t offset = 0;
    for (const auto& [bytes, frames] : f.blocks) {
        writer.Tag(kTagSoundStreamBlock, Bytes(f.adpcm.begin() + offset, f.adpcm.begin() + offset + bytes));
        offset += bytes;
    }
    // The block sizes must add up to the whole file, or the pairs in the text and the data do not
    // belong together.
    ASSERT_EQ(offset, f.adpcm.size());
    TempDir dir;
    const std::string path = dir.File("movie.swf");
    writer.End().WriteTo(path);

    const MovieLoad load = LoadMovieFile(path);
    ASSERT_TRUE(load.movie) << load.refusal;
    CTagReader tags(load.movie->Tags());
    ASSERT_EQ(tags.Next()->code, TagCode::SoundStreamHead);
    Bytes decoded;
    for (const auto& [bytes, frames] : f.blocks) {
        const std::optional<SwfTag> block = tags.Next();
        ASSERT_TRUE(block && block->code == TagCode::SoundStreamBlock);
        ASSERT_EQ(block->body.size, bytes);
        // A new reader for each block drops the padding at the end of the one before and begins at
        // this block's own code-size field.
        CSwfBitReader bits(block->body);
        Bytes out(size_t{frames} * f.channels * 2);
        DecodeAdpcm(bits, frames, isStereo, true, out.data());
        EXPECT_FALSE(bits.Overrun());
        Append(decoded, out);
    }
    ASSERT_EQ(decoded.size(), f.pcm.size());
    const auto ours = Samples(decoded, true);
    const auto theirs = Samples(f.pcm, true);
    // Stops at the first difference, since each sample builds on the one before and an error
    // carries on through the rest of its packet.
    for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], theirs[i]) << "sample " << i;
}

// The blocks' packets joined into one sound of several packets, as an event
// sound holds them: one code-size field, packets back to back.
Bytes JoinPackets(const Fixture& f, uint32_t& totalFrames) {
    // Blocks cannot be joined as bytes, because each has its own code-size field and padding. A
    // mono block of 4096 frames with 4-bit codes has 22 + 4095 * 4 = 16402 packet bits, and only
    // those are copied. The decoder expects a new start every 4096 frames, so each block but the
    // last must hold exactly that many.
    BitWriter joined;
    joined.Put(f.adpcm[0] >> 6, 2);
    const int codeSize = (f.adpcm[0] >> 6) + 2;
    totalFrames = 0;
    size_t offset = 0;
    for (const auto& [bytes, frames] : f.blocks) {
        // Only the first block's field is kept, so all blocks must share its code size.
        EXPECT_EQ(f.adpcm[offset] >> 6, f.adpcm[0] >> 6);
        // Needs at least one frame per block: frames - 1 is unsigned and would wrap at 0.
        const size_t packetBits = (22 + size_t{frames - 1} * codeSize) * f.channels;
        EXPECT_LE(2 + packetBits, bytes * 8);
        // The 2 skips this block's code-size field.
        CopyBits(joined, f.adpcm.data() + offset, 2, packetBits);
        offset += bytes;
        totalFrames += frames;
    }
    joined.Align();
    return joined.Data();
}

TEST_P(AdpcmAgainstFfmpeg, JoinedPacketsDecodeSampleForSample) {
    const Fixture f = ReadFixture(GetParam());
    uint32_t frames = 0;
    const Bytes joined = JoinPackets(f, frames);
    EXPECT_EQ(Decode(joined, frames, f.channels == 2, true), Samples(f.pcm, true));
}

// The same data as an event sound and as a stream of a movie: both WAV files
// hold ffmpeg's samples.
TEST_P(AdpcmAgainstFfmpeg, ExportedWavFilesHoldTheSameSamples) {
    const Fixture f = ReadFixture(GetParam());
    const bool isStereo = f.channels == 2;
    const uint8_t rate = f.rate == 11025 ? kRate11k : kRate22k;
    uint32_t frames = 0;
    const Bytes joined = JoinPackets(f, frames);

    SwfWriter writer;
    writer.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatAdpcm, rate, true, isStereo), frames, joined));
    writer.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatAdpcm, rate, true, isStereo), 4096));
    size_t offset = 0;
    for (const auto& [bytes, blockFrames] : f.blocks) {
        // The stream head announces 4096 frames per block, and equal blocks also let the stream
        // and the event sound have the same frame count.
        ASSERT_EQ(blockFrames, 4096u);
        writer.Tag(kTagSoundStreamBlock, Bytes(f.adpcm.begin() + offset, f.adpcm.begin() + offset + bytes));
        writer.Tag(kTagShowFrame, {});
        offset += bytes;
    }
    TempDir dir;
    writer.End().WriteTo(dir.File("movie.swf"));

    CSwfFile swf;
    ASSERT_TRUE(swf.ExtractSounds(dir.File("movie.swf"), {}));
    ASSERT_EQ(swf.Produced().size(), 2u);
    for (const SoundFileInfo& info : swf.Produced()) {
        SCOPED_TRACE(info.path);
        EXPECT_EQ(info.sampleCount, frames);
        EXPECT_EQ(info.sampleRate, f.rate);
        EXPECT_EQ(info.channels, f.channels);
        const Bytes wav = ReadFile(info.path);
        // The 44 bytes of header must be there before the iterator below is moved past them.
        ASSERT_GE(wav.size(), 44u);
        EXPECT_TRUE(Bytes(wav.begin() + 44, wav.end()) == f.pcm);
    }
}

// Each name is the base of the fixture's .txt, .adpcm and .pcm files; every TEST_P above runs once
// for each.
INSTANTIATE_TEST_SUITE_P(Fixtures, AdpcmAgainstFfmpeg, testing::Values("adpcm-mono", "adpcm-stereo"));

}  // namespace

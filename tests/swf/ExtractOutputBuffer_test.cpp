// Sounds written through the output buffer and, for large uncompressed
// movies, from the movie mapped into memory: every kind of sound comes out
// byte for byte as the movie holds it (PCM and MP3 data as stored, ADPCM as
// ffmpeg decodes the same blocks), whether its bytes gather in the buffer,
// pass it by or cross it many times; and a write that fails in the middle
// leaves nothing under a real name.

#include <algorithm>
#include <fstream>
#include <functional>
#include <tuple>

#include "support/ExtractFixture.h"
#include "support/WavWriter.h"
#include "swf/MovieImage.h"

using namespace testsupport;

namespace extracttest {
namespace {

// What a movie should give: each file's name and whole contents, in the
// order of the produced list.
using Expected = std::vector<std::pair<std::string, Bytes>>;

Bytes Wav(uint16_t channels, uint16_t bits, uint32_t rate, const Bytes& samples) {
    WavSpec spec;
    spec.channels = channels;
    spec.bitsPerSample = bits;
    spec.sampleRate = rate;
    spec.samples = samples;
    return BuildWav(spec);
}

// Blocks of ffmpeg's adpcm_swf encoder and ffmpeg's decoding of them.
struct AdpcmBlocks {
    int channels = 0;
    std::vector<Bytes> blocks;
    Bytes pcm;  // all blocks decoded, back to back
};

AdpcmBlocks ReadAdpcmBlocks(const std::string& name) {
    const std::string base = std::string(SONFEX_SOURCE_DIR) + "/tests/data/" + name;
    AdpcmBlocks out;
    std::ifstream text(base + ".txt");
    uint32_t rate = 0, bytes = 0, frames = 0;
    text >> out.channels >> rate;
    const Bytes adpcm = ReadFile(base + ".adpcm");
    size_t offset = 0;
    while (text >> bytes >> frames) {
        out.blocks.emplace_back(adpcm.begin() + offset, adpcm.begin() + offset + bytes);
        offset += bytes;
    }
    out.pcm = ReadFile(base + ".pcm");
    return out;
}

// A movie and what it gives; `size` is about how many bytes of sound data
// the movie is to hold.
struct OutputCase {
    const char* name;
    std::function<Expected(SwfWriter&, size_t size)> build;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

Expected PcmStream(SwfWriter& movie, size_t size, uint8_t format, uint16_t blockBytes, bool is16Bit, bool isStereo) {
    const uint16_t frameBytes = static_cast<uint16_t>((is16Bit ? 2 : 1) * (isStereo ? 2 : 1));
    movie.Tag(kTagSoundStreamHead,
              SoundStreamHeadBody(SoundFlags(format, kRate44k, is16Bit, isStereo), blockBytes / frameBytes));
    Bytes all;
    for (size_t i = 0; all.size() < size; ++i) {
        const Bytes block = Pattern(blockBytes, static_cast<uint8_t>(i));
        movie.Tag(kTagSoundStreamBlock, block);
        Append(all, block);
    }
    return {{"intro_001.wav", Wav(isStereo ? 2 : 1, is16Bit ? 16 : 8, 44100, all)}};
}

Expected AdpcmStream(SwfWriter& movie, size_t size, const char* fixture) {
    const AdpcmBlocks f = ReadAdpcmBlocks(fixture);
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatAdpcm, kRate22k, true, f.channels == 2), 4096));
    Bytes pcm;
    for (size_t held = 0; held < size;) {
        for (const Bytes& block : f.blocks) {
            movie.Tag(kTagSoundStreamBlock, block);
            held += block.size();
        }
        Append(pcm, f.pcm);
    }
    return {{"intro_001.wav", Wav(static_cast<uint16_t>(f.channels), 16, 22050, pcm)}};
}

// MP3 blocks of varying length; the frames are not parsed, so any bytes do.
Expected Mp3Stream(SwfWriter& movie, size_t size) {
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatMp3, kRate44k, true, true), 1152, true));
    Bytes all;
    for (size_t i = 0; all.size() < size; ++i) {
        const Bytes frames = Pattern(300 + (i * 97) % 700, static_cast<uint8_t>(i));
        movie.Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(1152, 0, frames));
        Append(all, frames);
    }
    return {{"intro_001.mp3", all}};
}

const OutputCase kOutputCases[] = {
    {"Pcm8MonoStream", [](SwfWriter& m, size_t size) { return PcmStream(m, size, kFormatRaw, 1000, false, false); }},
    {"Pcm16StereoLittleEndianStream",
     [](SwfWriter& m, size_t size) { return PcmStream(m, size, kFormatRawLE, 14700, true, true); }},
    {"OneByteBlocks", [](SwfWriter& m, size_t size) { return PcmStream(m, size / 3, kFormatRaw, 1, false, false); }},
    {"AdpcmMonoStream", [](SwfWriter& m, size_t size) { return AdpcmStream(m, size, "adpcm-mono"); }},
    {"AdpcmStereoStream", [](SwfWriter& m, size_t size) { return AdpcmStream(m, size, "adpcm-stereo"); }},
    {"Mp3Stream", [](SwfWriter& m, size_t size) { return Mp3Stream(m, size); }},
    {"PcmEventSound",
     [](SwfWriter& m, size_t size) {
         const Bytes samples = Pattern(size, 3);
         m.Tag(kTagDefineSound, Pcm8Sound(samples));
         return Expected{{"intro_001.wav", Wav(1, 8, 5512, samples)}};
     }},
    {"Mp3EventSound",
     [](SwfWriter& m, size_t size) {
         const Bytes frames = Pattern(size, 5);
         m.Tag(kTagDefineSound,
               DefineMp3SoundBody(1, SoundFlags(kFormatMp3, kRate44k, true, true), 1152, 0, frames));
         return Expected{{"intro_001.mp3", frames}};
     }},
    // Many small event sounds between the blocks of a stream: the sounds
    // and the stream gather in buffers of their own.
    {"EventSoundsAmidAStream",
     [](SwfWriter& m, size_t size) {
         m.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate5k, false, false), 2000));
         Expected events;
         Bytes stream;
         for (size_t i = 0; stream.size() < size; ++i) {
             const Bytes block = Pattern(2000, static_cast<uint8_t>(i));
             m.Tag(kTagSoundStreamBlock, block);
             Append(stream, block);
             if (i % 25 == 0) {
                 const Bytes samples = Pattern(100 + i, static_cast<uint8_t>(i + 7));
                 m.Tag(kTagDefineSound, Pcm8Sound(samples));
                 char name[32];
                 std::snprintf(name, sizeof name, "intro_%03zu.wav", events.size() + 2);
                 events.emplace_back(name, Wav(1, 8, 5512, samples));
             }
         }
         events.emplace_back("intro_001.wav", Wav(1, 8, 5512, stream));
         return events;
     }},
    // A stream of the main timeline goes on around a sprite whose own stream
    // takes the buffer meanwhile.
    {"StreamsOfASpriteAndAroundIt",
     [](SwfWriter& m, size_t size) {
         const uint8_t flags = SoundFlags(kFormatRaw, kRate5k, false, false);
         m.Tag(kTagSoundStreamHead, SoundStreamHeadBody(flags, 1500));
         Bytes outer, inner;
         for (int round = 0; outer.size() < size / 2; ++round) {
             const Bytes before = Pattern(1500, static_cast<uint8_t>(round));
             m.Tag(kTagSoundStreamBlock, before);
             Append(outer, before);
             if (round == 3) {
                 Bytes sprite = EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(flags, 1500));
                 while (inner.size() < size / 2) {
                     const Bytes block = Pattern(1500, static_cast<uint8_t>(inner.size() / 1500 + 50));
                     Append(sprite, EncodeTag(kTagSoundStreamBlock, block));
                     Append(inner, block);
                 }
                 Append(sprite, EncodeTag(kTagEnd, {}));
                 m.Tag(kTagDefineSprite, DefineSpriteBody(1, 1, sprite));
             }
         }
         return Expected{{"intro_002.wav", Wav(1, 8, 5512, inner)}, {"intro_001.wav", Wav(1, 8, 5512, outer)}};
     }},
};

// Sound data of about 700 KB gives a movie below the size that is mapped,
// and crosses the 512 KiB buffer; 2.5 MB gives a mapped movie.
struct SizeClass {
    const char* name;
    size_t size;
    bool mapped;
};
const SizeClass kSizes[] = {{"Read", 700 * 1000, false}, {"Mapped", 2500 * 1000, true}};

void PrintTo(const SizeClass& c, std::ostream* os) { *os << c.name; }

class SameBytes : public ExtractTest, public testing::WithParamInterface<std::tuple<OutputCase, SizeClass>> {
protected:
    static void SetUpTestSuite() { AllowMappedMovies(); }
};

TEST_P(SameBytes, AsTheMovieHoldsThem) {
    const auto& [c, size] = GetParam();
    SwfWriter movie;
    const Expected expected = c.build(movie, size.size);
    movie.End().WriteTo(moviePath);

    const MovieLoad load = LoadMovieFile(moviePath);
    ASSERT_TRUE(load.movie) << load.refusal;
    EXPECT_EQ(load.movie->IsMapped(), size.mapped);
    ASSERT_TRUE(swf.ExtractSounds(moviePath, {})) << swf.Refusal();
    EXPECT_EQ(Unwritten(), (std::vector<std::pair<std::string, Reason>>{}));
    ASSERT_EQ(swf.Produced().size(), expected.size());
    std::vector<std::string> names;
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& [name, bytes] = expected[i];
        EXPECT_EQ(swf.Produced()[i].path, dir.File(name));
        EXPECT_TRUE(ReadFile(dir.File(name)) == bytes) << name;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Outputs(), names);  // nothing else, no temporary file left
}

INSTANTIATE_TEST_SUITE_P(Kinds, SameBytes, testing::Combine(testing::ValuesIn(kOutputCases), testing::ValuesIn(kSizes)),
                         [](const testing::TestParamInfo<SameBytes::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// A disk that fills up (a file-size limit of 600 KB) while a sound of about
// 1.2 MB is written: the write that fails is one of a full buffer, or one
// that passes the buffer by. The sound is reported, nothing of it stays
// under a name or as a temporary file, and the small sound after it is
// written as usual.
class FailedFlush : public ExtractTest, public testing::WithParamInterface<OutputCase> {
protected:
    static void SetUpTestSuite() { AllowMappedMovies(); }
};

TEST_P(FailedFlush, LeavesNothingOfTheSound) {
    SwfWriter movie;
    const Expected big = GetParam().build(movie, 1200 * 1000);
    const Bytes small = Pattern(100, 9);
    movie.Tag(kTagDefineSound, Pcm8Sound(small)).End().WriteTo(moviePath);

    const Extraction result = ExtractWithFileSizeLimit(moviePath, false, 600 * 1000);
    ASSERT_TRUE(result.loaded) << result.refusal;
    EXPECT_EQ(result.unwritten, (std::vector<std::pair<std::string, Reason>>{
                                    {dir.File(big.front().first), testsupport::CannotWrite(EFBIG)}}));
    EXPECT_EQ(result.produced, std::vector<std::string>{Out(2, ".wav")});
    EXPECT_EQ(Outputs(), std::vector<std::string>{"intro_002.wav"});
    EXPECT_EQ(ReadFile(Out(2, ".wav")), Wav(1, 8, 5512, small));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailedFlush,
                         testing::Values(kOutputCases[1], kOutputCases[4], kOutputCases[5], kOutputCases[6]),
                         [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace extracttest

// The files the extraction writes: names, WAV layout, sample bytes, MP3
// frames, ADPCM decoding and the conversion to MP3.

#include <sys/stat.h>

#include "support/ExtractFixture.h"
#include "support/AdpcmEncoder.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace extracttest {
namespace {

using ExportTest = ExtractTest;

// Pairs bytes through GetU16 and casts each to signed, so 65436 comes back as -100. A last odd
// byte is dropped, and testing i + 1 rather than size() - 1 keeps the loop from wrapping around on
// empty input.
std::vector<int16_t> Samples16(const Bytes& bytes) {
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<int16_t>(GetU16(bytes, i)));
    return out;
}

TEST_F(ExportTest, NumberingStepsOverExistingFiles) {
    const Bytes existing = Pattern(30, 9);
    WriteFile(Out(1, ".wav"), existing);
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(4)))
        .Tag(kTagDefineSound, DefineMp3SoundBody(1, SoundFlags(kFormatMp3, kRate22k, true, false), 10, 0, Pattern(8)))
        .End();
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ProducedPaths(), (std::vector<std::string>{Out(2, ".wav"), Out(3, ".mp3")}));
    EXPECT_EQ(ReadFile(Out(1, ".wav")), existing);
}

// A name taken by anything, not only a regular file, is not free: the
// numbering steps over a folder and a FIFO, which stay as they are.
TEST_F(ExportTest, OutputNameTakenByFolderOrFifoIsSkipped) {
    ASSERT_EQ(mkdir(Out(1, ".wav").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(Out(2, ".wav").c_str(), 0644), 0);
    SwfWriter movie;
    // Each sound has its own pattern seed, so the bytes read back show that sound 1 went to 003
    // and sound 3 to 005, in movie order.
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(4, 1)))
        .Tag(kTagDefineSound, Pcm8Sound(Pattern(4, 2)))
        .Tag(kTagDefineSound, Pcm8Sound(Pattern(4, 3)))
        .End();
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ProducedPaths(), (std::vector<std::string>{Out(3, ".wav"), Out(4, ".wav"), Out(5, ".wav")}));
    EXPECT_EQ(WavSamples(ReadFile(Out(3, ".wav"))), Pattern(4, 1));
    EXPECT_EQ(WavSamples(ReadFile(Out(5, ".wav"))), Pattern(4, 3));
    struct stat info {};
    // These checks use stat because it looks at the name without opening it. Opening the FIFO for
    // reading would wait for a writer.
    EXPECT_TRUE(stat(Out(1, ".wav").c_str(), &info) == 0 && S_ISDIR(info.st_mode));
    EXPECT_TRUE(stat(Out(2, ".wav").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    EXPECT_TRUE(swf.Result().unwritten.empty());
}

// One sound format with the header values it must give. The values are written out, not computed
// in the test: blockAlign is channels times bytes per sample, and byteRate is rate times
// blockAlign, as in 44100 * 4 = 176400.
struct HeaderCase {
    uint8_t rateIndex;
    bool is16Bit;
    bool isStereo;
    uint32_t rate;
    uint32_t byteRate;
    uint16_t blockAlign;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HeaderCase. Without it a failing case is printed as raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.rate << (c.is16Bit ? " 16-bit " : " 8-bit ") << (c.isStereo ? "stereo" : "mono");
}

class WavHeader : public ExtractTest, public testing::WithParamInterface<HeaderCase> {};

TEST_P(WavHeader, FieldsFollowTheSound) {
    const HeaderCase& c = GetParam();
    // 24 bytes divide evenly by each block size used below (1, 2 and 4), giving 24, 12 or 6 whole
    // frames, so the declared count matches the data exactly.
    const Bytes samples = Pattern(24);
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, c.rateIndex, c.is16Bit, c.isStereo),
                                                24 / c.blockAlign, samples))
        .End();
    ASSERT_TRUE(Extract(movie));
    const Bytes wav = ReadFile(Out(1, ".wav"));
    // This must stop the test on a short file, because the header comparison below takes 44 bytes
    // from wav.begin() without checking again.
    ASSERT_EQ(wav.size(), 44u + samples.size());

    Bytes expected;
    PutText(expected, "RIFF");
    // The RIFF size leaves out its own 8 leading bytes: 36 for the rest of the header plus 24 of
    // samples, or 60 for a file of 68 bytes.
    PutU32(expected, 36 + 24);
    PutText(expected, "WAVEfmt ");
    // The fmt chunk has a 16-byte body, the plain PCM form, and the format tag 1 that follows
    // marks uncompressed PCM.
    PutU32(expected, 16);
    PutU16(expected, 1);
    PutU16(expected, c.isStereo ? 2 : 1);
    PutU32(expected, c.rate);
    PutU32(expected, c.byteRate);
    PutU16(expected, c.blockAlign);
    PutU16(expected, c.is16Bit ? 16 : 8);
    PutText(expected, "data");
    PutU32(expected, 24);
    EXPECT_EQ(Bytes(wav.begin(), wav.begin() + 44), expected);

    const SoundFileInfo& record = swf.Produced().at(0);
    EXPECT_EQ(record.channels, c.isStereo ? 2 : 1);
    EXPECT_EQ(record.bitsPerSample, c.is16Bit ? 16 : 8);
    EXPECT_EQ(record.sampleRate, c.rate);
    EXPECT_EQ(record.sampleCount, 24u / c.blockAlign);
    EXPECT_EQ(record.isMp3, 0);
}

// The four cases use each rate index from 0 to 3 once and each pairing of sample width and channel
// count once. A new case needs a blockAlign that divides 24.
INSTANTIATE_TEST_SUITE_P(Formats, WavHeader,
                         testing::Values(HeaderCase{3, true, true, 44100, 176400, 4},
                                         HeaderCase{0, false, false, 5512, 5512, 1},
                                         HeaderCase{1, true, false, 11025, 22050, 2},
                                         HeaderCase{2, false, true, 22050, 44100, 2}));

// Uncompressed data is written as stored, in either byte order.
TEST_F(ExportTest, UncompressedBytesAreWrittenUnchanged) {
    const struct {
        uint8_t format;
        bool is16Bit;
        bool isStereo;
        uint32_t frames;
        size_t extraBytes;  // a trailing part of a frame is written too
    } cases[] = {{kFormatRaw, false, false, 21, 0}, {kFormatRaw, true, false, 10, 1}, {kFormatRawLE, true, true, 5, 3}};
    SwfWriter movie;
    std::vector<Bytes> sounds;
    for (const auto& c : cases) {
        // The sizes come to 21, 10 * 2 + 1 = 21 and 5 * 4 + 3 = 23 bytes. The extra bytes must
        // reach the file, while the record's sampleCount stays at the declared number of whole
        // frames.
        sounds.push_back(Pattern(c.frames * (c.is16Bit ? 2 : 1) * (c.isStereo ? 2 : 1) + c.extraBytes));
        movie.Tag(kTagDefineSound,
                  DefineSoundBody(1, SoundFlags(c.format, kRate44k, c.is16Bit, c.isStereo), c.frames, sounds.back()));
    }
    ASSERT_TRUE(Extract(movie.End()));
    ASSERT_EQ(swf.Produced().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(WavSamples(ReadFile(Out(i + 1, ".wav"))), sounds[i]) << i;
        EXPECT_EQ(swf.Produced()[i].sampleCount, cases[i].frames) << i;
    }
}

// codeSize 2 from index 0: code 1 adds 10 (the index moves to 2, step 9, so
// the next code 1 adds 13); code 3 subtracts the same.
TEST_F(ExportTest, AdpcmEventSoundDeclared8BitGives8BitWav) {
    // The codes alternate left and right. Left goes 100, 110, 123 and right 200, 190, 177. The
    // packet's start values are themselves the first frame, so two codes per channel give three
    // frames.
    const Bytes adpcm = RawAdpcm(2, {AdpcmPacket{{100, 200}, {0, 0}, {1, 3, 1, 3}}}, false);
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatAdpcm, kRate11k, false, true), 3, adpcm)).End();
    ASSERT_TRUE(Extract(movie));
    const Bytes wav = ReadFile(Out(1, ".wav"));
    // Offset 34 of the 44-byte header holds the bits per sample.
    EXPECT_EQ(GetU16(wav, 34), 8);
    EXPECT_EQ(WavSamples(wav), (Bytes{100, 200, 110, 190, 123, 177}));
    EXPECT_EQ(swf.Produced().at(0).sampleCount, 3u);
    EXPECT_EQ(swf.Produced()[0].bitsPerSample, 8);
}

TEST_F(ExportTest, AdpcmEventSoundDecodesAcrossPackets) {
    std::vector<int16_t> pcm;
    // A sawtooth from -1000 to 999 that fits in 16 bits. 5000 samples are more than the 4096 one
    // packet holds for a channel, so the data needs a second packet.
    for (int i = 0; i < 5000; ++i) pcm.push_back(static_cast<int16_t>((i * 37) % 2000 - 1000));
    const Bytes adpcm = EncodeAdpcm(pcm, 1, 4);
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatAdpcm, kRate44k, true, false), 5000, adpcm))
        .End();
    ASSERT_TRUE(Extract(movie));
    const std::vector<int16_t> decoded = Samples16(WavSamples(ReadFile(Out(1, ".wav"))));
    // The length has to be settled before decoded[4096] is read. ADPCM is lossy, so beyond the
    // length only samples stored whole at a packet start can be compared exactly.
    ASSERT_EQ(decoded.size(), 5000u);
    // Each packet starts from its stored sample.
    EXPECT_EQ(decoded[0], pcm[0]);
    // Sample 4096 opens the second packet. Its value is 4096 * 37 = 151552, modulo 2000 is 1552,
    // less 1000 is 552.
    EXPECT_EQ(decoded[4096], pcm[4096]);
    EXPECT_EQ(swf.Produced().at(0).sampleCount, 5000u);
}

// Each block starts from its own code-size field and packet start.
TEST_F(ExportTest, AdpcmStreamDecodesEachBlockOnItsOwn) {
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatAdpcm, kRate22k, true, false), 2))
        .Tag(kTagSoundStreamBlock, RawAdpcm(2, {AdpcmPacket{{100}, {0}, {1}}}))
        .Tag(kTagSoundStreamBlock, RawAdpcm(4, {AdpcmPacket{{1000}, {0}, {7}}}))
        .Tag(kTagSoundStreamBlock, RawAdpcm(5, {AdpcmPacket{{-50}, {0}, {0}}}))
        .End();
    ASSERT_TRUE(Extract(movie));
    // Each block gives its start value and one decoded sample, at step 7. In the second block,
    // code 7 of 4 bits adds 7 + 3 + 1 = 11. Had the index 2 reached by the first block been
    // carried over, step 9 would give 1016 instead of 1011. Code 0 in the third block adds
    // nothing.
    EXPECT_EQ(Samples16(WavSamples(ReadFile(Out(1, ".wav")))),
              (std::vector<int16_t>{100, 110, 1000, 1011, -50, -50}));
    EXPECT_EQ(swf.Produced().at(0).sampleCount, 6u);
}

TEST_F(ExportTest, Mp3EventSoundSkipsSeekSamples) {
    const Bytes frames = Pattern(300, 5);
    SwfWriter movie;
    // The seek value -123 sits between the sound's header and its MP3 frames. The output has to
    // begin at the frames themselves, since those two bytes would be stray data in an MP3 file.
    movie.Tag(kTagDefineSound,
              DefineMp3SoundBody(1, SoundFlags(kFormatMp3, kRate44k, true, true), 1152, -123, frames))
        .End();
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ReadFile(Out(1, ".mp3")), frames);
    const SoundFileInfo& record = swf.Produced().at(0);
    EXPECT_EQ(record.isMp3, 1);
    EXPECT_EQ(record.sampleRate, 44100u);
    EXPECT_EQ(record.sampleCount, 1152u);
    EXPECT_EQ(record.channels, 2);
    EXPECT_EQ(record.bitsPerSample, 16);
}

TEST_F(ExportTest, Mp3StreamJoinsBlockFramesWithoutPrefixes) {
    SwfWriter movie;
    // The block counts 576, 1152 and 0 add up to the 1728 expected below. The last block declares
    // no samples, yet its 5 bytes still belong in the file.
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatMp3, kRate11k, false, false), 576, true, 0x7777))
        .Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(576, 11, Pattern(40, 1)))
        .Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(1152, -3, Pattern(70, 2)))
        .Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(0, 0, Pattern(5, 3)))
        .End();
    ASSERT_TRUE(Extract(movie));
    Bytes expected = Pattern(40, 1);
    Append(expected, Pattern(70, 2));
    Append(expected, Pattern(5, 3));
    EXPECT_EQ(ReadFile(Out(1, ".mp3")), expected);
    const SoundFileInfo& record = swf.Produced().at(0);
    EXPECT_EQ(record.isMp3, 1);
    EXPECT_EQ(record.sampleCount, 1728u);
    EXPECT_EQ(record.sampleRate, 11025u);
    // The record repeats the sample width declared in the stream head, even though the output is
    // MP3.
    EXPECT_EQ(record.bitsPerSample, 8);
}

// The head's count is what a block adds, however long the block is.
TEST_F(ExportTest, PcmStreamCountsHeadFramesPerBlock) {
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate44k, true, false), 1470));
    Bytes expected;
    for (int i = 0; i < 10; ++i) {
        // 1470 frames of 16-bit mono are 2940 bytes, and block i is i * 17 bytes longer. The
        // record still counts 10 * 1470 = 14700 frames, while the WAV sizes below follow the 30165
        // bytes actually written.
        const Bytes block = Pattern(2940 + i * 17, static_cast<uint8_t>(i));
        Append(expected, block);
        movie.Tag(kTagSoundStreamBlock, block);
    }
    ASSERT_TRUE(Extract(movie.End()));
    EXPECT_EQ(swf.Produced().at(0).sampleCount, 14700u);
    const Bytes wav = ReadFile(Out(1, ".wav"));
    EXPECT_EQ(WavSamples(wav), expected);
    // Offset 40 is the data size and offset 4 the RIFF size. Both depend on the total length,
    // which is known only once the last block has been appended.
    EXPECT_EQ(GetU32(wav, 40), expected.size());
    EXPECT_EQ(GetU32(wav, 4), 36 + expected.size());
}

// Outputs are limited by the file system only: a movie deep in folders
// gives outputs of paths well over 260 bytes; a file name the file system
// refuses (over 255 bytes) is reported like any unwritten sound.
TEST_F(ExportTest, OutputPathsAreLimitedByTheFileSystemOnly) {
    TempDir folder;
    std::string deep = folder.Path();
    // Each level adds 61 bytes, and a name of 60 is well within the limit for one component, so
    // only the whole path grows long. mkdir creates just the last component, hence one call per
    // level.
    while (deep.size() < 600) {
        deep += "/" + std::string(60, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(4))).End();
    movie.WriteTo(deep + "/m.swf");
    ASSERT_TRUE(swf.ExtractSounds(deep + "/m.swf", {}));
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{deep + "/m_001.wav"});
    EXPECT_TRUE(swf.Result().unwritten.empty());

    // "<250 x n>.swf" fits in 255 bytes, "<250 x n>_001.wav" does not.
    const std::string stem = folder.File(std::string(250, 'n'));
    movie.WriteTo(stem + ".swf");
    // The call succeeds because the movie could be read. A sound that cannot be written shows up
    // in unwritten, not in the return value. The same object is used again, and the empty
    // Produced() shows that the earlier movie's record is gone.
    ASSERT_TRUE(swf.ExtractSounds(stem + ".swf", {}));
    EXPECT_TRUE(swf.Produced().empty());
    ASSERT_EQ(swf.Result().unwritten.size(), 1u);
    EXPECT_EQ(swf.Result().unwritten[0].path, stem + "_001.wav");
    EXPECT_EQ(swf.Result().unwritten[0].reason, testsupport::CannotWrite(ENAMETOOLONG));
}

// Sample rate of the first MPEG audio frame header.
uint32_t FrameHeaderRate(const Bytes& mp3) {
    // A frame header starts with 11 set bits: all of the first byte and the top three of the
    // second. The size test comes first so that short data is not read past its end, and 0 means
    // no header was found.
    if (mp3.size() < 4 || mp3[0] != 0xFF || (mp3[1] & 0xE0) != 0xE0) return 0;
    // Rows follow the two version bits: MPEG 2.5, reserved, MPEG 2, MPEG 1. Second and third bytes
    // of 0xE3 and 0x48 select row 0 and column 2, which is 8000 Hz.
    static const uint32_t kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    return kRates[(mp3[1] >> 3) & 3][(mp3[2] >> 2) & 3];
}

TEST_F(ExportTest, ConversionReplacesWavRecordsAndLeavesMp3Outputs) {
    const Bytes mp3Frames = Pattern(200, 4);
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, kRate5k, true, false), 3000,
                                                SinePcm16(3000, 1, 5512)))
        .Tag(kTagDefineSound, DefineMp3SoundBody(1, SoundFlags(kFormatMp3, kRate22k, true, true), 1152, 0, mp3Frames))
        .End();
    // The second argument turns the conversion on. The first sound needs encoding, while the
    // second is MP3 already and must come out byte for byte as stored, not encoded again.
    ASSERT_TRUE(Extract(movie, true));

    // No intro_001.wav is left: a successful conversion removes its source, and the MP3 keeps the
    // same number.
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"intro_001.mp3", "intro_002.mp3"}));
    ASSERT_EQ(swf.Produced().size(), 2u);
    const SoundFileInfo& converted = swf.Produced()[0];
    EXPECT_EQ(converted.path, Out(1, ".mp3"));
    EXPECT_EQ(converted.isMp3, 1);
    EXPECT_EQ(converted.channels, 1);
    EXPECT_EQ(converted.bitsPerSample, 16);
    // The encoder resamples 5512 Hz input to 8000 Hz; the frame count follows
    // the rate so that the record keeps the sound's duration.
    EXPECT_EQ(converted.sampleRate, 8000u);
    EXPECT_EQ(converted.sampleRate, FrameHeaderRate(ReadFile(Out(1, ".mp3"))));
    // 24000000 / 5512 is 4354 in whole numbers, about 0.544 s at 8000 Hz, as 3000 frames are at
    // 5512 Hz. The multiplication comes first, since 8000 / 5512 alone would round down to 1.
    EXPECT_EQ(converted.sampleCount, 3000u * 8000u / 5512u);

    EXPECT_EQ(swf.Produced()[1].path, Out(2, ".mp3"));
    EXPECT_EQ(swf.Produced()[1].sampleRate, 22050u);
    EXPECT_EQ(ReadFile(Out(2, ".mp3")), mp3Frames);
}

// The encoder fails (a disk that fills up: the WAV file fits, its MP3 does
// not): the record and the WAV file stay, the sound is reported, and no
// partial MP3 or temporary file is left.
TEST_F(ExportTest, FailedConversionKeepsWav) {
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(100))).End();
    movie.WriteTo(moviePath);
    // The limit of 150 bytes lies just above the WAV file's 44 + 100 = 144, so the WAV can be
    // completed and the MP3 cannot. The movie is written beforehand, outside the limit.
    const Extraction result = ExtractWithFileSizeLimit(moviePath, true, 150);
    ASSERT_TRUE(result.loaded) << result.refusal;
    EXPECT_EQ(result.produced, std::vector<std::string>{Out(1, ".wav")});
    using Reports = std::vector<std::pair<std::string, Reason>>;
    // The same path is listed both as produced and as unwritten: the WAV file is a valid output,
    // and the report concerns only its conversion. EFBIG is the system's error for a write beyond
    // the file size limit.
    EXPECT_EQ(result.unwritten, (Reports{{Out(1, ".wav"), testsupport::CannotWrite(EFBIG)}}));
    EXPECT_EQ(result.notConverted, (std::vector<std::pair<std::string, std::string>>{{Out(1, ".wav"), "intro_001.mp3"}}));
    EXPECT_EQ(Outputs(), std::vector<std::string>{"intro_001.wav"});
    EXPECT_EQ(WavSamples(ReadFile(Out(1, ".wav"))), Pattern(100));
}

}  // namespace
}  // namespace extracttest

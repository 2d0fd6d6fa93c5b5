// FLAC instead of WAV: every sound that would be a WAV file becomes a FLAC
// file of the same number that libFLAC's decoder reads back to the WAV
// file's samples; MP3 sounds stay MP3, byte for byte; numbers whose .wav or
// .flac name is taken are passed over; a file that cannot be written leaves
// the WAV file or nothing.

#include "support/AdpcmEncoder.h"
#include "support/ExtractFixture.h"
#include "support/FileSizeLimit.h"
#include "support/FlacReader.h"
#include "support/SpeechCodecs.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace extracttest {
namespace {

// The samples of a WAV file as FLAC gives them: signed, 8-bit ones less 128.
std::vector<int32_t> WavAsFlacSamples(const Bytes& wav, uint16_t bitsPerSample) {
    const Bytes data = WavSamples(wav);
    std::vector<int32_t> samples;
    if (bitsPerSample == 8) {
        for (const uint8_t byte : data) samples.push_back(int32_t{byte} - 128);
    } else {
        for (size_t i = 0; i + 1 < data.size(); i += 2) samples.push_back(static_cast<int16_t>(data[i] | data[i + 1] << 8));
    }
    return samples;
}

// Every kind of sound that becomes a WAV file, and an MP3 sound between them.
SwfWriter EveryKind() {
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatAdpcm, kRate22k, true, true), 1000))
        .Tag(kTagSoundStreamBlock, EncodeAdpcm(SpeechTone(1000, 2, 22050), 2, 4))
        .Tag(kTagDefineSound, Pcm8Sound(Pattern(3001)))
        .Tag(kTagDefineSound, DefineSoundBody(2, SoundFlags(kFormatRawLE, kRate44k, true, true), 2000, SinePcm16(2000, 2, 44100)))
        .Tag(kTagDefineSound, DefineMp3SoundBody(3, SoundFlags(kFormatMp3, kRate44k, true, true), 1152, 0, Pattern(90)))
        .Tag(kTagDefineSound, DefineSoundBody(4, SoundFlags(kFormatAdpcm, kRate11k, false, false), 5000, EncodeAdpcm(SpeechTone(5000, 1, 11025), 1, 3)))
        .Tag(kTagDefineSound, DefineSoundBody(5, SoundFlags(kFormatALaw, kRate11k, true, false), 800,
                                              Joined(EncodeSpeech(SpeechKind::ALaw, 11025, 1, SpeechTone(800, 1, 11025)))))
        .Tag(kTagSoundStreamBlock, EncodeAdpcm(SpeechTone(1000, 2, 22050, 880), 2, 4))
        .End();
    return movie;
}

TEST_F(ExtractTest, FlacFilesHoldTheSamplesOfTheWavFiles) {
    options.speech = true;
    ASSERT_TRUE(Extract(EveryKind()));
    const std::vector<SoundFileInfo> wav = swf.Produced();
    ASSERT_EQ(wav.size(), 6u);

    testsupport::TempDir flacDir;
    moviePath = flacDir.File("intro.swf");
    options.flac = true;
    ASSERT_TRUE(Extract(EveryKind()));
    const std::vector<SoundFileInfo>& flac = swf.Produced();
    ASSERT_EQ(flac.size(), wav.size());
    for (size_t i = 0; i < wav.size(); ++i) {
        SCOPED_TRACE(wav[i].path);
        const std::string name = wav[i].path.substr(dir.Path().size());
        if (wav[i].isMp3) {
            EXPECT_EQ(flac[i].path, flacDir.Path() + name);
            EXPECT_FALSE(flac[i].isFlac);
            EXPECT_EQ(ReadFile(flac[i].path), ReadFile(wav[i].path));
            continue;
        }
        EXPECT_EQ(flac[i].path, flacDir.Path() + name.substr(0, name.size() - 4) + ".flac");
        EXPECT_TRUE(flac[i].isFlac);
        EXPECT_EQ(flac[i].isMp3, 0);
        EXPECT_EQ(flac[i].sampleCount, wav[i].sampleCount);
        EXPECT_EQ(flac[i].sampleRate, wav[i].sampleRate);
        EXPECT_EQ(flac[i].channels, wav[i].channels);
        EXPECT_EQ(flac[i].bitsPerSample, wav[i].bitsPerSample);
        const DecodedFlac decoded = ReadFlacFile(flac[i].path);
        EXPECT_TRUE(decoded.ok);
        EXPECT_TRUE(decoded.hasMd5);
        EXPECT_EQ(decoded.sampleRate, wav[i].sampleRate);
        EXPECT_EQ(decoded.channels, wav[i].channels);
        EXPECT_EQ(decoded.bitsPerSample, wav[i].bitsPerSample);
        EXPECT_EQ(decoded.totalSamples, wav[i].sampleCount);
        EXPECT_EQ(decoded.samples, WavAsFlacSamples(ReadFile(wav[i].path), wav[i].bitsPerSample));
    }
    EXPECT_EQ(flacDir.List(), (std::vector<std::string>{"intro.swf", "intro_001.flac", "intro_002.flac", "intro_003.flac",
                                                                "intro_004.mp3", "intro_005.flac", "intro_006.flac"}));
}

// Each sound is written as WAV and then encoded to FLAC, so a number is
// taken only where its .wav and its .flac names are both free (as with the
// MP3 conversion); an .mp3 file there takes nothing from it.
TEST_F(ExtractTest, FlacNumbersNeedTheWavNameFreeToo) {
    options.flac = true;
    const Bytes mine = {'m', 'i', 'n', 'e'};
    WriteFile(Out(1, ".flac"), mine);
    WriteFile(Out(2, ".wav"), mine);
    WriteFile(Out(3, ".mp3"), mine);
    ASSERT_TRUE(Extract(SwfWriter().Tag(kTagDefineSound, Pcm8Sound(Pattern(10))).Tag(kTagDefineSound, Pcm8Sound(Pattern(20))).End()));
    EXPECT_EQ(ProducedPaths(), (std::vector<std::string>{Out(3, ".flac"), Out(4, ".flac")}));
    EXPECT_TRUE(Unwritten().empty());
    for (const auto& [number, extension] : {std::pair{1, ".flac"}, {2, ".wav"}, {3, ".mp3"}})
        EXPECT_EQ(ReadFile(Out(number, extension)), mine) << number << extension;
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"intro_001.flac", "intro_002.wav", "intro_003.flac", "intro_003.mp3",
                                                   "intro_004.flac"}));
}

// A full disk: a sound whose WAV file cannot be written is reported under
// its WAV name; one whose WAV file fits and whose FLAC file does not (noise,
// which FLAC cannot pack, in a file of its own header and frames) stays WAV
// and is reported as not converted. Nothing else is left, not even hidden.
TEST_F(ExtractTest, AFullDiskLeavesTheWavOrNothing) {
    options.flac = true;
    Bytes noise(3000);
    uint32_t state = 7;
    for (uint8_t& sample : noise) sample = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRawLE, kRate44k, true, true), 20000, Pattern(80000)))
        .Tag(kTagDefineSound, Pcm8Sound(noise))
        .End();
    movie.WriteTo(moviePath);
    const FileSizeLimit limit(3044 + 20);  // the noise's WAV file and a little more
    ASSERT_TRUE(limit.Holds());
    ASSERT_TRUE(ExtractFile());
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(2, ".wav")});
    EXPECT_EQ(Unwritten(), (std::vector<std::pair<std::string, Reason>>{{Out(1, ".wav"), CannotWrite(EFBIG)},
                                                                         {Out(2, ".wav"), CannotWrite(EFBIG)}}));
    EXPECT_EQ(Collect(swf.Result()).notConverted,
              (std::vector<std::pair<std::string, std::string>>{{Out(2, ".wav"), "intro_002.flac"}}));
    EXPECT_EQ(WavSamples(ReadFile(Out(2, ".wav"))), noise);
    EXPECT_EQ(Outputs(), std::vector<std::string>{"intro_002.wav"});
}

}  // namespace
}  // namespace extracttest

// The sound decoders: WAV files of the project's writer, MP3 files LAME
// encoded, FLAC files libFLAC's encoder wrote, each opened by what its
// first bytes are, read in pieces, sought, from a file and from memory; and
// damaged data, which gives a reason or what can be decoded, in silence.
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/FlacDecoder.h"
#include "audio/Mp3Decoder.h"
#include "audio/SoundDecoder.h"
#include "audio/WavDecoder.h"
#include "audio/WavToMp3.h"
#include "support/Reasons.h"
#include "support/Bytes.h"
#include "support/FlacWriter.h"
#include "support/Mp3Encoder.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace {

// A signal no two stretches of which look alike: a rising tone with a
// little noise, in each channel its own.
std::vector<int16_t> Signal(uint32_t frames, uint16_t channels, uint32_t rate, unsigned seed = 7) {
    std::mt19937 noise(seed);
    std::uniform_int_distribution<int> small(-300, 300);
    std::vector<int16_t> samples(size_t{frames} * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (uint16_t c = 0; c < channels; ++c) {
            const double hz = 220.0 * (c + 1) + 400.0 * t;
            samples[size_t{i} * channels + c] =
                static_cast<int16_t>(12000.0 * std::sin(2 * M_PI * hz * t) + small(noise));
        }
    }
    return samples;
}

std::vector<int16_t> ReadAll(CSoundDecoder& decoder, long piece) {
    std::vector<int16_t> all, buffer(static_cast<size_t>(piece) * decoder.Channels());
    for (long got; (got = decoder.Read(buffer.data(), piece)) > 0;)
        all.insert(all.end(), buffer.begin(), buffer.begin() + got * decoder.Channels());
    return all;
}

// Signal to noise of decoded against original, in dB, over their common length.
double SignalToNoise(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded) {
    double signal = 0, noise = 0;
    const size_t n = std::min(original.size(), decoded.size());
    for (size_t i = 0; i < n; ++i) {
        signal += double(original[i]) * original[i];
        noise += (double(original[i]) - decoded[i]) * (double(original[i]) - decoded[i]);
    }
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

enum class Kind { Wav, Mp3, Flac };

struct DecoderCase {
    const char* name;
    Kind kind;
    uint16_t channels;
    uint32_t rate;
    uint32_t frames;
    bool lossless;  // the decoded samples are the very samples written
};

void PrintTo(const DecoderCase& c, std::ostream* os) { *os << c.name; }

class SoundDecoding : public testing::TestWithParam<DecoderCase> {
protected:
    void SetUp() override {
        const DecoderCase& c = GetParam();
        original = Signal(c.frames, c.channels, c.rate);
        WavSpec wav;
        wav.channels = c.channels;
        wav.sampleRate = c.rate;
        wav.samples = Pcm16(original);
        WriteFile(dir.File("sound.wav"), BuildWav(wav));
        path = dir.File("sound.wav");
        if (c.kind == Kind::Mp3) {
            path = dir.File("sound.mp3");
            ASSERT_TRUE(WriteTaggedMp3(path, original, c.channels, c.rate));
        } else if (c.kind == Kind::Flac) {
            path = dir.File("sound.flac");
            ASSERT_TRUE(WriteFlac(path, original, c.channels, c.rate));
        }
    }

    TempDir dir;
    std::vector<int16_t> original;
    std::string path;
};

TEST_P(SoundDecoding, GivesTheSoundInPiecesOfAnySize) {
    const DecoderCase& c = GetParam();
    Reason reason;
    const auto decoder = OpenSoundFile(path, &reason);
    ASSERT_NE(decoder, nullptr) << reason;
    EXPECT_EQ(decoder->SampleRate(), c.rate);
    EXPECT_EQ(decoder->Channels(), c.channels);
    const std::vector<int16_t> whole = ReadAll(*decoder, 1 << 20);
    EXPECT_EQ(decoder->FrameCount(), static_cast<int64_t>(whole.size() / c.channels));
    EXPECT_EQ(decoder->Position(), decoder->FrameCount());
    if (c.lossless) {
        EXPECT_TRUE(whole == original);
    } else {
        // LAME's delay and padding are taken off: the sound lines up with
        // what was encoded and is as long.
        EXPECT_EQ(whole.size(), original.size());
        EXPECT_GT(SignalToNoise(original, whole), 15.0);
    }
    for (const long piece : {1L, 1000L, 4097L}) {
        const auto again = OpenSoundFile(path);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(ReadAll(*again, piece) == whole) << "pieces of " << piece;
    }
}

TEST_P(SoundDecoding, SeeksToAFrame) {
    const DecoderCase& c = GetParam();
    const auto decoder = OpenSoundFile(path);
    ASSERT_NE(decoder, nullptr);
    const std::vector<int16_t> whole = ReadAll(*decoder, 4096);
    const int64_t frames = decoder->FrameCount();
    for (const int64_t at : {frames / 2, frames / 3 + 17, frames - 100, int64_t{0}, frames}) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(decoder->Seek(at)) << decoder->Error();
        EXPECT_EQ(decoder->Position(), at);
        const std::vector<int16_t> rest = ReadAll(*decoder, 1000);
        ASSERT_EQ(rest.size(), whole.size() - static_cast<size_t>(at) * c.channels);
        const std::vector<int16_t> expected(whole.begin() + at * c.channels, whole.end());
        if (c.kind == Kind::Mp3 && !expected.empty()) {
            // Decoding starts a few frames earlier to prime the decoder,
            // whose filters then round a sample here and there the other way.
            EXPECT_GT(SignalToNoise(expected, rest), 40.0);
        } else {
            EXPECT_TRUE(rest == expected);
        }
    }
    EXPECT_FALSE(decoder->Seek(frames + 1));
    EXPECT_FALSE(decoder->Seek(-1));
}

TEST_P(SoundDecoding, DecodesTheSameFromMemory) {
    const DecoderCase& c = GetParam();
    const Bytes bytes = ReadFile(path);
    std::unique_ptr<CSoundDecoder> decoder;
    Reason reason;
    bool opened = false;
    switch (c.kind) {
        case Kind::Wav: {
            auto wav = std::make_unique<CWavDecoder>();
            opened = wav->OpenMemory(bytes.data(), bytes.size(), &reason);
            decoder = std::move(wav);
            break;
        }
        case Kind::Mp3: {
            auto mp3 = std::make_unique<CMp3Decoder>();
            opened = mp3->OpenMemory(bytes.data(), bytes.size(), &reason);
            decoder = std::move(mp3);
            break;
        }
        case Kind::Flac: {
            auto flac = std::make_unique<CFlacDecoder>();
            opened = flac->OpenMemory(bytes.data(), bytes.size(), &reason);
            decoder = std::move(flac);
            break;
        }
    }
    ASSERT_TRUE(opened) << reason;
    const auto fromFile = OpenSoundFile(path);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(decoder->FrameCount(), fromFile->FrameCount());
    EXPECT_TRUE(ReadAll(*decoder, 3000) == ReadAll(*fromFile, 3000));
    ASSERT_TRUE(decoder->Seek(decoder->FrameCount() / 2));
    ASSERT_TRUE(fromFile->Seek(fromFile->FrameCount() / 2));
    EXPECT_TRUE(ReadAll(*decoder, 3000) == ReadAll(*fromFile, 3000));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SoundDecoding,
                         testing::Values(DecoderCase{"WavStereo44k", Kind::Wav, 2, 44100, 60000, true},
                                         DecoderCase{"WavMono11k", Kind::Wav, 1, 11025, 20000, true},
                                         DecoderCase{"Mp3Stereo44k", Kind::Mp3, 2, 44100, 100000, false},
                                         DecoderCase{"Mp3Mono32k", Kind::Mp3, 1, 32000, 50000, false},
                                         DecoderCase{"FlacStereo44k", Kind::Flac, 2, 44100, 100000, true},
                                         DecoderCase{"FlacMono8k", Kind::Flac, 1, 8000, 30000, true}),
                         [](const testing::TestParamInfo<DecoderCase>& info) { return std::string(info.param.name); });

// The gapless information an MP3 stream carries: LAME's tag says its delay
// and padding, which are then taken off. The program's own encoder leaves
// the tag's frame empty, as MPEG frames alone (a movie's MP3 sound) say
// nothing: all the encoder and decoder put in is kept, the sound a few
// frames later.
TEST(Mp3Decoder, TakesOffTheEncodersDelayWhereTheStreamSaysIt) {
    TempDir dir;
    const std::vector<int16_t> samples = Signal(30000, 2, 44100);
    ASSERT_TRUE(WriteTaggedMp3(dir.File("tagged.mp3"), samples, 2, 44100));
    CMp3Decoder tagged;
    ASSERT_TRUE(tagged.Open(dir.File("tagged.mp3")));
    ASSERT_TRUE(tagged.Gapless().known);
    EXPECT_EQ(tagged.Gapless().encoderDelay, 576u);  // LAME's own delay
    EXPECT_GT(tagged.Gapless().padding, 0u);
    EXPECT_EQ(tagged.FrameCount(), 30000);

    WavSpec wav;
    wav.samples = Pcm16(samples);
    WriteFile(dir.File("in.wav"), BuildWav(wav));
    ASSERT_TRUE(EncodeWavToMp3(dir.File("in.wav"), dir.File("untagged.mp3")));
    CMp3Decoder untagged;
    ASSERT_TRUE(untagged.Open(dir.File("untagged.mp3")));
    EXPECT_FALSE(untagged.Gapless().known);
    const std::vector<int16_t> decoded = ReadAll(untagged, 4096);
    EXPECT_EQ(untagged.FrameCount(), static_cast<int64_t>(decoded.size() / 2));
    // The sound stands after the empty frame, LAME's delay and the decoder's.
    const size_t lead = 2 * (1152 + 576 + 529);
    ASSERT_GT(decoded.size(), lead + samples.size());
    EXPECT_GT(SignalToNoise(samples, std::vector<int16_t>(decoded.begin() + lead, decoded.end())), 15.0);
}

TEST(SoundFileKind, IsToldByTheFirstBytes) {
    const struct {
        Bytes head;
        SoundFileKind kind;
    } cases[] = {
        {Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, SoundFileKind::Wav},
        {Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, SoundFileKind::Unknown},
        {Bytes{'f', 'L', 'a', 'C'}, SoundFileKind::Flac},
        {Bytes{'I', 'D', '3', 4}, SoundFileKind::Mp3},
        {Bytes{0xFF, 0xFB, 0x90, 0x64}, SoundFileKind::Mp3},
        {Bytes{0xFF, 0xF1}, SoundFileKind::Unknown},  // layer bits 00: no such layer (an AAC header)
        {Bytes{0xFF}, SoundFileKind::Unknown},
        {Bytes{}, SoundFileKind::Unknown},
        {Bytes{'h', 'e', 'l', 'l', 'o'}, SoundFileKind::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(SoundFileKindOf(c.head.data(), c.head.size()), c.kind);
}

// Damaged files: a reason, or the part that decodes; never a crash, a read
// outside the data or a word on stderr.
TEST(SoundDecoders, DamagedDataGivesAReasonOrWhatDecodesInSilence) {
    TempDir dir;
    const std::vector<int16_t> samples = Signal(40000, 2, 44100);
    WavSpec wav;
    wav.samples = Pcm16(samples);
    const Bytes wavBytes = BuildWav(wav);
    WriteFile(dir.File("whole.wav"), wavBytes);
    ASSERT_TRUE(EncodeWavToMp3(dir.File("whole.wav"), dir.File("whole.mp3")));
    ASSERT_TRUE(WriteFlac(dir.File("whole.flac"), samples, 2, 44100));
    ASSERT_TRUE(WriteFlac(dir.File("unsaid.flac"), samples, 2, 44100, false));

    std::mt19937 random(3);
    const auto scribble = [&random](Bytes bytes, size_t from) {
        for (size_t i = from; i < bytes.size(); i += 97) bytes[i] = static_cast<uint8_t>(random());
        return bytes;
    };
    struct Damage {
        const char* name;
        std::function<Bytes()> bytes;
        const char* extension;
    };
    const Bytes mp3 = ReadFile(dir.File("whole.mp3"));
    const Bytes flac = ReadFile(dir.File("whole.flac"));
    const Damage damages[] = {
        {"WavCutInTheHeader", [&] { return Bytes(wavBytes.begin(), wavBytes.begin() + 30); }, "wav"},
        {"WavCutInTheData", [&] { return Bytes(wavBytes.begin(), wavBytes.begin() + 1001); }, "wav"},
        {"Mp3CutInAFrame", [&] { return Bytes(mp3.begin(), mp3.begin() + mp3.size() / 2 + 7); }, "mp3"},
        {"Mp3Scribbled", [&] { return scribble(mp3, 600); }, "mp3"},
        {"Mp3OnlyHeaders", [] { return Bytes{0xFF, 0xFB, 0x90, 0x64, 0xFF, 0xFB}; }, "mp3"},
        {"Mp3Zeros", [] { Bytes b(100000, 0); b[0] = 0xFF; b[1] = 0xFB; return b; }, "mp3"},
        {"FlacCutInAFrame", [&] { return Bytes(flac.begin(), flac.begin() + flac.size() / 2 + 5); }, "flac"},
        {"FlacScribbled", [&] { return scribble(flac, 200); }, "flac"},
        {"FlacCutInTheHeader", [&] { return Bytes(flac.begin(), flac.begin() + 20); }, "flac"},
        {"FlacOnlyTheMark", [] { return Bytes{'f', 'L', 'a', 'C'}; }, "flac"},
        {"FlacWithoutItsLength", [&] { return ReadFile(dir.File("unsaid.flac")); }, "flac"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const std::string path = dir.File(std::string("damaged.") + damage.extension);
        const Bytes bytes = damage.bytes();
        WriteFile(path, bytes);
        testing::internal::CaptureStderr();
        Reason reason;
        const auto decoder = OpenSoundFile(path, &reason);
        int64_t frames = 0;
        if (decoder != nullptr) {
            std::vector<int16_t> buffer(4096 * decoder->Channels());
            for (long got; (got = decoder->Read(buffer.data(), 4096)) != 0 && frames < 10'000'000;) {
                if (got < 0) {
                    EXPECT_TRUE(decoder->Error());
                    break;
                }
                frames += got;
            }
            decoder->Seek(decoder->FrameCount() > 0 ? decoder->FrameCount() / 2 : 0);
        } else {
            EXPECT_TRUE(reason);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_LE(frames, 200000);  // nothing made up beyond what the data can hold
    }
}

// A file that is not a regular file is refused without being opened.
TEST(SoundDecoders, RefuseWhatIsNotASoundFile) {
    TempDir dir;
    WriteFile(dir.File("text.mp3"), Bytes{'h', 'e', 'l', 'l', 'o'});
    for (const std::string& path : {dir.File("text.mp3"), dir.File("missing.wav"), dir.Path()}) {
        Reason reason;
        EXPECT_EQ(OpenSoundFile(path, &reason), nullptr) << path;
        EXPECT_TRUE(reason) << path;
    }
}

}  // namespace

// The soundtrack of small timelines, each against what a player plays,
// worked out here from the samples put into the movie: a stream alone, an
// event sound with an envelope and loops, two sounds summed and clipped, a
// sync stop, a sprite's stream looping while it is placed, an MP3 sound
// without its encoder's delay, frames at a frame rate with a fraction; its
// name, its facts, and its cut at the size limit.

#include <cmath>

#include "audio/SoundtrackMixer.h"
#include "support/ExtractFixture.h"
#include "support/FlacReader.h"
#include "support/Mp3Encoder.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace extracttest {
namespace {

// 12 frames a second: a frame is 3675 output frames.
constexpr uint32_t kFrame = 3675;

struct Stereo {
    int left = 0;
    int right = 0;
    bool operator==(const Stereo&) const = default;
};

void PrintTo(const Stereo& s, std::ostream* os) { *os << "(" << s.left << ", " << s.right << ")"; }

std::vector<Stereo> StereoOf(const Bytes& wav) {
    const Bytes samples = WavSamples(wav);
    std::vector<Stereo> frames;
    for (size_t i = 0; i + 3 < samples.size(); i += 4) {
        frames.push_back({static_cast<int16_t>(samples[i] | samples[i + 1] << 8),
                          static_cast<int16_t>(samples[i + 2] | samples[i + 3] << 8)});
    }
    return frames;
}

std::vector<int16_t> Ramp(size_t count, int first, int step) {
    std::vector<int16_t> samples;
    for (size_t i = 0; i < count; ++i) samples.push_back(static_cast<int16_t>(first + step * static_cast<int>(i)));
    return samples;
}

Bytes Pcm16Sound(uint16_t id, const std::vector<int16_t>& samples, bool stereo = false, uint8_t rate = kRate44k) {
    return DefineSoundBody(id, SoundFlags(kFormatRawLE, rate, true, stereo),
                           static_cast<uint32_t>(samples.size() / (stereo ? 2 : 1)), Pcm16(samples));
}

Bytes Show() { return EncodeTag(kTagShowFrame, {}); }

// The decoded MP3 of music is the music in place: it matches best at no lag
// at all (the encoder's delay of 1105 frames taken off), and differs from it
// by a few per cent of its energy (MP3 is not lossless).
void ExpectInPlace(const std::vector<Stereo>& mixed, const std::vector<int16_t>& music, uint16_t channels) {
    const size_t frames = music.size() / channels;
    ASSERT_GE(mixed.size(), frames);
    auto difference = [&](int lag) {
        double sum = 0;
        for (size_t i = 2000; i < frames - 2000; ++i) {
            const double d = mixed[i + lag].left - music[i * channels];
            sum += d * d;
        }
        return sum;
    };
    int best = -100;
    for (int lag = -100; lag <= 1200; ++lag)
        if (difference(lag) < difference(best)) best = lag;
    EXPECT_EQ(best, 0);
    double energy = 0;
    for (size_t i = 2000; i < frames - 2000; ++i) energy += double(music[i * channels]) * music[i * channels];
    EXPECT_LT(difference(0), energy / 10);
}

class SoundtrackTest : public ExtractTest {
protected:
    SoundtrackTest() { options.soundtrack = true; }

    std::string Soundtrack(const char* extension = ".wav") const { return dir.File(std::string("intro_soundtrack") + extension); }

    // The soundtrack's record, among the movie's.
    const SoundFileInfo* Record() const {
        for (const SoundFileInfo& record : swf.Produced())
            if (record.origin.isSoundtrack) return &record;
        return nullptr;
    }

    std::vector<Stereo> Mixed() const { return StereoOf(ReadFile(Soundtrack())); }
};

// A 44.1 kHz stereo stream, one block a frame, alone on the main timeline:
// the soundtrack is the stream, sample for sample, and as long as it.
TEST_F(SoundtrackTest, AStreamAloneIsTheStream) {
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRawLE, kRate44k, true, true), kFrame));
    std::vector<int16_t> all;
    for (int f = 0; f < 4; ++f) {
        const std::vector<int16_t> block = Ramp(2 * kFrame, -30000 + 1000 * f, 13);
        all.insert(all.end(), block.begin(), block.end());
        movie.Tag(kTagSoundStreamBlock, Pcm16(block)).Raw(Show());
    }
    ASSERT_TRUE(Extract(movie.End()));
    const std::vector<Stereo> mixed = Mixed();
    ASSERT_EQ(mixed.size(), 4u * kFrame);
    for (size_t i = 0; i < mixed.size(); ++i) ASSERT_EQ(mixed[i], (Stereo{all[2 * i], all[2 * i + 1]})) << i;
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->path, Soundtrack());
    EXPECT_EQ(Record()->sampleCount, 4u * kFrame);
    EXPECT_EQ(Record()->sampleRate, 44100u);
    EXPECT_EQ(Record()->channels, 2u);
    ASSERT_NE(Record()->origin.soundtrack, nullptr);
    EXPECT_EQ(Record()->origin.soundtrack->sources, 1u);
    EXPECT_FALSE(Record()->origin.soundtrack->scriptsLeftOut);
    EXPECT_DOUBLE_EQ(Record()->origin.soundtrack->seconds, 4.0 / 12);
    // The stream's own file is written as without the soundtrack.
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"intro_001.wav", "intro_soundtrack.wav"}));
}

// 11025 Hz mono: four output frames to a sample, linearly between them,
// the same on both sides.
TEST_F(SoundtrackTest, AnElevenKilohertzStreamIsInterpolated) {
    SwfWriter movie;
    const std::vector<int16_t> block = {0, 400, -400, 1200};
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRawLE, kRate11k, true, false), 4))
        .Tag(kTagSoundStreamBlock, Pcm16(block))
        .End();
    ASSERT_TRUE(Extract(movie));
    const std::vector<Stereo> mixed = Mixed();
    ASSERT_EQ(mixed.size(), size_t{kFrame});  // one frame of the timeline
    for (size_t n = 0; n < 16; ++n) {
        const double position = n / 4.0;
        const size_t i = static_cast<size_t>(position);
        const double next = i + 1 < block.size() ? block[i + 1] : block[i];
        const int expected = static_cast<int>(std::lround(block[i] + (next - block[i]) * (position - i)));
        EXPECT_EQ(mixed[n], (Stereo{expected, expected})) << n;
    }
    for (size_t n = 16; n < mixed.size(); ++n) ASSERT_EQ(mixed[n], Stereo{}) << n;
}

// Started on frame 1 with three loops and an envelope from full left to
// full right over 200 samples: the sound three times over, the left level
// falling and the right rising on through the loops, the last level held.
TEST_F(SoundtrackTest, AnEventSoundPlaysWithItsEnvelopeAndLoops) {
    const std::vector<int16_t> sound = Ramp(100, -20000, 400);
    TestSoundInfo info;
    info.loopCount = 3;
    info.envelope = {{0, 32768, 0}, {200, 0, 32768}};
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm16Sound(4, sound)).Raw(Show()).Tag(kTagStartSound, StartSoundBody(4, info)).Raw(Show()).End();
    ASSERT_TRUE(Extract(movie));
    const std::vector<Stereo> mixed = Mixed();
    ASSERT_EQ(mixed.size(), 2u * kFrame);
    for (size_t n = 0; n < mixed.size(); ++n) {
        Stereo expected;
        if (n >= kFrame && n < kFrame + 300) {
            const size_t k = n - kFrame;
            const double t = std::min(k, size_t{200}) / 200.0;
            expected = {static_cast<int>(std::lround(sound[k % 100] * (1 - t))),
                        static_cast<int>(std::lround(sound[k % 100] * t))};
        }
        ASSERT_NEAR(mixed[n].left, expected.left, 1) << n;
        ASSERT_NEAR(mixed[n].right, expected.right, 1) << n;
    }
}

// Two sounds started together: their sum, clipped to 16 bits both ways.
TEST_F(SoundtrackTest, TwoSoundsAreSummedAndClipped) {
    const std::vector<int16_t> a = {20000, -20000, 1000, 30000, -5};
    const std::vector<int16_t> b = {20000, -20000, -3000, 2767, -32768};
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm16Sound(1, a))
        .Tag(kTagDefineSound, Pcm16Sound(2, b))
        .Tag(kTagStartSound, StartSoundBody(1))
        .Tag(kTagStartSound, StartSoundBody(2))
        .Raw(Show())
        .End();
    ASSERT_TRUE(Extract(movie));
    const std::vector<Stereo> mixed = Mixed();
    ASSERT_EQ(mixed.size(), size_t{kFrame});
    const int expected[] = {32767, -32768, -2000, 32767, -32768};
    for (size_t n = 0; n < 5; ++n) EXPECT_EQ(mixed[n], (Stereo{expected[n], expected[n]})) << n;
    EXPECT_EQ(Record()->origin.soundtrack->sources, 2u);
}

// A sync stop in frame 2 ends the sound started in frame 0 there; the
// soundtrack goes on silent to the end of the timeline.
TEST_F(SoundtrackTest, ASyncStopEndsTheSound) {
    const std::vector<int16_t> sound(5 * kFrame, 1234);
    TestSoundInfo stop;
    stop.syncStop = true;
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm16Sound(3, sound))
        .Tag(kTagStartSound, StartSoundBody(3))
        .Raw(Show())
        .Raw(Show())
        .Tag(kTagStartSound, StartSoundBody(3, stop))
        .Raw(Show())
        .Raw(Show())
        .End();
    ASSERT_TRUE(Extract(movie));
    const std::vector<Stereo> mixed = Mixed();
    ASSERT_EQ(mixed.size(), 4u * kFrame);
    for (size_t n = 0; n < mixed.size(); ++n) ASSERT_EQ(mixed[n].left, n < 2 * kFrame ? 1234 : 0) << n;
}

// A sprite of two frames, each holding a block, placed on frame 1 and
// removed on frame 6: its stream plays from frame 1, its timeline looping
// (blocks 0, 1, 0, 1, 0), and stops when it goes.
TEST_F(SoundtrackTest, ASpritesStreamLoopsWhileItIsPlaced) {
    const std::vector<int16_t> first(kFrame, 1000), second(kFrame, -2000);
    Bytes spriteTags;
    Append(spriteTags, EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRawLE, kRate44k, true, false), kFrame)));
    Append(spriteTags, EncodeTag(kTagSoundStreamBlock, Pcm16(first)));
    Append(spriteTags, Show());
    Append(spriteTags, EncodeTag(kTagSoundStreamBlock, Pcm16(second)));
    Append(spriteTags, Show());
    Append(spriteTags, EncodeTag(kTagEnd, {}));
    SwfWriter movie;
    movie.Tag(kTagDefineSprite, DefineSpriteBody(7, 2, spriteTags)).Raw(Show()).Tag(kTagPlaceObject2, PlaceObject2Body(1, 7));
    for (int f = 1; f < 6; ++f) movie.Raw(Show());
    movie.Tag(kTagRemoveObject2, RemoveObject2Body(1)).Raw(Show()).Raw(Show()).End();
    ASSERT_TRUE(Extract(movie));
    const std::vector<Stereo> mixed = Mixed();
    ASSERT_EQ(mixed.size(), 8u * kFrame);
    for (size_t n = 0; n < mixed.size(); ++n) {
        const size_t frame = n / kFrame;
        const int expected = frame < 1 || frame >= 6 ? 0 : (frame % 2 == 1 ? 1000 : -2000);
        ASSERT_EQ(mixed[n], (Stereo{expected, expected})) << n;
    }
    EXPECT_EQ(Record()->origin.soundtrack->sources, 1u);
}

// A sound placed by a sprite of one frame plays once; the same sprite placed
// at two depths in one frame is heard twice (one voice, twice as loud).
TEST_F(SoundtrackTest, SpritesStartTheirSoundsWhenPlaced) {
    Bytes spriteTags;
    Append(spriteTags, EncodeTag(kTagStartSound, StartSoundBody(2)));
    Append(spriteTags, Show());
    Append(spriteTags, EncodeTag(kTagEnd, {}));
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm16Sound(2, std::vector<int16_t>(10, 300)))
        .Tag(kTagDefineSprite, DefineSpriteBody(8, 1, spriteTags))
        .Tag(kTagPlaceObject2, PlaceObject2Body(1, 8))
        .Raw(Show())
        .Tag(kTagPlaceObject2, PlaceObject2Body(2, 8))
        .Tag(kTagPlaceObject2, PlaceObject2Body(3, 8))
        .Raw(Show())
        .Raw(Show())
        .End();
    ASSERT_TRUE(Extract(movie));
    const std::vector<Stereo> mixed = Mixed();
    ASSERT_EQ(mixed.size(), 3u * kFrame);
    for (size_t n = 0; n < mixed.size(); ++n) {
        const int expected = n < 10 ? 300 : (n >= kFrame && n < kFrame + 10) ? 600 : 0;
        ASSERT_EQ(mixed[n].left, expected) << n;
    }
}

// Forty copies of a sprite placed in one frame start its sound forty times,
// of which a player hears 32; with all but one removed, the one left starts
// it again when its timeline loops, once.
TEST_F(SoundtrackTest, ManyCopiesOfASpriteAreHeardAsAPlayerHearsThem) {
    Bytes spriteTags;
    Append(spriteTags, EncodeTag(kTagStartSound, StartSoundBody(2)));
    Append(spriteTags, Show());
    Append(spriteTags, Show());
    Append(spriteTags, EncodeTag(kTagEnd, {}));
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm16Sound(2, std::vector<int16_t>(10, 10))).Tag(kTagDefineSprite, DefineSpriteBody(8, 2, spriteTags));
    for (uint16_t depth = 1; depth <= 40; ++depth) movie.Tag(kTagPlaceObject2, PlaceObject2Body(depth, 8));
    movie.Raw(Show());
    for (uint16_t depth = 2; depth <= 40; ++depth) movie.Tag(kTagRemoveObject2, RemoveObject2Body(depth));
    movie.Raw(Show()).Raw(Show()).End();
    ASSERT_TRUE(Extract(movie));
    const std::vector<Stereo> mixed = Mixed();
    ASSERT_EQ(mixed.size(), 3u * kFrame);
    for (size_t n = 0; n < mixed.size(); ++n) {
        const int expected = n < 10 ? 320 : (n >= 2 * kFrame && n < 2 * kFrame + 10) ? 10 : 0;
        ASSERT_EQ(mixed[n].left, expected) << n;
    }
}

// A sprite that places itself anew in each of its frames fills the stage
// without end: the sprites' work is bounded, and past the bound the main
// timeline plays on alone.
TEST_F(SoundtrackTest, SpritesPlacingThemselvesEndAtTheBound) {
    limits.soundtrackSpriteWork = 5000;
    Bytes spriteTags;
    Append(spriteTags, EncodeTag(kTagStartSound, StartSoundBody(3)));
    Append(spriteTags, EncodeTag(kTagPlaceObject2, PlaceObject2Body(1, 9)));
    Append(spriteTags, Show());
    Append(spriteTags, EncodeTag(kTagPlaceObject2, PlaceObject2Body(2, 9)));
    Append(spriteTags, Show());
    Append(spriteTags, EncodeTag(kTagEnd, {}));
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm16Sound(2, std::vector<int16_t>(10, 10)))
        .Tag(kTagDefineSound, Pcm16Sound(3, std::vector<int16_t>(10, 0)))
        .Tag(kTagDefineSprite, DefineSpriteBody(9, 2, spriteTags))
        .Tag(kTagPlaceObject2, PlaceObject2Body(1, 9));
    for (int f = 0; f < 2000; ++f) movie.Raw(Show());
    movie.Tag(kTagStartSound, StartSoundBody(2)).Raw(Show()).End();
    ASSERT_TRUE(Extract(movie));
    const std::vector<Stereo> mixed = Mixed();
    ASSERT_EQ(mixed.size(), 2001u * kFrame);
    EXPECT_EQ(mixed[2000u * kFrame].left, 10);
}

// An MP3 sound whose SeekSamples says the encoder's delay (LAME's, and the
// decoder's 529 frames): the soundtrack holds the sound from its first
// sample, in place; a stream whose head's latency says the same, too.
TEST_F(SoundtrackTest, AnMp3SoundPlaysWithoutItsEncodersDelay) {
    const std::vector<int16_t> music = MusicLike(3 * 4410, 1, 44100);
    const Bytes mp3 = EncodeMp3Frames(music, 1, 44100, 128);
    ASSERT_FALSE(mp3.empty());
    const int16_t delay = 576 + 529;
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineMp3SoundBody(6, SoundFlags(kFormatMp3, kRate44k, true, false),
                                                  static_cast<uint32_t>(music.size()), delay, mp3))
        .Tag(kTagStartSound, StartSoundBody(6))
        .Raw(Show())
        .End();
    ASSERT_TRUE(Extract(movie));
    const std::vector<Stereo> mixed = Mixed();
    EXPECT_EQ(mixed.size(), music.size());
    ExpectInPlace(mixed, music, 1);
}

TEST_F(SoundtrackTest, AnMp3StreamPlaysWithoutItsLatency) {
    const std::vector<int16_t> music = MusicLike(8 * 1152, 2, 44100);
    const Bytes mp3 = EncodeMp3Frames(music, 2, 44100, 128);
    // One MP3 frame a block, 1152 sample frames each: the movie's frame rate
    // is 44100 / 1152 frames a second, 38 + 72/256.
    const std::vector<Bytes> frames = Layer3Frames(mp3);
    ASSERT_GE(frames.size(), 9u);
    const int16_t latency = 576 + 529;
    SwfWriter movie;
    movie.FrameRate(72, 38);
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatMp3, kRate44k, true, true), 1152, true, latency));
    int16_t seek = latency;
    for (const Bytes& frame : frames) {
        movie.Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(1152, seek, frame)).Raw(Show());
        seek = 0;
    }
    ASSERT_TRUE(Extract(movie.End()));
    ExpectInPlace(Mixed(), music, 2);
}

// At 29.97 frames a second as a movie stores it (29 + 248/256), frame 1000
// starts at floor(1000 × 44100 × 256 / 7672): no drift from rounding each
// frame.
TEST_F(SoundtrackTest, FrameKStartsAtTheFloorOfKOverTheFrameRate) {
    SwfWriter movie;
    movie.FrameRate(248, 29).Tag(kTagDefineSound, Pcm16Sound(1, {5000, 5000}));
    for (int f = 0; f < 1000; ++f) movie.Raw(Show());
    movie.Tag(kTagStartSound, StartSoundBody(1)).Raw(Show()).End();
    ASSERT_TRUE(Extract(movie));
    const std::vector<Stereo> mixed = Mixed();
    const size_t start = 1000ull * 44100 * 256 / 7672;
    ASSERT_EQ(mixed.size(), 1001ull * 44100 * 256 / 7672);
    for (size_t n = start - 2; n < start + 4; ++n) EXPECT_EQ(mixed[n].left, n >= start && n < start + 2 ? 5000 : 0) << n;
}

// A movie with a script gets a soundtrack all the same, said to be the one
// without it; a soundtrack taken by a file of the user's takes the next
// name; with --flac it is FLAC, and the user's WAV file moves it on too (it
// is written as WAV first).
TEST_F(SoundtrackTest, ScriptsNamesAndFlac) {
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm16Sound(1, {100, 200, 300})).Tag(kTagDoAction, DoActionBody()).Tag(kTagStartSound, StartSoundBody(1)).Raw(Show()).End();
    WriteFile(Soundtrack(), Bytes{'m', 'i', 'n', 'e'});
    ASSERT_TRUE(Extract(movie));
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->path, dir.File("intro_soundtrack_2.wav"));
    EXPECT_TRUE(Record()->origin.soundtrack->scriptsLeftOut);
    EXPECT_EQ(ReadFile(Soundtrack()), (Bytes{'m', 'i', 'n', 'e'}));

    options.flac = true;
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(Record()->path, dir.File("intro_soundtrack_2.flac"));
    const DecodedFlac flac = ReadFlacFile(Record()->path);
    ASSERT_TRUE(flac.ok);
    EXPECT_EQ(flac.sampleRate, 44100u);
    EXPECT_EQ(flac.channels, 2u);
    EXPECT_EQ(flac.totalSamples, size_t{kFrame});
    EXPECT_EQ(std::vector<int32_t>(flac.samples.begin(), flac.samples.begin() + 8),
              (std::vector<int32_t>{100, 100, 200, 200, 300, 300, 0, 0}));
}

// A soundtrack past the size limit of a WAV file is cut there, listed with
// the frames it holds, and reported as cut.
TEST_F(SoundtrackTest, TheSizeLimitCutsIt) {
    limits.wavDataBytes = 4 * 1000;
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm16Sound(1, std::vector<int16_t>(900, 77))).Tag(kTagStartSound, StartSoundBody(1)).Raw(Show()).End();
    ASSERT_TRUE(Extract(movie));
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->sampleCount, 1000u);
    EXPECT_EQ(Mixed().size(), 1000u);
    EXPECT_EQ(Unwritten(), (std::vector<std::pair<std::string, Reason>>{{Soundtrack(), ReasonCode::CutAtWavLimit}}));
}

}  // namespace
}  // namespace extracttest

// The soundtrack's mixer against expectations worked out here: small
// hand-made numbers, or a plain formula of what a player does.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/SoundtrackMixer.h"

namespace {

using Mixer = CSoundtrackMixer;
using Info = Mixer::SoundInfo;

// A mono output frame as a stereo pair, or a pair given.
struct Frame {
    int left = 0;
    int right = 0;
    bool operator==(const Frame&) const = default;
};

void PrintTo(const Frame& f, std::ostream* os) { *os << "(" << f.left << ", " << f.right << ")"; }

std::shared_ptr<const Mixer::Source> Sound(std::vector<int16_t> samples, uint16_t channels = 1,
                                           Mixer::Rate rate = {44100, 1}) {
    auto source = std::make_shared<Mixer::Source>();
    source->rate = rate;
    source->channels = channels;
    source->samples = std::move(samples);
    return source;
}

std::vector<int16_t> Ramp(size_t count, int first, int step) {
    std::vector<int16_t> samples;
    for (size_t i = 0; i < count; ++i) samples.push_back(static_cast<int16_t>(first + step * static_cast<int>(i)));
    return samples;
}

// A mixer whose output is kept, and the blocks it came in.
class MixerTest : public testing::Test {
protected:
    explicit MixerTest(uint64_t frameLimit = UINT64_MAX)
        : mixer([this](const int16_t* samples, size_t frames) {
              for (size_t i = 0; i < frames; ++i) output.push_back({samples[2 * i], samples[2 * i + 1]});
              ++blocks;
              return blocks != failAtBlock;
          }, frameLimit) {}

    std::vector<Frame> output;
    size_t blocks = 0;
    size_t failAtBlock = 0;
    Mixer mixer;
};

TEST(SoundtrackFrames, FrameKStartsAtTheFloorOfKTimes44100OverTheFrameRate) {
    EXPECT_EQ(Mixer::FrameStart(0, 12 * 256), 0u);
    EXPECT_EQ(Mixer::FrameStart(1, 12 * 256), 3675u);
    EXPECT_EQ(Mixer::FrameStart(3, 24 * 256), 5512u);      // 5512.5
    EXPECT_EQ(Mixer::FrameStart(1, 0x1DF8), 1471u);        // 29.97 fps as stored: 1471.5
    EXPECT_EQ(Mixer::FrameStart(16000, 0x1DF8), 23544525u);  // no drift over a long movie
    EXPECT_EQ(Mixer::RateOfIndex(0).numerator, 11025u);
    EXPECT_EQ(Mixer::RateOfIndex(0).denominator, 2u);
    EXPECT_EQ(Mixer::RateOfIndex(3).numerator, 44100u);
}

// A 44.1 kHz stereo sound started on frame 3 of a 12 fps timeline: silence
// up to 3 × 3675, then the sound sample for sample, extremes included, over
// several blocks.
TEST_F(MixerTest, AStereoSoundAt44kIsItself) {
    std::vector<int16_t> samples;
    for (int i = 0; i < 10000; ++i) {
        samples.push_back(static_cast<int16_t>(i % 3 == 0 ? 32767 : i * 7 - 20000));
        samples.push_back(static_cast<int16_t>(i % 5 == 0 ? -32768 : 15000 - i * 3));
    }
    const uint64_t at = Mixer::FrameStart(3, 12 * 256);
    EXPECT_EQ(mixer.StartSound(Sound(samples, 2), Info{}, at), Mixer::Started::Playing);
    ASSERT_TRUE(mixer.Finish(at + 2));

    ASSERT_EQ(output.size(), at + 10000);
    for (uint64_t n = 0; n < at; ++n) ASSERT_EQ(output[n], Frame{}) << n;
    for (size_t i = 0; i < 10000; ++i) ASSERT_EQ(output[at + i], (Frame{samples[2 * i], samples[2 * i + 1]})) << i;
    EXPECT_GT(blocks, 2u);
}

TEST_F(MixerTest, AMonoSoundGoesToBothSides) {
    const std::vector<int16_t> samples = {5, -32768, 32767, 0, -7};
    mixer.StartSound(Sound(samples), Info{}, 0);
    ASSERT_TRUE(mixer.Finish(0));
    ASSERT_EQ(output.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(output[i], (Frame{samples[i], samples[i]}));
}

// 5.5 kHz is 5512.5 Hz: eight output frames to a sample, linearly from one
// sample to the next, the last held to the end of the sound.
TEST_F(MixerTest, FiveAndAHalfKilohertzIsEightOutputFramesToASample) {
    mixer.StartSound(Sound({0, 800, -800, 1600}, 1, Mixer::RateOfIndex(0)), Info{}, 0);
    ASSERT_TRUE(mixer.Finish(0));
    ASSERT_EQ(output.size(), 32u);
    const std::pair<size_t, int> expected[] = {{0, 0},   {1, 100},   {4, 400},   {7, 700},    {8, 800},
                                               {12, 0},  {16, -800}, {20, 400},  {24, 1600},  {31, 1600}};
    for (const auto& [n, value] : expected) EXPECT_EQ(output[n], (Frame{value, value})) << n;
}

TEST_F(MixerTest, TwentyTwoKilohertzStereoIsTwoOutputFramesToASample) {
    mixer.StartSound(Sound({0, -2000, 1000, 2000, 3000, 0}, 2, Mixer::RateOfIndex(2)), Info{}, 0);
    ASSERT_TRUE(mixer.Finish(0));
    EXPECT_EQ(output, (std::vector<Frame>{{0, -2000}, {500, 0}, {1000, 2000}, {2000, 1000}, {3000, 0}, {3000, 0}}));
}

// Any other rate: the sample at n × rate / 44100, between its neighbours.
TEST_F(MixerTest, AnyRateIsInterpolatedAtItsPosition) {
    const std::vector<int16_t> samples = {1000, -3000, 7000, 2000, -12000};
    mixer.StartSound(Sound(samples, 1, {16000, 1}), Info{}, 0);
    ASSERT_TRUE(mixer.Finish(0));
    ASSERT_EQ(output.size(), 14u);  // 5 samples of 1/16000 s: 13.8 output frames
    for (size_t n = 0; n < output.size(); ++n) {
        const double position = n * 16000.0 / 44100.0;
        const size_t i = static_cast<size_t>(position);
        const double next = i + 1 < samples.size() ? samples[i + 1] : samples[i];
        const long expected = std::lround(samples[i] + (next - samples[i]) * (position - i));
        EXPECT_NEAR(output[n].left, expected, 1) << n;
    }
}

// The level of an envelope at output frame n, as a player computes it.
double Level(const std::vector<std::pair<uint32_t, int>>& points, uint64_t n) {
    if (n <= points.front().first) return points.front().second;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const auto [p0, l0] = points[k];
        const auto [p1, l1] = points[k + 1];
        if (n < p1) return l0 + (l1 - l0) * static_cast<double>(n - p0) / (p1 - p0);
    }
    return points.back().second;
}

// A mono sound of 128 frames played twice: the left side fades in from its
// first point (silent before it), the right one fades out over the second
// loop (silent after the last point); positions run on through the loops.
TEST_F(MixerTest, AnEnvelopeFadesAndPansOverTheLoops) {
    const std::vector<int16_t> samples = Ramp(128, -4096, 64);
    Info info;
    info.loopCount = 2;
    info.envelope = {{32, 0, 32768}, {96, 32768, 32768}, {224, 32768, 0}};
    mixer.StartSound(Sound(samples), info, 0);
    ASSERT_TRUE(mixer.Finish(200));

    const std::vector<std::pair<uint32_t, int>> left = {{32, 0}, {96, 32768}, {224, 32768}};
    const std::vector<std::pair<uint32_t, int>> right = {{32, 32768}, {96, 32768}, {224, 0}};
    ASSERT_EQ(output.size(), 256u);
    for (uint64_t n = 0; n < 256; ++n) {
        const double s = samples[n % 128];
        ASSERT_EQ(output[n], (Frame{static_cast<int>(std::lround(s * Level(left, n) / 32768)),
                                    static_cast<int>(std::lround(s * Level(right, n) / 32768))}))
            << n;
    }
    EXPECT_EQ(output[10].left, 0);
    EXPECT_EQ(output[250].right, 0);
}

// In and out points count 44.1 kHz frames of the sound as played: of a
// 22.05 kHz sound of samples 0, 1000, 2000..., frames 5 to 12 are the
// values 2500 to 6000; with two loops that part plays twice.
TEST_F(MixerTest, InAndOutPointsCutThePartThatLoops) {
    Info info;
    info.inPoint = 5;
    info.outPoint = 12;
    info.loopCount = 2;
    mixer.StartSound(Sound(Ramp(10, 0, 1000), 1, {22050, 1}), info, 0);
    ASSERT_TRUE(mixer.Finish(10));
    std::vector<Frame> expected;
    for (int loop = 0; loop < 2; ++loop) {
        for (int v = 2500; v <= 6000; v += 500) expected.push_back({v, v});
    }
    EXPECT_EQ(output, expected);
}

TEST_F(MixerTest, AnOutPointPastTheEndStopsAtTheEndAndOneBeforeTheInPointPlaysNothing) {
    Info past;
    past.inPoint = 2;
    past.outPoint = 1000;
    EXPECT_EQ(mixer.StartSound(Sound({10, 20, 30, 40}), past, 0), Mixer::Started::Playing);
    Info backwards;
    backwards.inPoint = 3;
    backwards.outPoint = 2;
    EXPECT_EQ(mixer.StartSound(Sound({10, 20, 30, 40}), backwards, 0), Mixer::Started::Silent);
    EXPECT_EQ(mixer.StartSound(Sound({}), Info{}, 0), Mixer::Started::Silent);
    ASSERT_TRUE(mixer.Finish(0));
    EXPECT_EQ(output, (std::vector<Frame>{{30, 30}, {40, 40}}));
}

// Sums beyond 16 bits clip at both ends; a later start adds from its frame.
TEST_F(MixerTest, SoundsAreSummedAndClipped) {
    mixer.StartSound(Sound({30000, 10000, -30000, -30000, 1000, 1000, 32767, 0}, 2), Info{}, 0);
    mixer.StartSound(Sound({10000, -10000, -2000, 1, 5}), Info{}, 0);
    mixer.StartSound(Sound({-1, 100}), Info{}, 3);
    ASSERT_TRUE(mixer.Finish(4));
    EXPECT_EQ(output, (std::vector<Frame>{{32767, 20000}, {-32768, -32768}, {-1000, -1000}, {32767, 0}, {105, 105}}));
}

// A sync stop ends every instance of its sound at its frame, and leaves the
// others playing.
TEST_F(MixerTest, ASyncStopEndsEveryInstanceOfItsSound) {
    const std::vector<int16_t> x = Ramp(1000, -500, 1), y = Ramp(1000, 2000, -1);
    auto soundX = Sound(x), soundY = Sound(y);
    Info looping;
    looping.loopCount = 5;
    mixer.StartSound(soundX, looping, 0);
    mixer.StartSound(soundY, Info{}, 50);
    mixer.StartSound(soundX, looping, 100);
    Info stop;
    stop.syncStop = true;
    EXPECT_EQ(mixer.StartSound(soundX, stop, 300), Mixer::Started::Stopped);
    ASSERT_TRUE(mixer.Finish(300));

    ASSERT_EQ(output.size(), 1050u);
    for (uint64_t n = 0; n < output.size(); ++n) {
        int expected = n >= 50 ? y[n - 50] : 0;
        if (n < 300) expected += x[n % 1000] + (n >= 100 ? x[n - 100] : 0);
        ASSERT_EQ(output[n], (Frame{expected, expected})) << n;
    }
}

// No-multiple starts nothing while an instance plays, and starts again once
// it has ended.
TEST_F(MixerTest, NoMultipleStartsNothingWhileTheSoundPlays) {
    const std::vector<int16_t> x = Ramp(200, 1, 1);
    auto sound = Sound(x);
    Info once;
    once.noMultiple = true;
    EXPECT_EQ(mixer.StartSound(sound, once, 0), Mixer::Started::Playing);
    EXPECT_EQ(mixer.StartSound(sound, once, 100), Mixer::Started::AlreadyPlaying);
    EXPECT_EQ(mixer.StartSound(sound, once, 199), Mixer::Started::AlreadyPlaying);
    EXPECT_EQ(mixer.StartSound(sound, once, 200), Mixer::Started::Playing);
    ASSERT_TRUE(mixer.Finish(200));
    ASSERT_EQ(output.size(), 400u);
    for (uint64_t n = 0; n < 400; ++n) ASSERT_EQ(output[n].left, x[n % 200]) << n;
}

// Background music started with a thousand loops: when the timeline ends in
// its third loop, it plays to the end of that loop and no further; a sound
// that ends within the timeline is not lengthened.
TEST_F(MixerTest, AtTheEndASoundPlaysToTheEndOfItsLoop) {
    const std::vector<int16_t> music = Ramp(100, 10, 1);
    Info forever;
    forever.loopCount = 1000;
    mixer.StartSound(Sound(music), forever, 0);
    Info twice;
    twice.loopCount = 2;
    mixer.StartSound(Sound({1000, 2000}), twice, 10);
    ASSERT_TRUE(mixer.Finish(250));
    ASSERT_EQ(output.size(), 300u);
    for (uint64_t n = 0; n < 300; ++n) {
        const int expected = music[n % 100] + (n >= 10 && n < 14 ? (n % 2 ? 2000 : 1000) : 0);
        ASSERT_EQ(output[n].left, expected) << n;
    }
}

// A stream's run of blocks, appended in pieces of any size while the
// timeline goes on, plays from the frame it started on to the end of its
// last block, past the end of the timeline too, interpolated across the
// pieces as if it were one sound.
TEST_F(MixerTest, AStreamPlaysItsBlocksFromItsFirstFrameToTheirEnd) {
    std::vector<int16_t> samples;
    for (int i = 0; i < 6000; ++i) samples.push_back(static_cast<int16_t>((i * 37) % 20000 - 10000));
    const uint64_t at = Mixer::FrameStart(2, 12 * 256);
    const Mixer::StreamId stream = mixer.StartStream(at, Mixer::RateOfIndex(2), 2);
    ASSERT_NE(stream, Mixer::kNoStream);
    // Blocks that run behind the timeline (one sample, while the timeline
    // is 1000 output frames on), then ahead of it.
    const size_t pieces[] = {1, 1700, 1299};
    const uint64_t advances[] = {at + 1000, at + 2000, at + 2500};
    size_t given = 0;
    for (int i = 0; i < 3; ++i) {
        mixer.AppendStream(stream, samples.data() + 2 * given, pieces[i]);
        given += pieces[i];
        mixer.AdvanceTo(advances[i]);
    }
    ASSERT_TRUE(mixer.Finish(Mixer::FrameStart(3, 12 * 256)));

    // 22.05 kHz: each sample, then the mean of it and the next (the last held).
    ASSERT_EQ(output.size(), at + 6000);
    for (uint64_t n = 0; n < at; ++n) ASSERT_EQ(output[n], Frame{}) << n;
    std::vector<Frame> expected;
    for (size_t i = 0; i < 3000; ++i) {
        const size_t next = std::min<size_t>(i + 1, 2999);
        expected.push_back({samples[2 * i], samples[2 * i + 1]});
        expected.push_back({static_cast<int>(std::lround((samples[2 * i] + samples[2 * next]) / 2.0)),
                            static_cast<int>(std::lround((samples[2 * i + 1] + samples[2 * next + 1]) / 2.0))});
    }
    output.erase(output.begin(), output.begin() + static_cast<ptrdiff_t>(at));
    EXPECT_EQ(output, expected);
}

// A player plays 32 sounds at once: a sprite placed 40 times, each starting
// the sound in the same frame, is heard 32 times over; the channels free
// again when those end.
TEST_F(MixerTest, NoMoreThanThirtyTwoSoundsPlayAtOnce) {
    auto sound = Sound(std::vector<int16_t>(10, 100));
    int playing = 0;
    for (int i = 0; i < 40; ++i) playing += mixer.StartSound(sound, Info{}, 0) == Mixer::Started::Playing;
    EXPECT_EQ(playing, 32);
    EXPECT_EQ(mixer.StartStream(5, {44100, 1}, 1), Mixer::kNoStream);
    EXPECT_EQ(mixer.StartSound(sound, Info{}, 10), Mixer::Started::Playing);
    ASSERT_TRUE(mixer.Finish(10));
    ASSERT_EQ(output.size(), 20u);
    EXPECT_EQ(output[0], (Frame{3200, 3200}));
    EXPECT_EQ(output[10], (Frame{100, 100}));
}

// Instances started in one frame each count, the alike ones and the one
// with an envelope of its own alike.
TEST_F(MixerTest, InstancesStartedTogetherAreEachHeard) {
    auto sound = Sound({100, -200, 300});
    Info leftSilent;
    leftSilent.envelope = {{0, 0, 32768}};
    EXPECT_EQ(mixer.StartSound(sound, Info{}, 0), Mixer::Started::Playing);
    EXPECT_EQ(mixer.StartSound(sound, leftSilent, 0), Mixer::Started::Playing);
    EXPECT_EQ(mixer.StartSound(sound, Info{}, 0), Mixer::Started::Playing);
    ASSERT_TRUE(mixer.Finish(0));
    EXPECT_EQ(output, (std::vector<Frame>{{200, 300}, {-400, -600}, {600, 900}}));
}

class LimitedMixerTest : public MixerTest {
protected:
    LimitedMixerTest() : MixerTest(5000) {}
};

// The limit of a WAV file ends the soundtrack there, reported as cut; what
// comes after is not mixed.
TEST_F(LimitedMixerTest, TheFrameLimitCutsTheSoundtrack) {
    mixer.StartSound(Sound(std::vector<int16_t>(20000, 7)), Info{}, 0);
    mixer.AdvanceTo(4000);
    EXPECT_FALSE(mixer.Cut());
    EXPECT_EQ(mixer.StartSound(Sound({1, 2}), Info{}, 6000), Mixer::Started::Cut);
    EXPECT_TRUE(mixer.Cut());
    EXPECT_TRUE(mixer.Finish(6000));
    EXPECT_EQ(mixer.FramesWritten(), 5000u);
    EXPECT_EQ(output, std::vector<Frame>(5000, Frame{7, 7}));
}

TEST_F(MixerTest, ASinkThatFailsStopsTheMix) {
    failAtBlock = 2;
    mixer.StartSound(Sound(std::vector<int16_t>(3 * Mixer::kBlockFrames, 1)), Info{}, 0);
    EXPECT_FALSE(mixer.Finish(0));
    EXPECT_TRUE(mixer.Failed());
    EXPECT_EQ(mixer.FramesWritten(), Mixer::kBlockFrames);
    EXPECT_EQ(blocks, 2u);
    EXPECT_EQ(mixer.StartSound(Sound({1}), Info{}, 0), Mixer::Started::Cut);
}

}  // namespace

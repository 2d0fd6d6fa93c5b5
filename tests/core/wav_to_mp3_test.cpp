// EncodeWavToMp3 end to end: real WAV files in a temporary folder, real LAME.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "audio/WavToMp3.h"
#include "support/Bytes.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace {

// Writes WAV bytes from BuildWav into a TempDir, runs EncodeWavToMp3 on them and checks its
// result, the MP3 on disk and the two optional outputs. Accepted and refused inputs are two
// parameter tables, each with one shared test body; the single tests cover what needs its own
// setup, such as a target that is the source or writes that fail. The outputs start at kUntouched,
// which no case expects as a count or rate, so a failed call that set them shows.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// An MPEG audio frame opens with eleven set bits: all of byte 0 and the top three of byte 1. So FF
// FB passes, as 0xFB & 0xE0 is 0xE0. The size is checked first because the file may be empty.
bool StartsWithFrameSync(const Bytes& mp3) { return mp3.size() >= 2 && mp3[0] == 0xFF && (mp3[1] & 0xE0) == 0xE0; }

// Fills the sample area with a fixed byte pattern, the same on each run. The length is in bytes:
// 4000 frames of 2 channels at 24 bits give 4000 * 2 * 3 = 24000.
Bytes Pcm(uint32_t frames, uint16_t channels, uint16_t bits) {
    Bytes out;
    for (uint32_t i = 0; i < frames * channels * (bits / 8u); ++i) out.push_back(static_cast<uint8_t>(i * 37 + i / 5));
    return out;
}

// Sets only the samples; the format fields keep the defaults of WavSpec, which have to agree with
// the 2 channels and 44100 Hz used here.
WavSpec Stereo16(uint32_t frames) {
    WavSpec spec;
    spec.samples = SinePcm16(frames, 2, 44100);
    return spec;
}

// One row of the table. The spec is a function, so its samples are made when the test runs and not
// when the table is registered; frames and outRate are the values the encoder has to report.
struct Accepted {
    const char* name;
    std::function<WavSpec()> spec;
    uint32_t frames;
    uint32_t outRate;
};

// GoogleTest finds this overload through the namespace of Accepted; without it a failure would
// print the struct as raw bytes.
void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name; }

class EncodeAccepted : public testing::TestWithParam<Accepted> {};

TEST_P(EncodeAccepted, WritesMp3AndReportsFramesAndRate) {
    TempDir dir;
    const Bytes wav = BuildWav(GetParam().spec());
    WriteFile(dir.File("in.wav"), wav);

    uint32_t frames = kUntouched, rate = kUntouched;
    // Stops here on failure, since the checks below need the outputs and the MP3.
    ASSERT_TRUE(EncodeWavToMp3(dir.File("in.wav"), dir.File("out.mp3"), &frames, &rate));
    EXPECT_EQ(frames, GetParam().frames);
    EXPECT_EQ(rate, GetParam().outRate);
    EXPECT_TRUE(StartsWithFrameSync(ReadFile(dir.File("out.mp3"))));
    EXPECT_EQ(ReadFile(dir.File("in.wav")), wav);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, EncodeAccepted,
    testing::Values(
        Accepted{"PlainStereo16", [] { return Stereo16(10000); }, 10000, 44100},
        Accepted{"FactChunkSkipped",
                 [] {
                     WavSpec s = Stereo16(3000);
                     // The payload is the little-endian frame count: 0x0BB8 is 3000.
                     s.chunksBeforeData = {{"fact", Bytes{0xB8, 0x0B, 0, 0}}};
                     return s;
                 },
                 3000, 44100},
        Accepted{"Format18Bytes",
                 [] {
                     WavSpec s = Stereo16(3000);
                     // 18 bytes are the 16 of plain PCM plus a two-byte field for the size of an
                     // extension.
                     s.fmtSize = 18;
                     return s;
                 },
                 3000, 44100},
        Accepted{"Mono8Bit22050",
                 [] {
                     WavSpec s;
                     s.channels = 1, s.sampleRate = 22050, s.bitsPerSample = 8, s.samples = Pcm(5000, 1, 8);
                     return s;
                 },
                 5000, 22050},
        Accepted{"Stereo24Bit48000",
                 [] {
                     WavSpec s;
                     s.sampleRate = 48000, s.bitsPerSample = 24, s.samples = Pcm(4000, 2, 24);
                     return s;
                 },
                 4000, 48000},
        Accepted{"Mono32Bit32000",
                 [] {
                     WavSpec s;
                     s.channels = 1, s.sampleRate = 32000, s.bitsPerSample = 32, s.samples = Pcm(4000, 1, 32);
                     return s;
                 },
                 4000, 32000},
        // Fewer frames than the encoder needs before it gives out bytes.
        Accepted{"FewerFramesThanOneMp3Frame", [] { return Stereo16(100); }, 100, 44100},
        Accepted{"EmptyDataFlushOnly", [] { return Stereo16(0); }, 0, 44100},
        Accepted{"TrailingHalfFrameDropped",
                 [] {
                     WavSpec s = Stereo16(2000);
                     // Two bytes are half of a four-byte stereo frame: 8002 / 4 is 2000 with 2
                     // left over, so the count stays at 2000.
                     s.samples.push_back(0x34), s.samples.push_back(0x12);
                     return s;
                 },
                 2000, 44100},
        Accepted{"ChunkAfterDataNotEncoded",
                 [] {
                     WavSpec s = Stereo16(2000);
                     // Taken for samples, these 40000 bytes would add 10000 frames to the reported
                     // count.
                     s.chunksAfterData = {{"LIST", Bytes(40000, 0x5A)}};
                     return s;
                 },
                 2000, 44100},
        Accepted{"DataSizeBeyondFileReadsToEnd",
                 [] {
                     WavSpec s = Stereo16(2000);
                     // The header claims 250000 frames while 8000 bytes of samples follow, so the
                     // count has to come from what was read.
                     s.dataSize = 1000000;
                     return s;
                 },
                 2000, 44100}),
    [](const testing::TestParamInfo<Accepted>& info) { return std::string(info.param.name); });

// The table above checks only the reported count; comparing whole MP3s also shows chunk bytes that
// reach the encoder without being counted.
TEST(EncodeWavToMp3, ChunkAfterDataLeavesTheMp3AsWithoutIt) {
    TempDir dir;
    WavSpec spec = Stereo16(5000);
    WriteFile(dir.File("plain.wav"), BuildWav(spec));
    spec.chunksAfterData = {{"LIST", Bytes(20000, 0x7E)}};
    WriteFile(dir.File("tagged.wav"), BuildWav(spec));

    ASSERT_TRUE(EncodeWavToMp3(dir.File("plain.wav"), dir.File("plain.mp3")));
    ASSERT_TRUE(EncodeWavToMp3(dir.File("tagged.wav"), dir.File("tagged.mp3")));
    EXPECT_EQ(ReadFile(dir.File("tagged.mp3")), ReadFile(dir.File("plain.mp3")));
}

TEST(EncodeWavToMp3, ReplacesAnExistingMp3) {
    TempDir dir;
    WriteFile(dir.File("in.wav"), BuildWav(Stereo16(3000)));
    ASSERT_TRUE(EncodeWavToMp3(dir.File("in.wav"), dir.File("fresh.mp3")));
    // Far longer than the MP3 of 3000 frames, so an old tail left behind the new data would make
    // the files differ.
    WriteFile(dir.File("old.mp3"), Bytes(200000, 0x11));

    ASSERT_TRUE(EncodeWavToMp3(dir.File("in.wav"), dir.File("old.mp3")));
    EXPECT_EQ(ReadFile(dir.File("old.mp3")), ReadFile(dir.File("fresh.mp3")));
}

// An empty function means that no file is written, which is not the same as a function that
// returns no bytes: that one gives an existing file of size 0.
struct Refused {
    const char* name;
    std::function<Bytes()> wav;  // none: no WAV file at all
};

// Overwrites bytes in place, so the length and the other fields stay valid. The text has to fit
// inside the file: the callers use offset 0 for the RIFF tag, 8 for the form type and 12 for the
// first chunk's name.
Bytes Patched(size_t at, const std::string& text) {
    Bytes wav = BuildWav(Stereo16(100));
    std::copy(text.begin(), text.end(), wav.begin() + static_cast<std::ptrdiff_t>(at));
    return wav;
}

// Starts from a valid spec of 100 frames, so a case is refused for its own change and nothing
// else.
Bytes WithSpec(const std::function<void(WavSpec&)>& change) {
    WavSpec spec = Stereo16(100);
    change(spec);
    return BuildWav(spec);
}

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class EncodeRefused : public testing::TestWithParam<Refused> {};

TEST_P(EncodeRefused, ReturnsFalseAndCreatesNoMp3) {
    TempDir dir;
    Bytes wav;
    if (GetParam().wav) {
        wav = GetParam().wav();
        WriteFile(dir.File("in.wav"), wav);
    }

    uint32_t frames = kUntouched, rate = kUntouched;
    EXPECT_FALSE(EncodeWavToMp3(dir.File("in.wav"), dir.File("out.mp3"), &frames, &rate));
    EXPECT_FALSE(PathExists(dir.File("out.mp3")));
    EXPECT_EQ(frames, kUntouched);
    EXPECT_EQ(rate, kUntouched);
    if (GetParam().wav) {
        EXPECT_EQ(ReadFile(dir.File("in.wav")), wav);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, EncodeRefused,
    testing::Values(
        Refused{"MissingFile", nullptr}, Refused{"EmptyFile", [] { return Bytes{}; }},
        Refused{"NotRiff", [] { return Patched(0, "RIFX"); }}, Refused{"NotWave", [] { return Patched(8, "AVI "); }},
        Refused{"FirstChunkNotFmt", [] { return Patched(12, "JUNK"); }},
        Refused{"ShortHeader",
                [] {
                    Bytes wav = BuildWav(Stereo16(0));
                    // With a 16-byte format chunk the header takes 12 + 24 + 8 = 44 bytes; 40 cuts
                    // off the four bytes of the data size.
                    wav.resize(40);
                    return wav;
                }},
        Refused{"ListBeforeData",
                [] { return WithSpec([](WavSpec& s) { s.chunksBeforeData = {{"LIST", Bytes(26, 'x')}}; }); }},
        Refused{"FloatFormat", [] { return WithSpec([](WavSpec& s) { s.formatTag = 3; }); }},
        Refused{"ExtensibleFormat",
                [] {
                    return WithSpec([](WavSpec& s) {
                        s.formatTag = 0xFFFE;
                        // The extensible format's chunk is 40 bytes long: 16, the two-byte size
                        // field and 22 of extension. The size matches the tag, so the header is
                        // well formed.
                        s.fmtSize = 40;
                    });
                }},
        Refused{"NoChannels", [] { return WithSpec([](WavSpec& s) { s.channels = 0; }); }},
        Refused{"ThreeChannels", [] { return WithSpec([](WavSpec& s) { s.channels = 3; }); }},
        Refused{"ZeroBits", [] { return WithSpec([](WavSpec& s) { s.bitsPerSample = 0; }); }},
        Refused{"SixtyFourBits", [] { return WithSpec([](WavSpec& s) { s.bitsPerSample = 64; }); }}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST(EncodeWavToMp3, FailsWhenTheMp3CannotBeCreated) {
    TempDir dir;
    WriteFile(dir.File("in.wav"), BuildWav(Stereo16(1000)));
    uint32_t frames = kUntouched, rate = kUntouched;
    EXPECT_FALSE(EncodeWavToMp3(dir.File("in.wav"), dir.File("missing/out.mp3"), &frames, &rate));
    EXPECT_EQ(frames, kUntouched);
    EXPECT_EQ(rate, kUntouched);
    // The listing shows that neither the folder nor a stray file was made on the way.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.wav"});
}

TEST(EncodeWavToMp3, RefusesToWriteOverTheWavItReads) {
    TempDir dir;
    const Bytes wav = BuildWav(Stereo16(1000));
    WriteFile(dir.File("in.wav"), wav);
    // A hard link is a second name for the same file, so comparing the path strings would not
    // notice it; truncating link.mp3 would empty the WAV.
    ASSERT_EQ(link(dir.File("in.wav").c_str(), dir.File("link.mp3").c_str()), 0);

    EXPECT_FALSE(EncodeWavToMp3(dir.File("in.wav"), dir.File("in.wav")));
    EXPECT_FALSE(EncodeWavToMp3(dir.File("in.wav"), dir.File("link.mp3")));
    EXPECT_EQ(ReadFile(dir.File("in.wav")), wav);
}

// A device that is always full: every write fails, even the last buffered one.
TEST(EncodeWavToMp3, FullDeviceFails) {
    TempDir dir;
    // With 0 frames the only output is the encoder's final flush; with 100000 there is sound to
    // encode before it.
    for (uint32_t frames : {0u, 100000u}) {
        SCOPED_TRACE(frames);
        WriteFile(dir.File("in.wav"), BuildWav(Stereo16(frames)));
        uint32_t count = kUntouched, rate = kUntouched;
        EXPECT_FALSE(EncodeWavToMp3(dir.File("in.wav"), "/dev/full", &count, &rate));
        EXPECT_EQ(count, kUntouched);
        EXPECT_EQ(rate, kUntouched);
    }
}

// A disk that fills up part way: the file size limit cuts a write short. The
// limit is set in a child process so that it cannot touch the test's own files.
TEST(EncodeWavToMp3, DiskFullingUpFailsAndKeepsWhatWasWritten) {
    TempDir dir;
    // Two seconds of sound: the MP3 passes the 10000-byte limit at any bit rate above 40 kbit/s.
    WriteFile(dir.File("in.wav"), BuildWav(Stereo16(88200)));
    constexpr rlim_t kLimit = 10000;

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const rlimit limit{kLimit, kLimit};
        // By default SIGXFSZ ends the process at the limit. Ignored, it lets the write fail with
        // an error that the encoder can report.
        std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        uint32_t frames = kUntouched, rate = kUntouched;
        const bool ok = EncodeWavToMp3(dir.File("in.wav"), dir.File("out.mp3"), &frames, &rate);
        // _exit skips the exit handlers and stdio buffers copied from the parent, so test output
        // is not printed twice. The child passes its verdict only through the status, as its
        // EXPECT failures would not reach the parent.
        _exit(ok ? 1 : (frames != kUntouched || rate != kUntouched) ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: outputs set, 3: no limit";
    const Bytes partial = ReadFile(dir.File("out.mp3"));
    // Unlike a refused input, a write that fails midway leaves the partial MP3 in place.
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LE(partial.size(), kLimit);
}

}  // namespace

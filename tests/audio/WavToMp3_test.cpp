// EncodeWavToMp3 end to end: real WAV files in a temporary folder, real LAME.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <thread>

#include "audio/WavToMp3.h"
#include "support/Bytes.h"
#include "support/Reasons.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace {

// Runs the WAV to MP3 encoder on files built in a temporary folder and checks what it returns,
// what it reports and what is left on disk. Two tables drive most of the cases: one of WAV layouts
// that must encode, one of inputs that must be refused with an exact reason. Single tests then
// cover the target name, a file size limit, threads and the recognising of an MP3 made earlier.
// Outputs start at a marker value, so a failed call that sets them shows up. Folder listings taken
// after a failure show any temporary file left behind.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// An MPEG audio frame begins with eleven set bits: the whole first byte and the top three bits of
// the second. 0xFF 0xFB passes, as 0xFB & 0xE0 is 0xE0. The size is tested first, so an empty file
// gives false instead of a read past its end.
bool StartsWithFrameSync(const Bytes& mp3) { return mp3.size() >= 2 && mp3[0] == 0xFF && (mp3[1] & 0xE0) == 0xE0; }

Bytes Pcm(uint32_t frames, uint16_t channels, uint16_t bits) {
    Bytes out;
    // Writes the bytes of whole frames, so Pcm(4000, 2, 24) gives 4000 * 2 * 3 = 24000 of them.
    // Each value is cut to its low eight bits: byte 10 is 370 + 2 = 372, stored as 116.
    for (uint32_t i = 0; i < frames * channels * (bits / 8u); ++i) out.push_back(static_cast<uint8_t>(i * 37 + i / 5));
    return out;
}

// The 44100 here shapes only the sine. The rate in the header is spec.sampleRate, which a case can
// change without touching the samples; the fields not set here keep the defaults of WavSpec.
WavSpec Stereo16(uint32_t frames) {
    WavSpec spec;
    spec.samples = SinePcm16(frames, 2, 44100);
    return spec;
}

// One row of the accepted table. The spec is a function, so its samples are made when the test
// runs and not when the table is registered. formatSizeField stands last with a default, so most
// rows can leave it out.
struct Accepted {
    const char* name;
    std::function<WavSpec()> spec;
    uint32_t frames;
    uint32_t outRate;
    uint32_t formatSizeField = 0;  // written over the format chunk's size field when not 0
};

// The WAV file of spec with its format chunk's size field set to size (the
// body written stays as long as spec.fmtSize says).
Bytes WithFormatSizeField(Bytes wav, uint32_t size) {
    // The size field lies at offset 16, after "RIFF", the file size, "WAVE" and "fmt ", four bytes
    // each. It is little-endian: 17 is written as 11 00 00 00 in hex.
    for (int i = 0; i < 4; ++i) wav[16 + i] = static_cast<uint8_t>(size >> (8 * i));
    return wav;
}

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// Accepted. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name; }

class EncodeAccepted : public testing::TestWithParam<Accepted> {};

TEST_P(EncodeAccepted, WritesMp3AndReportsFramesAndRate) {
    TempDir dir;
    Bytes wav = BuildWav(GetParam().spec());
    // Zero means "leave the field alone", so this table cannot ask for a size of 0. The refused
    // table does that by calling WithFormatSizeField itself.
    if (GetParam().formatSizeField) wav = WithFormatSizeField(wav, GetParam().formatSizeField);
    WriteFile(dir.File("in.wav"), wav);

    // Starting from the marker and not from 0 matters for the row with no samples, where 0 frames
    // is the expected answer and must really have been written.
    uint32_t frames = kUntouched, rate = kUntouched;
    Reason reason;
    ASSERT_TRUE(EncodeWavToMp3(dir.File("in.wav"), dir.File("out.mp3"), &frames, &rate, &reason)) << testing::PrintToString(reason);
    EXPECT_EQ(frames, GetParam().frames);
    EXPECT_EQ(rate, GetParam().outRate);
    EXPECT_TRUE(StartsWithFrameSync(ReadFile(dir.File("out.mp3"))));
    EXPECT_EQ(ReadFile(dir.File("in.wav")), wav);
}

// The function at the end turns each row's name into the test's name. GoogleTest requires such
// names to be unique and made of letters, digits and underscores, so a new row needs a name of
// that kind.
INSTANTIATE_TEST_SUITE_P(
    Layouts, EncodeAccepted,
    testing::Values(
        Accepted{"PlainStereo16", [] { return Stereo16(10000); }, 10000, 44100},
        Accepted{"FactChunkSkipped",
                 [] {
                     WavSpec s = Stereo16(3000);
                     // The four bytes are 0x00000BB8 in little-endian order, which is 3000, the
                     // number of frames in the samples.
                     s.chunksBeforeData = {{"fact", Bytes{0xB8, 0x0B, 0, 0}}};
                     return s;
                 },
                 3000, 44100},
        Accepted{"Format18Bytes",
                 [] {
                     WavSpec s = Stereo16(3000);
                     s.fmtSize = 18;
                     return s;
                 },
                 3000, 44100},
        // An odd-sized chunk is followed by a pad byte: 17 bytes of format, then the pad.
        Accepted{"Format17BytesAndPad",
                 [] {
                     WavSpec s = Stereo16(3000);
                     // The body keeps 18 bytes while the size field is later set to 17. The next
                     // chunk then starts at 20 + 17 + 1 = 38, where BuildWav put it; a reader that
                     // forgot the pad byte would look for it at 37.
                     s.fmtSize = 18;
                     return s;
                 },
                 3000, 44100, 17},
        Accepted{"LowestRate",
                 [] {
                     WavSpec s = Stereo16(3000);
                     // The lowest rate accepted; 999 is refused below. MP3 has no rate under 8000,
                     // so the output is resampled, yet the frames reported are those of the WAV:
                     // 3000, not the 24000 that three seconds last at 8000.
                     s.sampleRate = 1000;
                     return s;
                 },
                 3000, 8000},
        Accepted{"HighestRate",
                 [] {
                     // Ten times the frames of the other rows, because 30000 frames at 768000 last
                     // only 39 ms. At the output rate of 48000 that is 1875 frames, still more
                     // than the 1152 of one MP3 frame.
                     WavSpec s = Stereo16(30000);
                     s.sampleRate = 768000;
                     return s;
                 },
                 30000, 48000},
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
                     // The channel count is left at its default, and Pcm is given 2 to match. A
                     // frame takes six bytes here, so a wrong sample width would show in the count
                     // of 4000.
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
                     // Two bytes are one 16-bit sample, half of a stereo frame of four. The data
                     // is 8002 bytes long, and 8002 / 4 rounds down to the 2000 frames expected.
                     s.samples.push_back(0x34), s.samples.push_back(0x12);
                     return s;
                 },
                 2000, 44100},
        Accepted{"ChunkAfterDataNotEncoded",
                 [] {
                     WavSpec s = Stereo16(2000);
                     // Read as samples, these 40000 bytes would add 10000 frames to the count, so
                     // the expected 2000 shows that reading ends with the data chunk.
                     s.chunksAfterData = {{"LIST", Bytes(40000, 0x5A)}};
                     return s;
                 },
                 2000, 44100},
        Accepted{"DataSizeBeyondFileReadsToEnd",
                 [] {
                     WavSpec s = Stereo16(2000);
                     // The header promises 1000000 bytes, or 250000 frames, while 8000 bytes
                     // follow. The count reported has to come from what was read and not from the
                     // header.
                     s.dataSize = 1000000;
                     return s;
                 },
                 2000, 44100}),
    [](const testing::TestParamInfo<Accepted>& info) { return std::string(info.param.name); });

TEST(EncodeWavToMp3, ChunkAfterDataLeavesTheMp3AsWithoutIt) {
    TempDir dir;
    WavSpec spec = Stereo16(5000);
    WriteFile(dir.File("plain.wav"), BuildWav(spec));
    // The same spec is built again with only this chunk added, so the samples match and a
    // difference between the two MP3s can come only from the chunk.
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
    // Far longer than the MP3 of 3000 frames. Writing over the old file without cutting it would
    // leave a tail of 0x11 bytes and fail the comparison with the fresh file.
    WriteFile(dir.File("old.mp3"), Bytes(200000, 0x11));

    ASSERT_TRUE(EncodeWavToMp3(dir.File("in.wav"), dir.File("old.mp3")));
    EXPECT_EQ(ReadFile(dir.File("old.mp3")), ReadFile(dir.File("fresh.mp3")));
}

// One row of the refused table. The reason is compared whole, so a row pins the numbers, chunk
// name or errno it carries as well as its code.
struct Refused {
    const char* name;
    std::function<Bytes()> wav;  // none: no WAV file at all
    Reason reason;
};

Bytes Patched(size_t at, const std::string& text) {
    Bytes wav = BuildWav(Stereo16(100));
    // Overwrites in place and does not check the length: at plus the text's size must stay within
    // the file. The table patches offset 0 (RIFF), 8 (WAVE) and 12 (the first chunk's name), with
    // four letters each, so nothing after them moves.
    std::copy(text.begin(), text.end(), wav.begin() + static_cast<std::ptrdiff_t>(at));
    return wav;
}

// Changes the spec before the file is built, where Patched changes bytes afterwards. The samples
// stay those of 100 stereo 16-bit frames unless the change replaces them, so a row such as
// ThreeChannels alters only what the header says.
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
    // An empty function means that no file is written, which is how the MissingFile row differs
    // from EmptyFile, whose function returns no bytes.
    if (GetParam().wav) {
        wav = GetParam().wav();
        WriteFile(dir.File("in.wav"), wav);
    }

    uint32_t frames = kUntouched, rate = kUntouched;
    Reason reason;
    EXPECT_FALSE(EncodeWavToMp3(dir.File("in.wav"), dir.File("out.mp3"), &frames, &rate, &reason));
    EXPECT_EQ(reason, GetParam().reason);
    EXPECT_FALSE(PathExists(dir.File("out.mp3")));
    EXPECT_EQ(frames, kUntouched);
    EXPECT_EQ(rate, kUntouched);
    if (GetParam().wav) {
        EXPECT_EQ(ReadFile(dir.File("in.wav")), wav);
    }
}

// A reason made with Numbers carries the refused value, and for a rate also the lowest and highest
// accepted. The rates are written as long long because 4294967295 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    BadInput, EncodeRefused,
    testing::Values(
        Refused{"MissingFile", nullptr, Reason::System(ReasonCode::CannotOpen, ENOENT)},
        Refused{"EmptyFile", [] { return Bytes{}; }, Reason(ReasonCode::WavTooShort)},
        Refused{"NotRiff", [] { return Patched(0, "RIFX"); }, Reason(ReasonCode::NotAWavFile)},
        Refused{"NotWave", [] { return Patched(8, "AVI "); }, Reason(ReasonCode::NotAWavFile)},
        Refused{"FirstChunkNotFmt", [] { return Patched(12, "JUNK"); }, Reason::Named(ReasonCode::FirstChunkNotFormat, "\"JUNK\"")},
        Refused{"ShortHeader",
                [] {
                    Bytes wav = BuildWav(Stereo16(0));
                    // With a 16-byte format chunk the header takes 12 + 24 + 8 = 44 bytes. Cut at
                    // 40, it ends right after the name "data" and has lost the size that follows.
                    wav.resize(40);
                    return wav;
                },
                Reason(ReasonCode::WavHeaderCut)},
        Refused{"ListBeforeData",
                [] { return WithSpec([](WavSpec& s) { s.chunksBeforeData = {{"LIST", Bytes(26, 'x')}}; }); },
                Reason::Named(ReasonCode::ChunkBeforeData, "\"LIST\"")},
        Refused{"UnprintableChunkBeforeData",
                [] { return WithSpec([](WavSpec& s) { s.chunksBeforeData = {{std::string("a\tb\xFF", 4), Bytes(2)}}; }); },
                Reason::Named(ReasonCode::ChunkBeforeData, "\"a\\x09b\\xFF\"")},
        Refused{"FloatFormat", [] { return WithSpec([](WavSpec& s) { s.formatTag = 3; }); },
                Reason::Numbers(ReasonCode::NotIntegerPcm, 3)},
        Refused{"ExtensibleFormat",
                [] {
                    return WithSpec([](WavSpec& s) {
                        // The reason gives the tag in decimal: 0xFFFE is 65534. The extensible
                        // layout has a format chunk of 40 bytes, hence the size set with it.
                        s.formatTag = 0xFFFE;
                        s.fmtSize = 40;
                    });
                },
                Reason::Numbers(ReasonCode::NotIntegerPcm, 65534)},
        Refused{"NoChannels", [] { return WithSpec([](WavSpec& s) { s.channels = 0; }); },
                Reason::Numbers(ReasonCode::UnusableChannels, 0)},
        Refused{"ThreeChannels", [] { return WithSpec([](WavSpec& s) { s.channels = 3; }); },
                Reason::Numbers(ReasonCode::UnusableChannels, 3)},
        Refused{"ZeroBits", [] { return WithSpec([](WavSpec& s) { s.bitsPerSample = 0; }); },
                Reason::Numbers(ReasonCode::UnusableBitsPerSample, 0)},
        Refused{"SixtyFourBits", [] { return WithSpec([](WavSpec& s) { s.bitsPerSample = 64; }); },
                Reason::Numbers(ReasonCode::UnusableBitsPerSample, 64)},
        // Format chunks too short to hold a PCM format, whatever follows them.
        Refused{"FormatChunkOf0Bytes", [] { return WithFormatSizeField(BuildWav(Stereo16(100)), 0); },
                Reason::Numbers(ReasonCode::FormatChunkTooShort, 0)},
        Refused{"FormatChunkOf15Bytes", [] { return WithFormatSizeField(BuildWav(Stereo16(100)), 15); },
                Reason::Numbers(ReasonCode::FormatChunkTooShort, 15)},
        // Rates the encoder would take and turn into nonsense.
        Refused{"RateZero", [] { return WithSpec([](WavSpec& s) { s.sampleRate = 0; }); },
                Reason::Numbers(ReasonCode::UnusableSampleRate, 0ll, 1000, 768000)},
        Refused{"RateAllOnes", [] { return WithSpec([](WavSpec& s) { s.sampleRate = 0xFFFFFFFF; }); },
                Reason::Numbers(ReasonCode::UnusableSampleRate, 4294967295ll, 1000, 768000)},
        Refused{"RateLargestSigned", [] { return WithSpec([](WavSpec& s) { s.sampleRate = 0x7FFFFFFF; }); },
                Reason::Numbers(ReasonCode::UnusableSampleRate, 2147483647ll, 1000, 768000)},
        Refused{"RateJustBelowTheLowest", [] { return WithSpec([](WavSpec& s) { s.sampleRate = 999; }); },
                Reason::Numbers(ReasonCode::UnusableSampleRate, 999ll, 1000, 768000)},
        Refused{"RateJustAboveTheHighest", [] { return WithSpec([](WavSpec& s) { s.sampleRate = 768001; }); },
                Reason::Numbers(ReasonCode::UnusableSampleRate, 768001ll, 1000, 768000)}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST(EncodeWavToMp3, FailsWhenTheMp3CannotBeCreated) {
    TempDir dir;
    WriteFile(dir.File("in.wav"), BuildWav(Stereo16(1000)));
    uint32_t frames = kUntouched, rate = kUntouched;
    Reason reason;
    EXPECT_FALSE(EncodeWavToMp3(dir.File("in.wav"), dir.File("missing/out.mp3"), &frames, &rate, &reason));
    // The errno is the same as for a WAV that does not exist, so only the code, CannotWrite and
    // not CannotOpen, tells the caller which of the two paths failed.
    EXPECT_EQ(reason, Reason::System(ReasonCode::CannotWrite, ENOENT));
    EXPECT_EQ(frames, kUntouched);
    EXPECT_EQ(rate, kUntouched);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.wav"});
}

TEST(EncodeWavToMp3, RefusesToWriteOverTheWavItReads) {
    TempDir dir;
    const Bytes wav = BuildWav(Stereo16(1000));
    WriteFile(dir.File("in.wav"), wav);
    // A hard link gives the WAV a second name. Comparing paths would not notice it; the encoder
    // has to see that both names lead to one file, or it would treat the link as an ordinary MP3
    // to replace.
    ASSERT_EQ(link(dir.File("in.wav").c_str(), dir.File("link.mp3").c_str()), 0);

    Reason reason;
    EXPECT_FALSE(EncodeWavToMp3(dir.File("in.wav"), dir.File("in.wav"), nullptr, nullptr, &reason));
    EXPECT_EQ(reason, Reason(ReasonCode::Mp3IsTheWav));
    EXPECT_FALSE(EncodeWavToMp3(dir.File("in.wav"), dir.File("link.mp3")));
    EXPECT_EQ(ReadFile(dir.File("in.wav")), wav);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav", "link.mp3"}));
}

// What may stand at the target: Replace takes the place of a regular file
// only (a device, FIFO, folder or link is refused, so nothing but a user's
// MP3 is ever replaced); KeepExisting never replaces anything.
TEST(EncodeWavToMp3, WhatStandsAtTheTargetDecides) {
    // The two refusals differ by mode: Replace refuses what is not a regular file, KeepExisting
    // refuses a name that is in use at all, even by a link that leads nowhere.
    const Reason other = ReasonCode::Mp3NameNotAFile;
    const Reason taken = ReasonCode::Mp3NameTaken;
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> setUp;
        Mp3Target mode;
        Reason reason;  // none: encoded
    } cases[] = {
        {"nothing, Replace", [](const TempDir&) {}, Mp3Target::Replace, {}},
        {"nothing, KeepExisting", [](const TempDir&) {}, Mp3Target::KeepExisting, {}},
        {"a file, Replace", [](const TempDir& d) { WriteFile(d.File("out.mp3"), Bytes(100, 1)); }, Mp3Target::Replace,
         {}},
        {"a file, KeepExisting", [](const TempDir& d) { WriteFile(d.File("out.mp3"), Bytes(100, 1)); },
         Mp3Target::KeepExisting, taken},
        {"a link to a file, Replace",
         [](const TempDir& d) {
             WriteFile(d.File("mine.mp3"), Bytes(100, 1));
             // The link's text is relative and resolves in the link's own folder, so it reaches
             // mine.mp3 beside it. The check at the end of the loop sees whether the encoder wrote
             // through the link.
             symlink("mine.mp3", d.File("out.mp3").c_str());
         },
         Mp3Target::Replace, other},
        {"a dangling link, KeepExisting", [](const TempDir& d) { symlink("gone.mp3", d.File("out.mp3").c_str()); },
         Mp3Target::KeepExisting, taken},
        {"a FIFO, Replace", [](const TempDir& d) { mkfifo(d.File("out.mp3").c_str(), 0644); }, Mp3Target::Replace,
         other},
        {"a folder, Replace", [](const TempDir& d) { mkdir(d.File("out.mp3").c_str(), 0755); }, Mp3Target::Replace,
         other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.File("in.wav"), BuildWav(Stereo16(3000)));
        c.setUp(dir);
        // Taken after setUp, so that the listing holds whatever the row placed there. A refused
        // row must end with the same names, which also shows that a dangling link did not get its
        // target created.
        const std::vector<std::string> before = dir.List();
        Reason reason;
        const bool ok = EncodeWavToMp3(dir.File("in.wav"), dir.File("out.mp3"), nullptr, nullptr, &reason, c.mode);
        // An empty reason counts as false, so a row expects success exactly when it names no
        // reason.
        EXPECT_EQ(ok, !c.reason);
        EXPECT_EQ(reason, c.reason);
        if (ok) {
            EXPECT_TRUE(StartsWithFrameSync(ReadFile(dir.File("out.mp3"))));
        } else {
            EXPECT_EQ(dir.List(), before);  // nothing replaced, no temporary file left
        }
        if (PathExists(dir.File("mine.mp3"))) {
            EXPECT_EQ(ReadFile(dir.File("mine.mp3")), Bytes(100, 1));
        }
    }
}

// A replaced MP3 keeps its permissions.
TEST(EncodeWavToMp3, ReplacedFileKeepsItsMode) {
    TempDir dir;
    WriteFile(dir.File("in.wav"), BuildWav(Stereo16(1000)));
    WriteFile(dir.File("out.mp3"), Bytes(10, 1));
    // chmod sets the mode exactly, while a mode given on creation is narrowed by the umask. 0640
    // also differs from the common 0644, so a new file put in place with default permissions would
    // be noticed.
    ASSERT_EQ(chmod(dir.File("out.mp3").c_str(), 0640), 0);
    ASSERT_TRUE(EncodeWavToMp3(dir.File("in.wav"), dir.File("out.mp3")));
    struct stat info {};
    ASSERT_EQ(stat(dir.File("out.mp3").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A device at the target is never written or replaced.
TEST(EncodeWavToMp3, DeviceAtTheTargetIsRefused) {
    TempDir dir;
    WriteFile(dir.File("in.wav"), BuildWav(Stereo16(1000)));
    uint32_t count = kUntouched, rate = kUntouched;
    Reason reason;
    // /dev/full can be opened, but writing to it fails with ENOSPC. The reason expected below is
    // about the kind of file, so the refusal must not come from a failed write.
    EXPECT_FALSE(EncodeWavToMp3(dir.File("in.wav"), "/dev/full", &count, &rate, &reason));
    EXPECT_EQ(reason, Reason(ReasonCode::Mp3NameNotAFile));
    EXPECT_EQ(count, kUntouched);
    EXPECT_EQ(rate, kUntouched);
    struct stat info {};
    // lstat looks at the name itself and does not follow a link, so a regular file or link put in
    // the device's place would fail the check.
    ASSERT_EQ(lstat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A disk that fills up part way, or an input the encoder refuses: the
// existing target is untouched and no partial file remains. The file size
// limit is set in a child process so that it cannot touch the test's own
// files.
TEST(EncodeWavToMp3, FailureLeavesTheExistingTargetUntouched) {
    constexpr rlim_t kLimit = 10000;
    const Bytes mine(200, 0x11);
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "an MP3 stands at the target" : "no MP3 at the target");
        TempDir dir;
        // Two seconds of sound, whose MP3 passes 10000 bytes at any bit rate above 40 kbit/s. The
        // WAV itself is over 350000 bytes, so it has to be written here, before the child sets its
        // limit.
        WriteFile(dir.File("in.wav"), BuildWav(Stereo16(88200)));
        if (existing) WriteFile(dir.File("out.mp3"), mine);

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            const rlimit limit{kLimit, kLimit};
            // By default SIGXFSZ ends the process. Ignored, it lets the write that crosses the
            // limit fail with EFBIG, the error the parent expects in the reason.
            std::signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
            uint32_t frames = kUntouched, rate = kUntouched;
            Reason reason;
            const bool ok = EncodeWavToMp3(dir.File("in.wav"), dir.File("out.mp3"), &frames, &rate, &reason);
            const std::string line = testsupport::ReasonLine(reason);
            if (write(fds[1], line.data(), line.size()) < 0) _exit(4);
            // _exit skips destructors and exit handlers. A normal return would let the child's
            // copy of TempDir clean up the folder the parent is about to inspect, and would run
            // the remaining tests twice.
            _exit(ok ? 1 : (frames != kUntouched || rate != kUntouched) ? 2 : 0);
        }
        // The parent must close its own copy of the write end first. Otherwise a child that ended
        // without writing would leave the read below waiting for ever instead of giving 0.
        close(fds[1]);
        char buffer[256];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: outputs set, 3: no limit";
        // A read that failed or found nothing becomes an empty line, so a negative count is not
        // turned into a huge length.
        EXPECT_EQ(testsupport::ReasonOfLine(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0)),
                  Reason::System(ReasonCode::CannotWrite, EFBIG));
        if (existing) {
            EXPECT_EQ(ReadFile(dir.File("out.mp3")), mine);
            EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav", "out.mp3"}));
        } else {
            EXPECT_EQ(dir.List(), std::vector<std::string>{"in.wav"});
        }
    }

    // The encoder refuses the input: the user's MP3 stays as it was.
    TempDir dir;
    WavSpec spec = Stereo16(100);
    spec.chunksBeforeData = {{"LIST", Bytes(26, 'x')}};
    WriteFile(dir.File("in.wav"), BuildWav(spec));
    WriteFile(dir.File("out.mp3"), mine);
    EXPECT_FALSE(EncodeWavToMp3(dir.File("in.wav"), dir.File("out.mp3")));
    EXPECT_EQ(ReadFile(dir.File("out.mp3")), mine);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav", "out.mp3"}));
}

// Encoders in several threads at once give the same files as one at a time.
TEST(EncodeWavToMp3, ThreadsEncodeIndependently) {
    TempDir dir;
    WriteFile(dir.File("in.wav"), BuildWav(Stereo16(20000)));
    ASSERT_TRUE(EncodeWavToMp3(dir.File("in.wav"), dir.File("alone.mp3")));
    std::vector<std::thread> threads;
    // Ints and not bools: vector<bool> packs its elements into shared bytes, so threads setting
    // neighbouring results would race. Each int is its own memory location and needs no lock.
    std::vector<int> results(4, 0);
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop goes on changing i while the threads
        // run. The rest is shared by reference, which holds since all threads are joined before
        // these objects go.
        threads.emplace_back([&, i] {
            results[i] = EncodeWavToMp3(dir.File("in.wav"), dir.File("t" + std::to_string(i) + ".mp3"));
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(results[i]);
        EXPECT_EQ(ReadFile(dir.File("t" + std::to_string(i) + ".mp3")), ReadFile(dir.File("alone.mp3")));
    }
}

}  // namespace

// LAME gives the same bytes for the same WAV file and settings, whatever ran
// before in the process: what lets a run that resumes know the MP3 an
// earlier run made of a WAV file. What stands at the MP3 name decides: the
// very MP3 is recognised (nothing written), another file is never replaced,
// a free name takes the encoding.
TEST(EncodeOrRecogniseMp3, TheSameWavGivesTheSameMp3) {
    TempDir dir;
    WriteFile(dir.File("a.wav"), BuildWav(Stereo16(20000)));
    // The same samples under another rate, so the two MP3s differ only because of the header's
    // rate.
    WavSpec other = Stereo16(20000);
    other.sampleRate = 22050;
    WriteFile(dir.File("other.wav"), BuildWav(other));
    ASSERT_TRUE(EncodeWavToMp3(dir.File("a.wav"), dir.File("first.mp3")));
    ASSERT_TRUE(EncodeWavToMp3(dir.File("other.wav"), dir.File("between.mp3")));  // state LAME keeps between encoders
    ASSERT_TRUE(EncodeWavToMp3(dir.File("a.wav"), dir.File("second.mp3")));
    EXPECT_EQ(ReadFile(dir.File("first.mp3")), ReadFile(dir.File("second.mp3")));

    EXPECT_EQ(Mp3PathOfWav(dir.File("a.wav")), dir.File("a.mp3"));
    // The dot in the folder name must not be taken for the start of an extension, which would give
    // "/x.mp3".
    EXPECT_EQ(Mp3PathOfWav("/x.y/noext"), "/x.y/noext.mp3");

    // Its MP3 at the name, or among the files given: recognised, nothing written.
    ASSERT_EQ(rename(dir.File("first.mp3").c_str(), dir.File("a.mp3").c_str()), 0);
    std::atomic<uint64_t> framesRead{0};
    WavEncoding mp3 = EncodeOrRecogniseMp3(dir.File("a.wav"), dir.File("a.mp3"), {}, true, &framesRead);
    EXPECT_EQ(mp3.kind, WavEncoding::Kind::Recognised);
    EXPECT_EQ(mp3.path, dir.File("a.mp3"));
    EXPECT_EQ(mp3.frames, 20000u);
    EXPECT_EQ(framesRead.load(), 20000u);  // a progress bar following it ends full
    EXPECT_EQ(mp3.sampleRate, 44100u);
    // The name free.mp3 is not in use, and the first file given holds another sound. The search
    // has to go on past it to the second, and the path returned is that of the match, not the name
    // asked for.
    mp3 = EncodeOrRecogniseMp3(dir.File("a.wav"), dir.File("free.mp3"), {dir.File("between.mp3"), dir.File("second.mp3")}, false);
    EXPECT_EQ(mp3.kind, WavEncoding::Kind::Recognised);
    EXPECT_EQ(mp3.path, dir.File("second.mp3"));
    // Another file at the name: never replaced, nothing written.
    mp3 = EncodeOrRecogniseMp3(dir.File("other.wav"), dir.File("a.mp3"), {}, true);
    EXPECT_EQ(mp3.kind, WavEncoding::Kind::Taken);
    EXPECT_EQ(mp3.reason, Reason(ReasonCode::Mp3NameTaken));
    // The last argument is false, so a free name is not enough to encode: with no match among the
    // files given, the result is Taken. The same call with true below writes the file.
    mp3 = EncodeOrRecogniseMp3(dir.File("other.wav"), dir.File("free.mp3"), {dir.File("a.mp3")}, false);
    EXPECT_EQ(mp3.kind, WavEncoding::Kind::Taken);
    // A free name: written.
    mp3 = EncodeOrRecogniseMp3(dir.File("other.wav"), dir.File("free.mp3"), {dir.File("a.mp3")}, true);
    EXPECT_EQ(mp3.kind, WavEncoding::Kind::Encoded);
    EXPECT_EQ(ReadFile(dir.File("free.mp3")), ReadFile(dir.File("between.mp3")));
    // first.mp3 is gone because it was renamed to a.mp3. The only other new name is free.mp3, from
    // the one call that encoded, so the recognised and refused calls left nothing behind.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.mp3", "a.wav", "between.mp3", "free.mp3", "other.wav", "second.mp3"}));
}

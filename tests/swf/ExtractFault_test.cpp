// Faults of the file system around an extraction, on real files: what is on
// disk afterwards, what is listed and what is reported. Nothing that stands
// at an output name is replaced, followed or blocked on, and every sound that
// did not reach the disk is reported with its reason.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

#include "support/ExtractFixture.h"
#include "support/ModesBindRoot.h"
#include "support/WavWriter.h"
#include "swf/FlacConversion.h"
#include "swf/Mp3Conversion.h"
#include "swf/SoundOutput.h"

using namespace testsupport;

namespace extracttest {
namespace {

using Reports = std::vector<std::pair<std::string, Reason>>;
using testsupport::CannotWrite;

// What stands at a name: "file:<bytes>", "folder", "fifo", "link:<target>",
// or "none".
std::string What(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return "none";
    if (S_ISDIR(info.st_mode)) return "folder";
    if (S_ISFIFO(info.st_mode)) return "fifo";
    if (S_ISLNK(info.st_mode)) {
        char target[512];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        return "link:" + std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
    }
    const Bytes bytes = ReadFile(path);
    return "file:" + std::string(bytes.begin(), bytes.end());
}

struct FaultCase {
    const char* name;
    std::function<void(const TempDir&)> setUp;  // puts things at names in the movie's folder
    ExtractOptions options;
    std::vector<std::string> listed;               // produced names, in order
    Reports reported;                              // unwritten names and reasons
    std::vector<std::pair<std::string, std::string>> onDisk;  // name, What() afterwards
    bool needsNonRoot = false;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class OutputFault : public ExtractTest, public testing::WithParamInterface<FaultCase> {
protected:
    std::vector<std::string> Names(const std::vector<std::string>& paths) const {
        std::vector<std::string> names;
        for (const std::string& path : paths) names.push_back(path.substr(dir.Path().size() + 1));
        return names;
    }
};

// Two event sounds, 001 and 002, of uncompressed 16-bit mono 5512 Hz.
SwfWriter TwoSounds() {
    SwfWriter movie;
    const uint8_t flags = SoundFlags(kFormatRaw, kRate5k, true, false);
    movie.Tag(kTagDefineSound, DefineSoundBody(1, flags, 2000, SinePcm16(2000, 1, 5512)))
        .Tag(kTagDefineSound, DefineSoundBody(2, flags, 1000, SinePcm16(1000, 1, 5512)))
        .End();
    return movie;
}

TEST_P(OutputFault, NothingIsReplacedAndEveryLossIsReported) {
    const FaultCase& c = GetParam();
    TwoSounds().WriteTo(moviePath);
    c.setUp(dir);
    bool loaded = false;
    {
        // Root writes into read-only folders: such a case runs as nobody.
        std::optional<testsupport::AsNobody> nobody;
        if (c.needsNonRoot) {
            nobody.emplace();
            ASSERT_TRUE(nobody->Ok());
        }
        loaded = swf.ExtractSounds(moviePath, c.options);
    }
    chmod(dir.Path().c_str(), 0755);
    ASSERT_TRUE(loaded) << swf.Refusal();

    EXPECT_EQ(Names(ProducedPaths()), c.listed);
    Reports reported;
    for (const auto& [path, reason] : Unwritten()) reported.emplace_back(path.substr(dir.Path().size() + 1), reason);
    EXPECT_EQ(reported, c.reported);
    for (const auto& [name, what] : c.onDisk) EXPECT_EQ(What(dir.File(name)), what) << name;
    // Every listed file is there, and nothing else was left behind.
    std::vector<std::string> expected = {"intro.swf"};
    for (const auto& [name, what] : c.onDisk) {
        if (what != "none") expected.push_back(name);
    }
    for (const std::string& name : Names(ProducedPaths())) expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::vector<std::string> present;
    for (const std::string& name : dir.List()) {
        if (What(dir.File(name)) != "none") present.push_back(name);
    }
    EXPECT_EQ(present, expected);
}

const std::string kMine = "file:the user's own";
const ExtractOptions kWav{};
const ExtractOptions kMp3{.toMp3 = true};
const ExtractOptions kFlac{.flac = true};

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFault,
    testing::Values(
        FaultCase{"ReadOnlyFolder", [](const TempDir& d) { chmod(d.Path().c_str(), 0555); }, kWav, {},
                  {{"intro_001.wav", CannotWrite(EACCES)}, {"intro_002.wav", CannotWrite(EACCES)}}, {}, true},
        FaultCase{"FolderAtTheName",
                  [](const TempDir& d) { mkdir(d.File("intro_001.wav").c_str(), 0755); },
                  kWav, {"intro_002.wav", "intro_003.wav"}, {}, {{"intro_001.wav", "folder"}}},
        FaultCase{"SymlinkAtTheName",
                  [](const TempDir& d) {
                      WriteFile(d.File("mine.wav"), Bytes{'t', 'h', 'e', ' ', 'u', 's', 'e', 'r', '\'', 's', ' ', 'o', 'w', 'n'});
                      symlink("mine.wav", d.File("intro_001.wav").c_str());
                  },
                  kWav, {"intro_002.wav", "intro_003.wav"}, {},
                  {{"intro_001.wav", "link:mine.wav"}, {"mine.wav", kMine}}},
        FaultCase{"DanglingSymlinkAtTheName",
                  [](const TempDir& d) { symlink("elsewhere.wav", d.File("intro_001.wav").c_str()); },
                  kWav, {"intro_002.wav", "intro_003.wav"}, {},
                  {{"intro_001.wav", "link:elsewhere.wav"}, {"elsewhere.wav", "none"}}},
        FaultCase{"FifoAtTheName",
                  [](const TempDir& d) { mkfifo(d.File("intro_002.wav").c_str(), 0644); },
                  kWav, {"intro_001.wav", "intro_003.wav"}, {}, {{"intro_002.wav", "fifo"}}},
        // With the conversion on, a WAV output takes a number whose .mp3 name
        // is free too, so that its conversion never finds the name taken.
        FaultCase{"ExistingMp3IsSteppedOver",
                  [](const TempDir& d) {
                      WriteFile(d.File("intro_001.mp3"), Bytes{'t', 'h', 'e', ' ', 'u', 's', 'e', 'r', '\'', 's', ' ', 'o', 'w', 'n'});
                  },
                  kMp3, {"intro_002.mp3", "intro_003.mp3"}, {}, {{"intro_001.mp3", kMine}}},
        FaultCase{"SymlinkAtTheMp3NameIsNotFollowed",
                  [](const TempDir& d) { symlink("target.mp3", d.File("intro_001.mp3").c_str()); },
                  kMp3, {"intro_002.mp3", "intro_003.mp3"}, {},
                  {{"intro_001.mp3", "link:target.mp3"}, {"target.mp3", "none"}}},
        FaultCase{"FifoAtTheMp3Name",
                  [](const TempDir& d) { mkfifo(d.File("intro_002.mp3").c_str(), 0644); },
                  kMp3, {"intro_001.mp3", "intro_003.mp3"}, {}, {{"intro_002.mp3", "fifo"}}},
        // FLAC files are made of WAV files as MP3 files are: the same for their names.
        FaultCase{"ExistingFlacIsSteppedOver",
                  [](const TempDir& d) {
                      WriteFile(d.File("intro_001.flac"), Bytes{'t', 'h', 'e', ' ', 'u', 's', 'e', 'r', '\'', 's', ' ', 'o', 'w', 'n'});
                  },
                  kFlac, {"intro_002.flac", "intro_003.flac"}, {}, {{"intro_001.flac", kMine}}},
        FaultCase{"SymlinkAtTheFlacNameIsNotFollowed",
                  [](const TempDir& d) { symlink("target.flac", d.File("intro_001.flac").c_str()); },
                  kFlac, {"intro_002.flac", "intro_003.flac"}, {},
                  {{"intro_001.flac", "link:target.flac"}, {"target.flac", "none"}}},
        FaultCase{"FifoAtTheFlacName",
                  [](const TempDir& d) { mkfifo(d.File("intro_002.flac").c_str(), 0644); },
                  kFlac, {"intro_001.flac", "intro_003.flac"}, {}, {{"intro_002.flac", "fifo"}}}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Something that appears at the .mp3 (or .flac) name after the WAV file was
// named (another program, another extraction into the same folder) is never
// replaced: the sound stays WAV and is reported.
TEST_F(ExtractTest, NameTakenBeforeTheConversionKeepsTheWav) {
    const struct {
        const char* extension;
        void (*convert)(MovieResult&, std::shared_ptr<CClaimedFiles>);
        ReasonCode taken;
        SoundFileFormat format;
    } conversions[] = {
        {".mp3", ConvertWavsToMp3, ReasonCode::Mp3NameTaken, SoundFileFormat::Mp3},
        {".flac", ConvertWavsToFlac, ReasonCode::FlacNameTaken, SoundFileFormat::Flac},
    };
    SwfWriter movie;
    movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatRaw, kRate22k, true, false), 2000,
                                                SinePcm16(2000, 1, 22050)))
        .End();
    movie.WriteTo(moviePath);
    for (const auto& conversion : conversions) {
        SCOPED_TRACE(conversion.extension);
        ASSERT_TRUE(ExtractFile());
        MovieResult result = swf.TakeResult();
        WriteFile(Out(1, conversion.extension), Bytes{'m', 'i', 'n', 'e'});
        conversion.convert(result, nullptr);
        ASSERT_EQ(result.produced.size(), 1u);
        EXPECT_EQ(result.produced[0].path, Out(1, ".wav"));
        EXPECT_EQ(result.produced[0].Format(), SoundFileFormat::Wave);
        ASSERT_EQ(result.unwritten.size(), 1u);
        EXPECT_EQ(result.unwritten[0].path, Out(1, ".wav"));
        EXPECT_EQ(result.unwritten[0].kind, UnwrittenSound::Kind::NotConverted);
        EXPECT_EQ(result.unwritten[0].convertedName, std::string("intro_001") + conversion.extension);
        EXPECT_EQ(result.unwritten[0].convertedTo, conversion.format);
        EXPECT_EQ(result.unwritten[0].reason, Reason(conversion.taken));
        EXPECT_EQ(ReadFile(Out(1, conversion.extension)), (Bytes{'m', 'i', 'n', 'e'}));
        EXPECT_EQ(Outputs(), (std::vector<std::string>{std::string("intro_001") + conversion.extension, "intro_001.wav"}));
        std::remove(Out(1, ".wav").c_str());
        std::remove(Out(1, conversion.extension).c_str());
    }
}

// Something that takes an output's name while its file is written under its
// temporary name (another program) is never replaced: the finished file
// takes the next free number instead.
TEST_F(ExtractTest, NameTakenWhileWritingGivesWayToTheNextNumber) {
    COutputNames names(dir.File("intro"), ".mp3", false);
    MovieResult result;
    WriteBuffer buffer;
    SoundFileInfo info;
    info.channels = 1, info.bitsPerSample = 8, info.sampleRate = 5512, info.sampleCount = 4;
    CSoundOutput output(names, info, kMaxWavDataBytes);
    ASSERT_TRUE(output.Create(buffer, false, result));
    ASSERT_TRUE(output.Append(Pattern(4).data(), 4));
    const Bytes mine = {'m', 'i', 'n', 'e'};
    WriteFile(Out(1, ".wav"), mine);

    EXPECT_TRUE(output.Finish(names, result, false));
    ASSERT_EQ(result.produced.size(), 1u);
    EXPECT_EQ(result.produced[0].path, Out(2, ".wav"));
    EXPECT_EQ(ReadFile(Out(1, ".wav")), mine);
    EXPECT_EQ(WavSamples(ReadFile(Out(2, ".wav"))), Pattern(4));
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"intro_001.wav", "intro_002.wav"}));
}

// Without root: a read-only folder refuses every output, and says so. As
// root, a folder made unwritable by its parent being a file does the same.
TEST_F(ExtractTest, UncreatableOutputsAreReportedWithTheSystemsReason) {
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(4))).End();
    movie.WriteTo(moviePath);
    WriteFile(dir.File("plain"), Bytes{1});
    ASSERT_TRUE(swf.ExtractSounds(moviePath, {.outputFolder = dir.File("plain")}));
    EXPECT_TRUE(swf.Produced().empty());
    EXPECT_EQ(Unwritten(), (Reports{{dir.File("plain/intro_001.wav"), CannotWrite(ENOTDIR)}}));
    EXPECT_EQ(Outputs(), std::vector<std::string>{"plain"});
}

// A stream makes its file only when its first block comes: where no file
// can be made, a stream without blocks loses nothing and is not reported
// (its number is used all the same); one with blocks is reported once.
TEST_F(ExtractTest, OnlyAStreamWithBlocksNeedsAFile) {
    const Bytes head = SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate5k, false, false), 4);
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, head)
        .Tag(kTagSoundStreamHead, head)
        .Tag(kTagSoundStreamBlock, Pattern(4, 1))
        .Tag(kTagSoundStreamBlock, Pattern(4, 2))
        .End()
        .WriteTo(moviePath);
    WriteFile(dir.File("plain"), Bytes{1});
    ASSERT_TRUE(swf.ExtractSounds(moviePath, {.outputFolder = dir.File("plain")}));
    EXPECT_TRUE(swf.Produced().empty());
    EXPECT_EQ(Unwritten(), (Reports{{dir.File("plain/intro_002.wav"), CannotWrite(ENOTDIR)}}));
}

// A FIFO, a folder or a device given as the movie is refused at once, with
// the reason, and the next movie is extracted as usual.
TEST_F(ExtractTest, OnlyRegularFilesAreMovies) {
    ASSERT_EQ(mkfifo(dir.File("fifo.swf").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(dir.File("folder.swf").c_str(), 0755), 0);
    alarm(20);  // a blocking open would hang here for ever
    const struct {
        std::string path;
        ReasonCode code;
        unsigned kind;  // S_IFMT of what stands there
    } cases[] = {
        {dir.File("fifo.swf"), ReasonCode::NotRegularFile, S_IFIFO},
        {dir.File("folder.swf"), ReasonCode::NotRegularFile, S_IFDIR},
        {"/dev/zero", ReasonCode::NotRegularFile, S_IFCHR},
        {dir.File("missing.swf"), ReasonCode::CannotOpen, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(swf.ExtractSounds(c.path, {}));
        const Reason extracting = swf.Refusal();
        EXPECT_EQ(extracting.code, c.code);
        EXPECT_EQ(extracting.numbers[0] & S_IFMT, c.kind);
        if (c.code == ReasonCode::CannotOpen) {
            EXPECT_EQ(extracting.error, ENOENT);
        }
        SwfHeaderInfo info;
        EXPECT_FALSE(swf.GetHeaderInfo(c.path.c_str(), &info));
        EXPECT_EQ(swf.Refusal(), extracting);
    }
    alarm(0);
    SwfWriter movie;
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(4))).End();
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(swf.Refusal(), Reason());
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(1, ".wav")});
}

// Two extractions writing the same names into one folder at the same time
// (as `--jobs` workers with `--out` do): a name taken between the look and
// the creation gives way to the next number, so no sound is lost or
// replaced, whichever of the two gets there first.
TEST(ConcurrentExtraction, SameNamesInOneFolderAllArrive) {
    TempDir in1, in2, out;
    constexpr int kSounds = 150;
    SwfWriter first, second;
    for (int i = 0; i < kSounds; ++i) {
        first.Tag(kTagDefineSound, Pcm8Sound(Pattern(3, static_cast<uint8_t>(i))));
        second.Tag(kTagDefineSound, Pcm8Sound(Pattern(5, static_cast<uint8_t>(i))));
    }
    first.End().WriteTo(in1.File("same.swf"));
    second.End().WriteTo(in2.File("same.swf"));

    CSwfFile a, b;
    bool loadedA = false, loadedB = false;
    std::thread worker([&] { loadedA = a.ExtractSounds(in1.File("same.swf"), {.outputFolder = out.Path()}); });
    loadedB = b.ExtractSounds(in2.File("same.swf"), {.outputFolder = out.Path()});
    worker.join();
    ASSERT_TRUE(loadedA && loadedB);
    EXPECT_TRUE(a.Result().unwritten.empty());
    EXPECT_TRUE(b.Result().unwritten.empty());
    ASSERT_EQ(a.Produced().size() + b.Produced().size(), 2u * kSounds);
    EXPECT_EQ(out.List().size(), 2u * kSounds);
    for (const SoundFileInfo& record : a.Produced()) EXPECT_EQ(ReadFile(record.path).size(), 44u + 3u);
    for (const SoundFileInfo& record : b.Produced()) EXPECT_EQ(ReadFile(record.path).size(), 44u + 5u);
}

}  // namespace
}  // namespace extracttest

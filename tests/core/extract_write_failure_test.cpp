// A full disk during the extraction: a sound whose file could not be
// written whole is removed and not listed; the other sounds go on as usual.
// The disk is made full by an output name linked to /dev/full, or by a file
// size limit in a child process.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "extract_fixture.h"

using namespace testsupport;

namespace extracttest {
namespace {

using WriteFailureTest = ExtractTest;

// A sound whose output (number 001, of the given extension) lands on a full
// disk, followed by an ordinary event sound.
struct FullDiskCase {
    const char* name;
    const char* extension;
    std::function<void(SwfWriter&)> sound;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public ExtractTest, public testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisk, SoundIsDroppedAndNumberStaysUsed) {
    // FileExists takes a name that is not a regular file as free.
    ASSERT_EQ(symlink("/dev/full", Out(1, GetParam().extension).c_str()), 0);
    SwfWriter movie;
    GetParam().sound(movie);
    movie.Tag(kTagDefineSound, Pcm8Sound(Pattern(6))).End();
    ASSERT_TRUE(Extract(movie));
    EXPECT_EQ(ProducedPaths(), std::vector<std::string>{Out(2, ".wav")});
    EXPECT_EQ(Outputs(), std::vector<std::string>{"intro_002.wav"});
}

const uint8_t kMp3Flags = SoundFlags(kFormatMp3, kRate44k, true, true);

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDisk,
    testing::Values(
        FullDiskCase{"PcmEventSound", ".wav", [](SwfWriter& m) { m.Tag(kTagDefineSound, Pcm8Sound(Pattern(50))); }},
        FullDiskCase{"AdpcmEventSound", ".wav",
                     [](SwfWriter& m) {
                         m.Tag(kTagDefineSound,
                               DefineSoundBody(1, SoundFlags(kFormatAdpcm, kRate44k, true, false), 20, Pattern(40)));
                     }},
        FullDiskCase{"Mp3EventSound", ".mp3",
                     [](SwfWriter& m) { m.Tag(kTagDefineSound, DefineMp3SoundBody(1, kMp3Flags, 1152, 0, Pattern(50))); }},
        FullDiskCase{"PcmStream", ".wav",
                     [](SwfWriter& m) {
                         m.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate44k, true, false), 5))
                             .Tag(kTagSoundStreamBlock, Pattern(10));
                     }},
        FullDiskCase{"Mp3Stream", ".mp3",
                     [](SwfWriter& m) {
                         m.Tag(kTagSoundStreamHead, SoundStreamHeadBody(kMp3Flags, 1152, true))
                             .Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(1152, 0, Pattern(40)));
                     }}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

// Extracts in a child process whose files may not grow past limit bytes;
// returns the produced paths, one a line.
std::string ExtractWithFileSizeLimit(const std::string& movie, rlim_t limit) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);  // an oversized write then fails with EFBIG
        rlimit rl{};
        getrlimit(RLIMIT_FSIZE, &rl);
        rl.rlim_cur = limit;
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(2);
        std::string paths;
        {
            CSwfFile swf;
            if (!swf.ExtractSounds(movie, false)) _exit(3);
            for (const SoundFileInfo& record : swf.Produced()) paths += record.path + "\n";
        }
        const ssize_t written = write(fds[1], paths.data(), paths.size());
        _exit(written == static_cast<ssize_t>(paths.size()) ? 0 : 4);
    }
    close(fds[1]);
    std::string out;
    char buffer[512];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return out;
}

// With files limited to 1000 bytes: the stream's header and first block fit,
// its second block does not; the large event sound's header fits, its data
// does not. Only the small event sound comes through.
TEST_F(WriteFailureTest, WritesCutShortByTheDiskDropTheirFiles) {
    SwfWriter movie;
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatRaw, kRate44k, true, false), 300))
        .Tag(kTagSoundStreamBlock, Pattern(600, 1))
        .Tag(kTagDefineSound, Pcm8Sound(Pattern(2000, 2)))
        .Tag(kTagSoundStreamBlock, Pattern(600, 3))
        .Tag(kTagDefineSound, Pcm8Sound(Pattern(100, 4)))
        .Tag(kTagSoundStreamBlock, Pattern(100, 5))
        .End();
    movie.WriteTo(moviePath);
    EXPECT_EQ(ExtractWithFileSizeLimit(moviePath, 1000), Out(3, ".wav") + "\n");
    EXPECT_EQ(Outputs(), std::vector<std::string>{"intro_003.wav"});
    EXPECT_EQ(WavSamples(ReadFile(Out(3, ".wav"))), Pattern(100, 4));
}

}  // namespace
}  // namespace extracttest

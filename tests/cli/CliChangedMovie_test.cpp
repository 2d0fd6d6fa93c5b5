// sonfex-cli while another program writes the movie it is extracting. The
// program is stopped as it creates its first output file (a library
// preloaded into it waits on a FIFO there), the movie is written over by dd,
// and the program goes on: it must refuse the movie, say why, and leave
// nothing of it, whether the movie was read into memory or mapped.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "support/ChangedMovie.h"
#include "support/CliRun.h"
#include "support/PauseHandshake.h"

using namespace testsupport;

namespace extracttest {
namespace {

const char kPreload[] = SONFEX_PAUSE_PRELOAD;

// sonfex-cli stopped at its first output file until Resume.
class PausedCli {
public:
    PausedCli(const TempDir& fifos, std::vector<std::string> args) : handshake_(fifos) {
        if (!handshake_.Ready()) return;
        args.insert(args.begin(), kCli);
        std::vector<std::string> env = handshake_.Environment(kPreload);
        std::vector<char*> argv, envp;
        for (std::string& arg : args) argv.push_back(arg.data());
        for (std::string& entry : env) envp.push_back(entry.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const std::string outPath = fifos.File("out"), errPath = fifos.File("err");
        pid_ = fork();
        if (pid_ == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
            execve(kCli, argv.data(), envp.data());
            _exit(127);
        }
        out_ = outPath;
        err_ = errPath;
    }

    // Waits until the program stands at its first output file; false when
    // it ended without getting there.
    bool WaitUntilPaused() { return pid_ > 0 && handshake_.WaitUntilPaused(pid_); }

    // Lets the program go on and waits for its end.
    CliRun Finish() {
        CliRun run;
        EXPECT_TRUE(handshake_.LetGo());
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) run.status = WEXITSTATUS(status);
        const Bytes out = ReadFile(out_), err = ReadFile(err_);
        run.out.assign(out.begin(), out.end());
        run.err.assign(err.begin(), err.end());
        return run;
    }

private:
    PauseHandshake handshake_;
    std::string out_, err_;
    pid_t pid_ = -1;
};

struct RewriteCase {
    const char* name;
    bool large;      // mapped rather than read
    bool rewritten;  // dd writes another movie of the same size over it
    bool inPlace;    // with "conv=notrunc": over the bytes, without truncating the file first
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class CliChangedMovie : public testing::TestWithParam<RewriteCase> {};

TEST_P(CliChangedMovie, IsRefusedWithItsReasonAndLeavesNothing) {
    const RewriteCase& c = GetParam();
    TempDir dir, fifos;
    const std::string movie = dir.File("m.swf"), other = fifos.File("other.swf");
    ChangingMovie(c.large, 1).WriteTo(movie);
    ChangingMovie(c.large, 50).WriteTo(other);
    ASSERT_EQ(ReadFile(movie).size(), ReadFile(other).size());

    PausedCli cli(fifos, {"extract", movie});
    ASSERT_TRUE(cli.WaitUntilPaused());
    if (c.rewritten) {
        std::vector<std::string> dd = {"dd", "if=" + other, "of=" + movie, "status=none"};
        if (c.inPlace) dd.push_back("conv=notrunc");
        ASSERT_TRUE(RunProgram(dd));
    }
    const CliRun run = cli.Finish();

    if (!c.rewritten) {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(LineCount(run.out), 3u);
        EXPECT_EQ(ListOf(dir.Path()), (std::vector<std::string>{"m.swf", "m_001.wav", "m_002.wav", "m_003.wav"}));
        EXPECT_EQ(WavSamples(ReadFile(dir.File("m_001.wav"))), Pattern(100, 1));
        return;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "sonfex-cli: " + movie + ": the file changed while it was read\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ListOf(dir.Path()), std::vector<std::string>{"m.swf"});
}

// Without "conv=notrunc" dd truncates the file first, as an editor that
// saves in place does.
const RewriteCase kRewrites[] = {
    {"ReadLeftAlone", false, false, false},
    {"ReadWrittenOverInPlace", false, true, true},
    {"ReadTruncatedAndWritten", false, true, false},
    {"MappedLeftAlone", true, false, false},
    {"MappedWrittenOverInPlace", true, true, true},
    {"MappedTruncatedAndWritten", true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Movies, CliChangedMovie, testing::ValuesIn(kRewrites),
                         [](const testing::TestParamInfo<RewriteCase>& info) { return info.param.name; });

}  // namespace
}  // namespace extracttest

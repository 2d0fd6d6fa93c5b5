// The main window's "转换全部" in a real process on the offscreen platform:
// ended by SIGTERM, SIGINT or SIGHUP in the middle of the batch (a logout, a
// shutdown, kill), no hidden temporary file stays, every file under a real
// name is whole and the program ends by the signal it was sent; started with
// SIGHUP ignored (nohup), it goes on through SIGHUP; started where its
// batches cannot start every thread they ask for, or open as many files at
// once as its workers would, it converts every movie all the same; started
// under a limit on its address space, it converts or says why not, and ends.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <utility>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/WavToMp3.h"
#include "support/Bytes.h"
#include "support/SwfWriter.h"
#include "support/WavWriter.h"
#include "support/WindowProgram.h"

namespace {

using namespace testsupport;

bool IsTemporary(const std::string& name) { return name.rfind(".sonfex-", 0) == 0; }

class WindowBatchProcess : public testing::Test {
protected:
    // Movies m0.swf, m1.swf ... (links to one file) that each hold one stereo
    // PCM sound of `seconds`: each gives m<i>_001.wav, or with MP3 on (the
    // window's default) m<i>_001.mp3. `whole` gets both files, as they are
    // when complete.
    std::vector<std::string> Movies(int count, uint32_t seconds) {
        WavSpec wav;
        wav.samples = SinePcm16(44100 * seconds, 2, 44100);
        SwfWriter movie;
        movie.Tag(kTagDefineSound,
                  DefineSoundBody(1, SoundFlags(kFormatRaw, kRate44k, true, true), 44100 * seconds, wav.samples));
        movie.End().WriteTo(dir.File("m0.swf"));
        const Bytes wavFile = BuildWav(wav);
        WriteFile(scratch.File("sound.wav"), wavFile);
        EXPECT_TRUE(EncodeWavToMp3(scratch.File("sound.wav"), scratch.File("sound.mp3")));
        const Bytes mp3File = ReadFile(scratch.File("sound.mp3"));
        std::vector<std::string> movies;
        for (int i = 0; i < count; ++i) {
            const std::string name = "m" + std::to_string(i);
            if (i > 0) {
                EXPECT_EQ(link(dir.File("m0.swf").c_str(), dir.File(name + ".swf").c_str()), 0);
            }
            movies.push_back(dir.File(name + ".swf"));
            whole[name + "_001.wav"] = wavFile;
            whole[name + "_001.mp3"] = mp3File;
        }
        return movies;
    }

    StartedProgram Start(const std::vector<std::string>& arguments, const std::vector<int>& ignored = {}) {
        return StartProgram(WINDOW_BATCH_PROGRAM,
                            {"PATH=/usr/bin:/bin", "HOME=" + home.Path(), "QT_QPA_PLATFORM=offscreen"},
                            home.File("err"), arguments, home.File("out"), ignored);
    }

    std::string Out() const {
        const Bytes bytes = ReadFile(home.File("out"));
        return std::string(bytes.begin(), bytes.end());
    }

    // The sound files beside the movies: each must be whole; hidden
    // temporary files are counted.
    int CheckSoundFiles(int* files) const {
        int temporaries = 0;
        *files = 0;
        for (const std::string& name : dir.List()) {
            if (IsTemporary(name)) {
                ++temporaries;
            } else if (name.size() > 4 && name.substr(name.size() - 4) != ".swf") {
                ++*files;
                const auto expected = whole.find(name);
                if (expected == whole.end())
                    ADD_FAILURE() << "unexpected file " << name;
                else
                    EXPECT_TRUE(ReadFile(dir.File(name)) == expected->second) << name << " is not whole";
            }
        }
        return temporaries;
    }

    TempDir dir, home, scratch;
    std::map<std::string, Bytes> whole;
};

struct EndingSignal {
    const char* name;
    int number;
};

void PrintTo(const EndingSignal& signal, std::ostream* os) { *os << signal.name; }

class WindowEndedBySignal : public WindowBatchProcess, public testing::WithParamInterface<EndingSignal> {};

// Two workers encode at once: the signal comes while a file is being written.
TEST_P(WindowEndedBySignal, RemovesItsTemporariesAndEndsByTheSignal) {
    std::vector<std::string> arguments = {"--workers", "2"};
    for (const std::string& movie : Movies(8, 20)) arguments.push_back(movie);
    TemporaryWatch watch(dir.Path());
    const StartedProgram started = Start(arguments);
    ASSERT_TRUE(watch.StopWhileWriting(started));
    kill(started.pid, GetParam().number);
    kill(started.pid, SIGCONT);
    const ProgramEnd end = WaitForProgram(started);

    EXPECT_FALSE(end.exited) << "exit status " << end.status << ": " << end.err;
    EXPECT_EQ(end.status, GetParam().number);
    int files = 0;
    EXPECT_EQ(CheckSoundFiles(&files), 0);
    EXPECT_LT(files, 8);       // it was stopped in the middle
    EXPECT_EQ(Out(), "");      // and never got to the end of the batch
}

const EndingSignal kEndingSignals[] = {{"Terminate", SIGTERM}, {"Interrupt", SIGINT}, {"HangUp", SIGHUP}};

INSTANTIATE_TEST_SUITE_P(Caught, WindowEndedBySignal, testing::ValuesIn(kEndingSignals),
                         [](const testing::TestParamInfo<EndingSignal>& info) { return info.param.name; });

// Started with SIGHUP ignored, as nohup starts it, the window goes on when
// SIGHUP comes and converts every movie.
TEST_F(WindowBatchProcess, AHangUpIgnoredAtTheStartIsIgnoredToTheEnd) {
    std::vector<std::string> arguments = {"--workers", "2"};
    for (const std::string& movie : Movies(4, 5)) arguments.push_back(movie);
    TemporaryWatch watch(dir.Path());
    const StartedProgram started = Start(arguments, {SIGHUP});
    ASSERT_TRUE(watch.StopWhileWriting(started));
    kill(started.pid, SIGHUP);
    kill(started.pid, SIGCONT);
    const ProgramEnd end = WaitForProgram(started);

    EXPECT_TRUE(end.exited && end.status == 0) << (end.exited ? "exit status " : "signal ") << end.status << ": " << end.err;
    EXPECT_EQ(Out(), "1 声音\n1 声音\n1 声音\n1 声音\n");
    int files = 0;
    EXPECT_EQ(CheckSoundFiles(&files), 0);
    EXPECT_EQ(files, 4);
}

// Threads of the program's own that cannot start mean fewer workers, down to
// the window's own thread: every movie is converted all the same.
TEST_F(WindowBatchProcess, ThreadsThatCannotStartMeanFewerWorkers) {
    const std::vector<std::string> movies = Movies(4, 1);
    for (const char* threads : {"0", "1"}) {
        SCOPED_TRACE(std::string("threads: ") + threads);
        for (const std::string& name : dir.List())
            if (name.substr(name.size() - 4) != ".swf") unlink(dir.File(name).c_str());
        std::vector<std::string> arguments = {"--workers", "3", "--threads", threads};
        arguments.insert(arguments.end(), movies.begin(), movies.end());
        const ProgramEnd end = WaitForProgram(Start(arguments));

        EXPECT_TRUE(end.exited && end.status == 0) << end.status << ": " << end.err;
        EXPECT_EQ(Out(), "1 声音\n1 声音\n1 声音\n1 声音\n");
        int files = 0;
        EXPECT_EQ(CheckSoundFiles(&files), 0);
        EXPECT_EQ(files, 4);
    }
}

// The address space the program took ("sonfex_window_batch: address space:
// START at the start, PEAK at most"), from its stderr; 0 when not said.
std::pair<unsigned long long, unsigned long long> AddressSpace(const std::string& err) {
    const std::string marker = "sonfex_window_batch: address space: ";
    const size_t at = err.rfind(marker);
    if (at == std::string::npos) return {0, 0};
    unsigned long long start = 0, peak = 0;
    if (std::sscanf(err.c_str() + at + marker.size(), "%llu at the start, %llu at most", &start, &peak) != 2)
        return {0, 0};
    return {start, peak};
}

// Started where it may take less address space than a batch on every core
// takes (prlimit --as), the window converts its movies or says why each it
// could not convert failed, and ends: it never waits for a thread that did
// not start, nor for its painting.
TEST_F(WindowBatchProcess, UnderAnAddressSpaceLimitItConvertsOrReportsAndNeverHangs) {
    const std::vector<std::string> movies = Movies(6, 2);
    const ProgramEnd free = WaitForProgram(Start(movies));
    ASSERT_TRUE(free.exited && free.status == 0) << free.status << ": " << free.err;
    const auto [start, peak] = AddressSpace(free.err);
    ASSERT_GT(start, 0u) << free.err;
    ASSERT_GT(peak, start) << free.err;

    // From a quarter of the way between its start and its usual peak (the
    // window itself needs some tens of MiB to paint) to just below that peak.
    for (const double share : {0.25, 0.5, 0.75, 0.95}) {
        const unsigned long long limit = start + static_cast<unsigned long long>((peak - start) * share);
        SCOPED_TRACE("address space: " + std::to_string(limit) + " bytes (start " + std::to_string(start) +
                     ", peak " + std::to_string(peak) + ")");
        for (const std::string& name : dir.List())
            if (name.substr(name.size() - 4) != ".swf") unlink(dir.File(name).c_str());
        std::vector<std::string> arguments = {"--address-space", std::to_string(limit)};
        arguments.insert(arguments.end(), movies.begin(), movies.end());
        const ProgramEnd end = WaitForProgram(Start(arguments));

        ASSERT_TRUE(end.exited) << "ended by signal " << end.status << ": " << end.err;
        EXPECT_EQ(end.status, 0) << end.err;
        // Every movie's row says what became of it; a failure is told.
        const std::string out = Out();
        int converted = 0, failed = 0;
        for (size_t at = 0; at < out.size();) {
            const size_t line = out.find('\n', at);
            const std::string status = out.substr(at, line - at);
            if (status == "1 声音")
                ++converted;
            else if (status == "失败")
                ++failed;
            else
                ADD_FAILURE() << "status " << status;
            at = line == std::string::npos ? out.size() : line + 1;
        }
        EXPECT_EQ(converted + failed, 6) << out;
        if (failed > 0) {
            EXPECT_NE(end.err.find("sonfex_window_batch: message: "), std::string::npos) << end.err;
        }
        int files = 0;
        EXPECT_EQ(CheckSoundFiles(&files), 0);
        EXPECT_GE(files, converted);
    }
}

// Few files may be open at once for eight workers: the batch goes on with
// fewer, each movie or sound that could not open its files is done again,
// and every row shows its movie converted, every file whole.
TEST_F(WindowBatchProcess, FewDescriptorsMeanFewerWorkersAndNoRowFails) {
    const std::vector<std::string> movies = Movies(24, 1);
    std::vector<std::string> arguments = {"--workers", "8", "--open-files", "4"};
    arguments.insert(arguments.end(), movies.begin(), movies.end());
    const ProgramEnd end = WaitForProgram(Start(arguments));

    EXPECT_TRUE(end.exited && end.status == 0) << end.status << ": " << end.err;
    std::string statuses;
    for (int i = 0; i < 24; ++i) statuses += "1 声音\n";
    EXPECT_EQ(Out(), statuses);
    int files = 0;
    EXPECT_EQ(CheckSoundFiles(&files), 0);
    EXPECT_EQ(files, 24);
}

// The same for "转换全部 Wave 为 Mp3" of a movie's 24 WAV rows: every row
// becomes MP3.
TEST_F(WindowBatchProcess, FewDescriptorsMeanFewerWorkersAndEveryWaveRowConverted) {
    WavSpec wav;
    SwfWriter movie;
    for (uint16_t id = 1; id <= 24; ++id) {
        wav.samples = SinePcm16(22050, 1, 22050, 200.0 + 10 * id);
        movie.Tag(kTagDefineSound, DefineSoundBody(id, SoundFlags(kFormatRaw, kRate22k, true, false), 22050, wav.samples));
    }
    movie.End().WriteTo(dir.File("many.swf"));
    const ProgramEnd end =
        WaitForProgram(Start({"--workers", "8", "--open-files", "4", "--wave-to-mp3", dir.File("many.swf")}));

    EXPECT_TRUE(end.exited && end.status == 0) << end.status << ": " << end.err;
    std::string formats;
    for (int i = 0; i < 24; ++i) formats += "mp3\n";
    EXPECT_EQ(Out(), formats);
    size_t mp3Files = 0;
    for (const std::string& name : dir.List()) mp3Files += name.size() > 4 && name.substr(name.size() - 4) == ".mp3";
    EXPECT_EQ(mp3Files, 24u);
}

}  // namespace

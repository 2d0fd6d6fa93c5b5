// scoopa ended by SIGTERM, SIGINT or SIGHUP while it writes its files (a
// logout, a shutdown, kill): a real process on the offscreen platform, real
// signals. No hidden temporary file stays, a file it was replacing is still
// the old one, every file under a real name is whole, and the program ends
// by the signal it was sent; started with SIGHUP ignored (nohup), it goes on
// through SIGHUP.
#include <signal.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Bytes.h"
#include "support/SwfWriter.h"
#include "support/WindowProgram.h"

namespace {

using namespace testsupport;

// count bytes counting up from first.
Bytes Pattern(size_t count, uint8_t first) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

struct EndingSignal {
    const char* name;
    int number;
};

void PrintTo(const EndingSignal& signal, std::ostream* os) { *os << signal.name; }

// A movie of kSounds event sounds of 6 MiB (each file written in one go) at
// path; whole gets the files it gives.
constexpr int kSounds = 8;
void WriteMovie(const std::string& path, std::map<std::string, Bytes>& whole) {
    const uint8_t flags = SoundFlags(kFormatRaw, kRate44k, true, true);
    SwfWriter movie;
    for (int id = 1; id <= kSounds; ++id) {
        const Bytes body = DefineSoundBody(static_cast<uint16_t>(id), flags, 6 << 18,
                                           Pattern(6 << 20, static_cast<uint8_t>(id)));
        movie.Tag(kTagDefineSound, body);
        whole["m_SOUND" + std::to_string(id) + ".WAV"] = Bytes(body.begin() + 2, body.end());
    }
    movie.End().WriteTo(path);
}

class ScoopaEndedBySignal : public testing::TestWithParam<EndingSignal> {};

TEST_P(ScoopaEndedBySignal, RemovesItsTemporariesAndKeepsWhatItWasReplacing) {
    std::map<std::string, Bytes> whole;
    TempDir in, out, home;
    WriteMovie(in.File("m.swf"), whole);
    // A file of a name the batch writes, from an earlier run: replaced whole or not at all.
    const Bytes earlier = Pattern(1000, 7);
    for (int id = 1; id <= kSounds; ++id) WriteFile(out.File("m_SOUND" + std::to_string(id) + ".WAV"), earlier);

    TemporaryWatch watch(out.Path());
    const StartedProgram started =
        StartProgram(SCOOPA_BATCH_PROGRAM, {"PATH=/usr/bin:/bin", "HOME=" + home.Path(), "QT_QPA_PLATFORM=offscreen"},
                     home.File("err"), {out.Path(), in.File("m.swf")}, home.File("out"));
    ASSERT_TRUE(watch.StopWhileWriting(started));
    kill(started.pid, GetParam().number);
    kill(started.pid, SIGCONT);
    const ProgramEnd end = WaitForProgram(started);

    EXPECT_FALSE(end.exited) << "exit status " << end.status << ": " << end.err;
    EXPECT_EQ(end.status, GetParam().number);
    int replaced = 0;
    for (const std::string& name : out.List()) {
        ASSERT_NE(name.rfind(".sonfex-", 0), 0u) << "a temporary file stayed: " << name;
        ASSERT_TRUE(whole.count(name)) << name;
        const Bytes file = ReadFile(out.File(name));
        EXPECT_TRUE(file == whole[name] || file == earlier) << name << " is neither the new file nor the old one";
        replaced += file == whole[name];
    }
    EXPECT_EQ(out.List().size(), static_cast<size_t>(kSounds));
    EXPECT_LT(replaced, kSounds);  // it was stopped in the middle
    const Bytes shown = ReadFile(home.File("out"));
    EXPECT_TRUE(shown.empty());  // and never got to say it had finished
}

const EndingSignal kEndingSignals[] = {{"Terminate", SIGTERM}, {"Interrupt", SIGINT}, {"HangUp", SIGHUP}};

INSTANTIATE_TEST_SUITE_P(Caught, ScoopaEndedBySignal, testing::ValuesIn(kEndingSignals),
                         [](const testing::TestParamInfo<EndingSignal>& info) { return info.param.name; });

// Started with SIGHUP ignored, as nohup starts it, scoopa goes on when
// SIGHUP comes: every file written whole, and the batch says it is done.
TEST(ScoopaIgnoringHangUp, GoesOnWhenItComes) {
    std::map<std::string, Bytes> whole;
    TempDir in, out, home;
    WriteMovie(in.File("m.swf"), whole);
    TemporaryWatch watch(out.Path());
    const StartedProgram started =
        StartProgram(SCOOPA_BATCH_PROGRAM, {"PATH=/usr/bin:/bin", "HOME=" + home.Path(), "QT_QPA_PLATFORM=offscreen"},
                     home.File("err"), {out.Path(), in.File("m.swf")}, home.File("out"), {SIGHUP});
    ASSERT_TRUE(watch.StopWhileWriting(started));
    kill(started.pid, SIGHUP);
    kill(started.pid, SIGCONT);
    const ProgramEnd end = WaitForProgram(started);

    EXPECT_TRUE(end.exited && end.status == 0) << (end.exited ? "exit status " : "signal ") << end.status << ": " << end.err;
    ASSERT_EQ(out.List().size(), whole.size());
    for (const auto& [name, bytes] : whole) EXPECT_TRUE(ReadFile(out.File(name)) == bytes) << name;
    const Bytes shown = ReadFile(home.File("out"));
    EXPECT_EQ(std::string(shown.begin(), shown.end()), "呵呵，真的很方便，这么快就完成了！\n\n写入了 " +
                                                           std::to_string(whole.size()) + " 个声音文件，在：\n" +
                                                           out.Path() + "/\n");
}

}  // namespace

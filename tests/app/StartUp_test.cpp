// sonfex started as a user's session would: where no display is, or where
// the display named does not answer, it says so in one line on the error
// output and exits with 1, without a crash or a core file. Where it runs, a
// write past a file-size limit cannot end it (the write fails and is
// reported, as the conversion tests show).
#include <signal.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Bytes.h"
#include "support/WindowProgram.h"

namespace {

TEST(SonfexStart, WithoutAUsableDisplayItSaysSoInOneLineAndExitsWithOne) {
    testsupport::TempDir dir;
    for (const testsupport::UnusableDisplay& display : testsupport::UnusableDisplays()) {
        SCOPED_TRACE(display.name);
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + dir.Path()};
        env.insert(env.end(), display.environment.begin(), display.environment.end());
        const testsupport::ProgramEnd end =
            testsupport::WaitForProgram(testsupport::StartProgram(SONFEX_PROGRAM, env, dir.File("err")));
        ASSERT_TRUE(end.exited) << "it must exit, not abort: signal " << end.status << "\n" << end.err;
        EXPECT_EQ(end.status, 1);
        if (display.noneNamed)
            EXPECT_EQ(end.err, "sonfex: no display to show the window on (set DISPLAY or WAYLAND_DISPLAY)\n");
        else
            EXPECT_EQ(end.err.rfind("sonfex: cannot show the window: ", 0), 0u) << end.err;
        EXPECT_EQ(end.err.find('\n'), end.err.size() - 1) << end.err;  // one line
    }
}

TEST(SonfexStart, AFileSizeLimitCannotEndIt) {
    testsupport::TempDir dir;
    const testsupport::StartedProgram started = testsupport::StartProgram(
        SONFEX_PROGRAM, {"PATH=/usr/bin:/bin", "HOME=" + dir.Path(), "QT_QPA_PLATFORM=offscreen"}, dir.File("err"));
    EXPECT_TRUE(testsupport::IgnoresSignalOnceStarted(started, SIGXFSZ));
}

}  // namespace

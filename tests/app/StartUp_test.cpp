// sonfex started as a user's session would: where no display is, or where
// the display named does not answer, it says so in one line on the error
// output and exits with 1, without a crash or a core file; so it does where
// it cannot start the threads that paint its window (it would otherwise wait
// for them at its first paint). Where it runs, a
// write past a file-size limit cannot end it (the write fails and is
// reported, as the conversion tests show).
#include <signal.h>

#include <gtest/gtest.h>

#include "support/Bytes.h"
#include "support/WindowProgram.h"

namespace {

TEST(SonfexStart, WithoutAUsableDisplayItSaysSoInOneLineAndExitsWithOne) {
    testsupport::TempDir dir;
    for (const testsupport::UnusableDisplay& display : testsupport::UnusableDisplays())
        EXPECT_EQ(testsupport::StartWithoutDisplayProblem(SONFEX_PROGRAM, "sonfex", display, dir.Path()), "")
            << display.name;
}

TEST(SonfexStart, WhereNoThreadCanStartItSaysSoInOneLineAndExitsWithOne) {
    testsupport::TempDir dir;
    EXPECT_EQ(testsupport::StartWithoutThreadsProblem(SONFEX_PROGRAM, "sonfex", SONFEX_NO_THREADS_PRELOAD, dir.Path()),
              "");
}

TEST(SonfexStart, AFileSizeLimitCannotEndIt) {
    testsupport::TempDir dir;
    const testsupport::StartedProgram started = testsupport::StartProgram(
        SONFEX_PROGRAM, {"PATH=/usr/bin:/bin", "HOME=" + dir.Path(), "QT_QPA_PLATFORM=offscreen"}, dir.File("err"));
    EXPECT_TRUE(testsupport::IgnoresSignalOnceStarted(started, SIGXFSZ));
}

}  // namespace

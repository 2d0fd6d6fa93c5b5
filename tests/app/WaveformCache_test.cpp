// The waveforms the preview shows: scanned once per file on a worker while
// the window goes on, kept while the file stays the same (path, size,
// modification time), scanned again once it changes; and, where no thread
// can start (a run of this test under a library that refuses every thread),
// scanned by the window itself, a piece between two rounds of its events.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/WaveformCache.h"
#include "audio/SoundDecoder.h"
#include "audio/Waveform.h"
#include "support/Bytes.h"
#include "support/WavWriter.h"

namespace {

using testsupport::TempDir;

void WriteSound(const std::string& path, uint32_t seconds, double hz) {
    testsupport::WavSpec wav;
    wav.samples = testsupport::SinePcm16(44100 * seconds, 2, 44100, hz);
    testsupport::WriteFile(path, testsupport::BuildWav(wav));
}

WaveformPeaks Scanned(const std::string& path) {
    WaveformPeaks peaks;
    const auto decoder = OpenSoundFile(path);
    EXPECT_TRUE(decoder != nullptr && ScanWaveform(*decoder, peaks));
    return peaks;
}

// Asks for the file's peaks until they are there; they must come once, after a scan.
std::shared_ptr<const WaveformPeaks> WaitForPeaks(CWaveformCache& cache, const std::string& path, bool* onWorker) {
    QSignalSpy ready(&cache, &CWaveformCache::Ready);
    EXPECT_EQ(cache.Request(path), nullptr);
    *onWorker = cache.ScansOnWorker();
    EXPECT_TRUE(cache.IsScanning());
    EXPECT_TRUE(ready.wait(20000));
    EXPECT_FALSE(cache.IsScanning());
    return cache.Request(path);
}

// Run as a program of its own under the preload: exit status 0 when the
// window scanned the file itself and gave the right peaks.
[[noreturn]] void ScanWithoutAThread(const std::string& path) {
    CWaveformCache cache;
    bool onWorker = true;
    const auto peaks = WaitForPeaks(cache, path, &onWorker);
    const WaveformPeaks expected = Scanned(path);
    const bool right = peaks != nullptr && peaks->low == expected.low && peaks->high == expected.high;
    _exit(onWorker ? 4 : right ? 0 : 5);
}

TEST(WaveformCache, ScansOnceOnAWorkerAndAgainWhenTheFileChanges) {
    if (const char* path = std::getenv("SONFEX_SCAN_WITHOUT_A_THREAD")) ScanWithoutAThread(path);
    TempDir dir;
    const std::string path = dir.File("a.wav");
    WriteSound(path, 3, 440);
    CWaveformCache cache;
    bool onWorker = false;
    const auto first = WaitForPeaks(cache, path, &onWorker);
    EXPECT_TRUE(onWorker);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->high == Scanned(path).high);
    // Kept: the same peaks at once, no scan.
    EXPECT_EQ(cache.Request(path), first);
    EXPECT_FALSE(cache.IsScanning());

    // The file written again (another size): scanned again.
    WriteSound(path, 2, 220);
    const auto second = WaitForPeaks(cache, path, &onWorker);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->frames, 2 * 44100);

    // A file that is not there, or not a sound: Failed with a reason.
    QSignalSpy failed(&cache, &CWaveformCache::Failed);
    EXPECT_EQ(cache.Request(dir.File("missing.wav")), nullptr);
    testsupport::WriteFile(dir.File("text.wav"), testsupport::Bytes{'n', 'o'});
    EXPECT_EQ(cache.Request(dir.File("text.wav")), nullptr);
    ASSERT_TRUE(failed.count() == 2 || failed.wait(20000));
    ASSERT_EQ(failed.count(), 2);
    EXPECT_FALSE(failed.at(1).at(1).toString().isEmpty());
}

// Asking for another file ends the scan in hand; its result never shows.
TEST(WaveformCache, AnotherFileEndsTheScanInHand) {
    TempDir dir;
    WriteSound(dir.File("long.wav"), 120, 440);
    WriteSound(dir.File("short.wav"), 1, 220);
    CWaveformCache cache;
    QSignalSpy ready(&cache, &CWaveformCache::Ready);
    EXPECT_EQ(cache.Request(dir.File("long.wav")), nullptr);
    EXPECT_EQ(cache.Request(dir.File("short.wav")), nullptr);
    ASSERT_TRUE(ready.wait(20000));
    QCoreApplication::processEvents();  // anything the first scan had sent on its way
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.at(0).at(0).value<std::string>(), dir.File("short.wav"));
}

TEST(WaveformCache, WithoutThreadsTheWindowScansItself) {
    TempDir dir;
    WriteSound(dir.File("a.wav"), 5, 330);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("SONFEX_SCAN_WITHOUT_A_THREAD", dir.File("a.wav").c_str(), 1);
        setenv("LD_PRELOAD", SONFEX_NO_THREADS_PRELOAD, 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl("/proc/self/exe", "waveform_cache_test",
              "--gtest_filter=WaveformCache.ScansOnceOnAWorkerAndAgainWhenTheFileChanges", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

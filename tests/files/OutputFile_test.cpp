// An output file of many buffers: the full buffers are written behind, by a
// thread of their own, while the next one fills; the file must hold exactly
// the bytes appended, in order, with a header patched at the end, whether
// the writes went behind or (no thread to be had) straight to the file.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "files/OutputFile.h"
#include "support/Bytes.h"
#include "support/WithoutThreads.h"

using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// Writes about 3 MB to path in pieces of every kind the export uses: small
// writes, writes larger than the buffer, bytes made in place; then patches
// the first eight bytes, as a WAV header's sizes are. What the file must
// hold goes to expected, when given. False when a step failed.
bool WriteManyBuffers(const std::string& path, Bytes* expected) {
    WriteBuffer buffer;
    COutputFile file;
    int error = 0;
    if (!file.Create(path, &buffer, &error)) return false;
    file.AllowWriteBehind(true);
    uint8_t value = 0;
    const auto piece = [&](size_t size) {
        Bytes bytes(size);
        for (uint8_t& byte : bytes) byte = value++ * 7 + 3;
        if (expected) expected->insert(expected->end(), bytes.begin(), bytes.end());
        return bytes;
    };
    bool ok = file.Write(piece(8).data(), 8);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i) {
            const Bytes bytes = piece(3675 * 4);
            ok = file.Write(bytes.data(), bytes.size()) && ok;
        }
        const Bytes made = piece(65536 * 4);
        uint8_t* at = file.Reserve(made.size());
        if (at == nullptr) return false;
        std::memcpy(at, made.data(), made.size());
        file.Commit(made.size());
        if (round == 1) {
            const Bytes large = piece(WriteBuffer::kCapacity + 1000);
            ok = file.Write(large.data(), large.size()) && ok;
        }
    }
    const uint8_t header[8] = {'R', 'I', 'F', 'F', 1, 2, 3, 4};
    ok = file.Patch(0, header, sizeof header) && ok;
    if (expected) std::memcpy(expected->data(), header, sizeof header);
    ok = file.Close() && ok;
    buffer.Release();
    return ok && file.Publish(path, &error);
}

// Run again as a program of its own (see below), where no thread starts: the
// writer cannot start, and the output writes its buffers itself. Exit status
// 0 when the file was written.
[[noreturn]] void WriteWithoutAThread(const std::string& path) {
    CBackgroundWriter probe;
    const uint8_t byte = 0;
    if (probe.Start(-1, &byte, 0)) _exit(4);  // a thread could still be made: the test would prove nothing
    _exit(WriteManyBuffers(path, nullptr) ? 0 : 5);
}

TEST(OutputFile, ManyBuffersGiveTheBytesInOrderWithOrWithoutTheWriterThread) {
    if (const char* path = std::getenv("SONFEX_WRITE_WITHOUT_A_THREAD")) WriteWithoutAThread(path);

    TempDir dir;
    Bytes expected;
    ASSERT_TRUE(WriteManyBuffers(dir.File("behind.wav"), &expected));
    EXPECT_TRUE(ReadFile(dir.File("behind.wav")) == expected);

    const int status = testsupport::RerunWithoutThreads(
        SONFEX_NO_THREADS_PRELOAD, "OutputFile.ManyBuffersGiveTheBytesInOrderWithOrWithoutTheWriterThread",
        "SONFEX_WRITE_WITHOUT_A_THREAD", dir.File("in-place.wav"));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ReadFile(dir.File("in-place.wav")) == expected);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"behind.wav", "in-place.wav"}));
}

}  // namespace

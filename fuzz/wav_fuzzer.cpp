// Fuzzes the WAV reader of EncodeWavToMp3: the input is the WAV file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzFolder.h"
#include "audio/WavToMp3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzing::ScratchFolder scratch;
    const std::string& folder = scratch.Path();
    const std::string wav = folder + "/in.wav";
    const std::string mp3 = folder + "/out.mp3";
    fuzzing::WriteWholeFile(wav, data, size);

    uint32_t frames = 0xFFFFFFFFu;
    uint32_t rate = 0xFFFFFFFFu;
    Reason reason;
    const bool ok = EncodeWavToMp3(wav, mp3, &frames, &rate, &reason);
    if (ok && (rate == 0 || rate == 0xFFFFFFFFu)) {
        std::fprintf(stderr, "wav_fuzzer: success without an output sample rate\n");
        std::abort();
    }
    // All or nothing: an MP3 after a success, no file at all after a failure,
    // and never a temporary file left behind.
    size_t entries = 0;
    bool mp3Found = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++entries;
        if (entry.path().string() == mp3) mp3Found = true;
    }
    if (ok != mp3Found || entries != (ok ? 2u : 1u) || ok == static_cast<bool>(reason)) {
        std::fprintf(stderr, "wav_fuzzer: %s left %zu files (reason code %d)\n", ok ? "a success" : "a failure", entries,
                     static_cast<int>(reason.code));
        std::abort();
    }
    return 0;
}

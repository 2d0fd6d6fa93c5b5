// Fuzzes the WAV reader of EncodeWavToMp3: the input is the WAV file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    const bool ok = EncodeWavToMp3(wav, mp3, &frames, &rate);
    if (ok && (rate == 0 || rate == 0xFFFFFFFFu)) {
        std::fprintf(stderr, "wav_fuzzer: success without an output sample rate\n");
        std::abort();
    }
    return 0;
}

#pragma once

// Shared set-up of the extraction tests: a movie "intro.swf" in a temporary
// folder, extracted by one CSwfFile, and readers for the files it produces.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/Bytes.h"
#include "support/SwfWriter.h"
#include "swf/SwfFile.h"

namespace extracttest {

using testsupport::Bytes;
using testsupport::SwfWriter;

// Sound data whose bytes differ from one another, so that a moved or
// dropped byte shows.
inline Bytes Pattern(size_t size, uint8_t seed = 1) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return out;
}

// A DefineSound tag body of uncompressed 8-bit mono 5512 Hz data.
inline Bytes Pcm8Sound(const Bytes& samples) {
    return testsupport::DefineSoundBody(1, testsupport::SoundFlags(testsupport::kFormatRaw, 0, false, false),
                                        static_cast<uint32_t>(samples.size()), samples);
}

// The samples of a WAV file as this program writes it (44-byte header).
inline Bytes WavSamples(const Bytes& wav) {
    if (wav.size() < 44) return {};
    return Bytes(wav.begin() + 44, wav.end());
}

class ExtractTest : public testing::Test {
protected:
    // Writes the movie and extracts it.
    bool Extract(const SwfWriter& movie, bool convertToMp3 = false) {
        movie.WriteTo(moviePath);
        return swf.ExtractSounds(moviePath, convertToMp3);
    }

    bool ExtractImage(const Bytes& image, bool convertToMp3 = false) {
        testsupport::WriteFile(moviePath, image);
        return swf.ExtractSounds(moviePath, convertToMp3);
    }

    // Path of output number n: Out(1, ".wav") is intro_001.wav.
    std::string Out(int n, const char* extension) const {
        char name[32];
        std::snprintf(name, sizeof name, "intro_%03d%s", n, extension);
        return dir.File(name);
    }

    std::vector<std::string> ProducedPaths() const {
        std::vector<std::string> paths;
        for (const SoundFileInfo& record : swf.Produced()) paths.push_back(record.path);
        return paths;
    }

    // Names in the folder other than the movie.
    std::vector<std::string> Outputs() const {
        std::vector<std::string> names;
        for (const std::string& name : dir.List()) {
            if (name != "intro.swf") names.push_back(name);
        }
        return names;
    }

    testsupport::TempDir dir;
    std::string moviePath = dir.File("intro.swf");
    CSwfFile swf;
};

}  // namespace extracttest

// Fuzzes ExtractSounds: the first input byte chooses the MP3 conversion (its
// lowest bit), the extraction of speech sounds (bit 1), lenient loading
// (bit 2) and the search of embedded movies (bit 3); the rest is the movie
// file. After the call the folder must
// hold the movie, the produced files and nothing else (no partial MP3, no
// temporary file), every WAV file produced must be consistent with its own
// length and its record, a refusal must say why, a sound reported as
// unwritten must have left no file, and one reported as damaged must be a
// file written. Embedded movies: none of their sounds nor reports unless
// they are searched, none deeper than the bound, every report with its
// reason, and the movies the probe finds those the extraction found.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "FuzzFolder.h"
#include "swf/SwfFile.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "extract_fuzzer: %s\n", what.c_str());
    std::abort();
}

uint32_t U32At(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

uint16_t U16At(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A WAV file written by the export: its sizes agree with its length and its
// format with the record. (Its frame count is checked for decoded speech
// only: a PCM stream counts the head's block count whatever the blocks hold.)
void CheckWav(const SoundFileInfo& sound) {
    const std::string& path = sound.path;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) Fail("cannot open " + path);
    unsigned char header[44];
    const size_t got = std::fread(header, 1, sizeof header, f);
    std::fseek(f, 0, SEEK_END);
    const long length = std::ftell(f);
    std::fclose(f);
    if (got != sizeof header || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVEfmt ", 8) != 0 ||
        std::memcmp(header + 36, "data", 4) != 0) {
        Fail("not a WAV file: " + path);
    }
    if (U32At(header + 4) != uint32_t(length - 8) || U32At(header + 40) != uint32_t(length - 44)) {
        Fail("WAV sizes disagree with the file length: " + path);
    }
    if (U16At(header + 22) != sound.channels || U32At(header + 24) != sound.sampleRate ||
        U16At(header + 34) != sound.bitsPerSample) {
        Fail("WAV format disagrees with its record: " + path);
    }
    if (IsSpeechCodec(sound.origin.codec) &&
        (sound.bitsPerSample != 16 || uint64_t(length - 44) != uint64_t(sound.sampleCount) * sound.channels * 2)) {
        Fail("a speech sound's frames disagree with its record: " + path);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool convert = data[0] & 1;
    const bool speech = data[0] & 2;
    const bool lenient = data[0] & 4;
    const bool embedded = data[0] & 8;
    const fuzzing::ScratchFolder scratch;
    const std::string& folder = scratch.Path();
    const std::string movie = folder + "/movie.swf";
    fuzzing::WriteWholeFile(movie, data + 1, size - 1);

    CSwfFile probe;
    SwfHeaderInfo info;
    probe.GetHeaderInfo(movie.c_str(), &info);

    CSwfFile swf;
    const bool loaded = swf.ExtractSounds(movie, {.toMp3 = convert, .speech = speech, .embedded = embedded, .lenient = lenient});
    if (!loaded && swf.Result().note) Fail("a refused movie with a note");
    if (!speech) {
        for (const SoundFileInfo& sound : swf.Produced()) {
            if (IsSpeechCodec(sound.origin.codec)) Fail("a speech sound written without being asked for");
        }
    }
    if (!loaded && !swf.Produced().empty()) Fail("a failed load produced files");
    if (loaded == static_cast<bool>(swf.Refusal())) Fail("a refusal without a reason, or a reason without a refusal");
    for (const SoundFileInfo& sound : swf.Produced()) {
        if (!embedded && !sound.origin.embeddedIn.empty()) Fail("a sound of an embedded movie not asked for");
        if (sound.origin.embeddedIn.size() > size_t(kMaxEmbeddingDepth)) Fail("a sound deeper than the bound");
    }
    for (const SkippedSound& sound : swf.Result().skipped) {
        if (!embedded && !sound.origin.embeddedIn.empty()) Fail("a skipped sound of an embedded movie not asked for");
    }
    if (!embedded && !swf.Result().embeddedReports.empty()) Fail("an embedded movie reported without being searched");
    for (const EmbeddedMovieReport& report : swf.Result().embeddedReports) {
        if (!report.reason || report.embeddedIn.empty() || report.embeddedIn.size() > size_t(kMaxEmbeddingDepth) + 1) {
            Fail("an embedded movie's report without a reason or a place");
        }
    }
    if (loaded) {
        CSwfFile finder;
        if (!finder.FindEmbeddedMovies(movie, nullptr, {.lenient = lenient})) Fail("the probe of embedded movies refused a movie the extraction read");
        if (finder.Result().embeddedMovies.size() != swf.Result().embeddedMovies.size()) Fail("the probe found other embedded movies");
        for (size_t i = 0; i < finder.Result().embeddedMovies.size(); ++i) {
            if (finder.Result().embeddedMovies[i].id != swf.Result().embeddedMovies[i].id) Fail("the probe found other embedded movies");
        }
    }

    std::set<std::string> expected = {movie};
    for (const SoundFileInfo& sound : swf.Produced()) {
        if (!expected.insert(sound.path).second) Fail("two records for one file: " + sound.path);
        struct stat st;
        if (stat(sound.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) Fail("record without file: " + sound.path);
        if (!sound.isMp3) CheckWav(sound);
    }
    for (const DamagedSound& sound : swf.Result().damaged) {
        if (!sound.reason || !expected.count(sound.path)) Fail("a damaged sound that was not written: " + sound.path);
    }
    for (const UnwrittenSound& sound : swf.Result().unwritten) {
        if (!sound.reason) Fail("an unwritten sound without a reason: " + sound.path);
        struct stat st;
        if (!expected.count(sound.path) && lstat(sound.path.c_str(), &st) == 0) {
            Fail("an unwritten sound left a file: " + sound.path);
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (!expected.count(path)) Fail("file left without a record: " + path);
    }

    swf.Reset();
    return 0;
}

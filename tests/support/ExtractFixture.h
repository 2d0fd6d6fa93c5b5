#pragma once

// Shared set-up of the extraction tests: a movie "intro.swf" in a temporary
// folder, extracted by one CSwfFile, and readers for the files it produces.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/Bytes.h"
#include "support/Reasons.h"
#include "support/SwfWriter.h"
#include "swf/MovieLoader.h"
#include "swf/SoundExtractor.h"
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

// What one ExtractSounds gave: the produced paths, the unwritten sounds and
// the reason of a refusal.
struct Extraction {
    bool loaded = false;
    std::vector<std::string> produced;
    std::vector<std::pair<std::string, Reason>> unwritten;  // path, reason
    std::vector<std::pair<std::string, std::string>> notConverted;  // of those, the WAV files kept and the names they could not take
    Reason refusal;
};

inline Extraction Collect(const MovieResult& movie) {
    Extraction result;
    result.loaded = !movie.Refused();
    for (const SoundFileInfo& record : movie.produced) result.produced.push_back(record.path);
    for (const UnwrittenSound& sound : movie.unwritten) {
        result.unwritten.emplace_back(sound.path, sound.reason);
        if (sound.kind == UnwrittenSound::Kind::NotConverted) result.notConverted.emplace_back(sound.path, sound.convertedName);
    }
    result.refusal = movie.refusal;
    return result;
}

// Extracts a movie loaded beforehand, beside its file, as ExtractSounds
// does once it has loaded it.
inline MovieResult ExtractLoaded(const CSwfMovie& movie, const ExtractOptions& options = {},
                                 const ExtractLimits& limits = {}) {
    MovieResult result;
    ExtractMovieSounds(movie, SoundStemOf(movie.Path()), options, limits, result);
    return result;
}

// Extracts in a child process, limited by limitChild (false: it could not
// be limited), so that the limit cannot touch the test itself.
inline Extraction ExtractInLimitedChild(const std::string& movie, bool convert, const std::function<bool()>& limitChild) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (!limitChild()) _exit(2);
        std::string text;
        {
            CSwfFile swf;
            const Extraction result = Collect(ExtractMovie(swf, movie, {.toMp3 = convert}));
            text = std::string(result.loaded ? "L" : "R") + testsupport::ReasonLine(result.refusal) + "\n";
            for (const std::string& path : result.produced) text += "P" + path + "\n";
            for (const auto& [path, reason] : result.unwritten) text += "U" + path + "\t" + testsupport::ReasonLine(reason) + "\n";
            for (const auto& [path, convertedName] : result.notConverted) text += "C" + path + "\t" + convertedName + "\n";
        }
        const ssize_t written = write(fds[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 4);
    }
    close(fds[1]);
    std::string text;
    char buffer[512];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    Extraction result;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.refusal = ReasonCode::SystemError;  // the child failed
        return result;
    }
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        const std::string rest = line.substr(1);
        switch (line[0]) {
            case 'L': result.loaded = true; result.refusal = testsupport::ReasonOfLine(rest); break;
            case 'R': result.refusal = testsupport::ReasonOfLine(rest); break;
            case 'P': result.produced.push_back(rest); break;
            case 'U': {
                const size_t tab = rest.find('\t');
                result.unwritten.emplace_back(rest.substr(0, tab), testsupport::ReasonOfLine(rest.substr(tab + 1)));
                break;
            }
            case 'C': {
                const size_t tab = rest.find('\t');
                result.notConverted.emplace_back(rest.substr(0, tab), rest.substr(tab + 1));
                break;
            }
        }
    }
    return result;
}

// Extracts in a child process whose files may not grow past limit bytes
// (a full disk: with SIGXFSZ ignored, a write past the limit fails with
// EFBIG).
inline Extraction ExtractWithFileSizeLimit(const std::string& movie, bool convert, rlim_t limit) {
    return ExtractInLimitedChild(movie, convert, [limit] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{};
        getrlimit(RLIMIT_FSIZE, &rl);
        rl.rlim_cur = limit;
        return setrlimit(RLIMIT_FSIZE, &rl) == 0;
    });
}

// Extracts in a child process that may map no more than room bytes beyond
// what it holds already (ulimit -v).
inline Extraction ExtractWithMemoryRoom(const std::string& movie, bool convert, rlim_t room) {
    return ExtractInLimitedChild(movie, convert, [room] {
        FILE* statm = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        const bool read = statm && std::fscanf(statm, "%lu", &pages) == 1;
        if (statm) std::fclose(statm);
        const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
        const rlimit rl{limit, limit};
        return read && setrlimit(RLIMIT_AS, &rl) == 0;
    });
}

class ExtractTest : public testing::Test {
protected:
    // Writes the movie and extracts it with the options and limits below.
    bool Extract(const SwfWriter& movie, bool convertToMp3 = false) {
        movie.WriteTo(moviePath);
        return ExtractFile(convertToMp3);
    }

    bool ExtractImage(const Bytes& image, bool convertToMp3 = false) {
        testsupport::WriteFile(moviePath, image);
        return ExtractFile(convertToMp3);
    }

    bool ExtractFile(bool convertToMp3 = false) {
        ExtractOptions asked = options;
        asked.toMp3 = asked.toMp3 || convertToMp3;
        swf = CSwfFile(limits);
        return swf.ExtractSounds(moviePath, asked);
    }

    // Path of output number n: Out(1, ".wav") is intro_001.wav.
    std::string Out(int n, const char* extension) const {
        char name[32];
        std::snprintf(name, sizeof name, "intro_%03d%s", n, extension);
        return dir.File(name);
    }

    // Names of the unwritten sounds and their reasons.
    std::vector<std::pair<std::string, Reason>> Unwritten() const { return Collect(swf.Result()).unwritten; }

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
    ExtractOptions options;
    ExtractLimits limits;
    CSwfFile swf;
};

// Runs the extraction in a child process whose address space may grow by no
// more than `more` bytes, and hands back what it gave as lines: "P" and the
// path of each sound produced, "R" and the reason of each embedded movie
// reported, "E" and the load error.
inline std::vector<std::string> ExtractWithMemoryLimit(const std::string& movie, uint64_t more) {
    int fds[2];
    if (pipe(fds) != 0) return {"pipe failed"};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlimit limit{pages * sysconf(_SC_PAGESIZE) + more, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        std::string text;
        {
            CSwfFile swf;
            const bool loaded = swf.ExtractSounds(movie, {.embedded = true});
            if (!loaded) text += "E" + testsupport::ReasonLine(swf.Refusal()) + "\n";
            for (const SoundFileInfo& record : swf.Produced()) text += "P" + record.path + "\n";
            for (const EmbeddedMovieReport& report : swf.Result().embeddedReports) {
                text += "R" + testsupport::ReasonLine(report.reason) + "\n";
            }
        }
        const ssize_t written = write(fds[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 4);
    }
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"the child failed"};
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

}  // namespace extracttest

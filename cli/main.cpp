// sonfex-cli: the sound extraction, the movie probe and the MP3 encoder from a
// terminal or a script. Output lines are tab-separated, one per record; tab,
// newline and backslash in a field are written as \t, \n and \\.

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/WavToMp3.h"
#include "swf/SwfFile.h"

namespace {

const char kUsage[] =
    "usage: sonfex-cli extract [--mp3] MOVIE...\n"
    "       sonfex-cli probe MOVIE...\n"
    "       sonfex-cli encode WAV MP3\n"
    "       sonfex-cli --help\n"
    "\n"
    "extract  write every sound of each movie beside it; one line per file:\n"
    "         path, mp3|wave, channels, bits per sample, sample rate, sample frames\n"
    "         (--mp3: encode the WAV files to MP3)\n"
    "probe    one line per movie: path, version, width, height, frame rate, frame count\n"
    "encode   encode a PCM WAV file to MP3; prints the frame count and the sample rate\n"
    "\n"
    "Fields are separated by tabs; a tab, newline or backslash inside a field is\n"
    "written as \\t, \\n or \\\\. Errors go to stderr, one line each: the path\n"
    "(escaped the same way) and the reason. Every sound that could not be written\n"
    "gets such a line. Exit status: 0 all well, 1 a movie or a sound failed, 2 usage.\n";

// A field of a result or error line: tab, newline and backslash escaped so
// that every record stays on one line and splits at tabs only.
std::string Escape(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (const char c : field) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

void ReportError(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "sonfex-cli: %s: %s\n", Escape(path).c_str(), Escape(reason).c_str());
}

int UsageError(const char* message) {
    std::fprintf(stderr, "sonfex-cli: %s\n%s", message, kUsage);
    return 2;
}

// A one-line "[i/n] name" display on a terminal's stderr, cleared before any
// other output so that it never mixes with the result lines.
class Progress {
public:
    explicit Progress(size_t total) : total_(total), enabled_(total > 1 && isatty(STDERR_FILENO)) {}

    void Show(size_t index, const std::string& path) {
        if (!enabled_) return;
        char counter[48];
        std::snprintf(counter, sizeof counter, "[%zu/%zu] ", index + 1, total_);
        std::string line = counter;
        const size_t slash = path.rfind('/');
        line += slash == std::string::npos ? path : path.substr(slash + 1);
        // A line that wraps could no longer be redrawn in place.
        const size_t width = TerminalWidth();
        if (line.size() >= width) {
            size_t cut = width - 1;
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
            line.resize(cut);
        }
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        std::fflush(stderr);
        shown_ = true;
    }

    void Clear() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }

private:
    static size_t TerminalWidth() {
        winsize size{};
        if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
        return 80;
    }

    size_t total_;
    bool enabled_;
    bool shown_ = false;
};

int Extract(const std::vector<std::string>& args) {
    bool toMp3 = false;
    size_t first = 0;
    for (; first < args.size() && args[first].size() > 1 && args[first][0] == '-'; ++first) {
        if (args[first] == "--") {
            ++first;
            break;
        }
        if (args[first] != "--mp3") return UsageError(("unknown option " + args[first]).c_str());
        toMp3 = true;
    }
    if (first == args.size()) return UsageError("extract needs at least one movie");

    const std::vector<std::string> movies(args.begin() + static_cast<long>(first), args.end());
    Progress progress(movies.size());
    CSwfFile swf;
    bool failed = false;
    for (size_t i = 0; i < movies.size(); ++i) {
        progress.Show(i, movies[i]);
        const bool loaded = swf.ExtractSounds(movies[i], toMp3);
        progress.Clear();
        if (!loaded) {
            ReportError(movies[i], swf.LoadError());
            failed = true;
            continue;
        }
        for (const SoundFileInfo& record : swf.Produced()) {
            std::printf("%s\t%s\t%u\t%u\t%" PRIu32 "\t%" PRIu32 "\n", Escape(record.path).c_str(),
                        record.isMp3 ? "mp3" : "wave", record.channels, record.bitsPerSample, record.sampleRate,
                        record.sampleCount);
        }
        std::fflush(stdout);
        for (const UnwrittenSound& sound : swf.Unwritten()) ReportError(sound.path, sound.reason);
        if (!swf.Unwritten().empty()) failed = true;
    }
    return failed ? 1 : 0;
}

int Probe(const std::vector<std::string>& args) {
    if (args.empty()) return UsageError("probe needs at least one movie");
    Progress progress(args.size());
    CSwfFile swf;
    bool failed = false;
    for (size_t i = 0; i < args.size(); ++i) {
        progress.Show(i, args[i]);
        SwfHeaderInfo info;
        const bool probed = swf.GetHeaderInfo(args[i].c_str(), &info);
        progress.Clear();
        if (!probed) {
            ReportError(args[i], swf.LoadError());
            failed = true;
            continue;
        }
        std::printf("%s\t%u\t%" PRId32 "\t%" PRId32 "\t%" PRId32 "\t%" PRId32 "\n", Escape(args[i]).c_str(), info.version,
                    info.width, info.height, info.frameRate, info.frameCount);
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}

int Encode(const std::vector<std::string>& args) {
    if (args.size() != 2) return UsageError("encode needs a WAV file and an MP3 file");
    uint32_t frames = 0;
    uint32_t rate = 0;
    std::string reason;
    if (!EncodeWavToMp3(args[0], args[1], &frames, &rate, &reason)) {
        ReportError(args[0], "cannot encode to " + args[1] + ": " + reason);
        return 1;
    }
    std::printf("%" PRIu32 "\t%" PRIu32 "\n", frames, rate);
    return 0;
}

int Run(int argc, char** argv) {
    if (argc < 2) return UsageError("no command given");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "extract") return Extract(args);
    if (command == "probe") return Probe(args);
    if (command == "encode") return Encode(args);
    return UsageError(("unknown command " + command).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int status = Run(argc, argv);
    // Results that never reached their reader are a failure of the run.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "sonfex-cli: cannot write the results: %s\n", std::strerror(errno));
        status = 1;
    }
    return status;
}

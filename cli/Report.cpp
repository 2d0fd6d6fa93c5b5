#include "cli/Report.h"

#include <cinttypes>

#include <nlohmann/json.hpp>

namespace cli {

namespace {

// One JSON object a line. Paths are bytes; a name that is not valid UTF-8
// gets U+FFFD for its stray bytes rather than breaking the line.
void PrintJson(const nlohmann::json& object) {
    const std::string line = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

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

void ExtractReport::Sound(const std::string& movie, const SoundFileInfo& record) const {
    if (json_) {
        PrintJson({{"type", "sound"},
                   {"movie", movie},
                   {"path", record.path},
                   {"format", record.isMp3 ? "mp3" : "wave"},
                   {"channels", record.channels},
                   {"bitsPerSample", record.bitsPerSample},
                   {"sampleRate", record.sampleRate},
                   {"sampleFrames", record.sampleCount}});
        return;
    }
    std::printf("%s\t%s\t%u\t%u\t%" PRIu32 "\t%" PRIu32 "\n", Escape(record.path).c_str(),
                record.isMp3 ? "mp3" : "wave", record.channels, record.bitsPerSample, record.sampleRate,
                record.sampleCount);
}

void ExtractReport::Unwritten(const std::string& movie, const UnwrittenSound& sound) const {
    if (json_) PrintJson({{"type", "unwritten"}, {"movie", movie}, {"path", sound.path}, {"reason", sound.reason}});
    ReportError(sound.path, sound.reason);
}

void ExtractReport::Refused(const std::string& movie, const std::string& reason) const {
    if (json_) PrintJson({{"type", "refused"}, {"movie", movie}, {"reason", reason}});
    ReportError(movie, reason);
}

void ExtractReport::Unlisted(const UnlistedFolder& folder) const {
    if (json_) PrintJson({{"type", "unlisted"}, {"folder", folder.path}, {"reason", folder.reason}});
    ReportError(folder.path, folder.reason);
}

}  // namespace cli

#include "cli/Report.h"

#include <cinttypes>

#include <nlohmann/json.hpp>

#include "cli/ReasonWords.h"

namespace cli {

namespace {

// One JSON object a line. Paths are bytes; a name that is not valid UTF-8
// gets U+FFFD for its stray bytes rather than breaking the line.
void PrintJson(const nlohmann::json& object) {
    // An indent of -1 keeps the object on one line, and dump escapes newlines inside strings
    // itself, so paths go into an object without Escape.
    const std::string line = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// The name of a sound's format in a sentence.
std::string FormatName(const SoundOrigin& origin) {
    if (origin.codec == SoundCodec::Unknown) return "format " + std::to_string(static_cast<int>(origin.format));
    return CodecName(origin.codec);
}

// "embedded movie in binary data 5 > 2": the movie that binary data 2 of the
// movie in binary data 5 holds.
std::string EmbeddedMovieName(const std::vector<uint16_t>& embeddedIn) {
    std::string name = "embedded movie in binary data ";
    for (size_t i = 0; i < embeddedIn.size(); ++i) name += (i ? " > " : "") + std::to_string(embeddedIn[i]);
    return name;
}

// Where the sound is: "character 12" for an event sound, the timeline for a
// stream; then the embedded movie it is in, if any.
std::string PlaceOf(const SoundOrigin& origin) {
    // A stream on timeline 7 with embeddedIn {5, 2} gives "sprite 7, embedded movie in binary data
    // 5 > 2"; timeline 0 is the main one.
    std::string place;
    if (!origin.isStream) {
        place = "character " + std::to_string(origin.characterId);
    } else {
        place = origin.timeline == 0 ? std::string("main timeline") : "sprite " + std::to_string(origin.timeline);
    }
    if (!origin.embeddedIn.empty()) place += ", " + EmbeddedMovieName(origin.embeddedIn);
    return place;
}

// The fields of a sound's origin, for its JSON object. An audio file of the
// movie's binary data is what it is ("format"): no codec, no timeline.
void AddOrigin(nlohmann::json& object, const SoundOrigin& origin) {
    if (origin.isAsset) {
        object["kind"] = "asset";
        object["characterId"] = origin.characterId;
        object["exportNames"] = origin.ExportNames();
        if (!origin.embeddedIn.empty()) object["embeddedIn"] = origin.embeddedIn;
        return;
    }
    object["codec"] = CodecKey(origin.codec);
    object["kind"] = origin.isStream ? "stream" : "event";
    if (!origin.isStream) object["characterId"] = origin.characterId;
    object["timeline"] = origin.timeline;
    object["exportNames"] = origin.ExportNames();
    if (!origin.embeddedIn.empty()) object["embeddedIn"] = origin.embeddedIn;
}

nlohmann::json SoundInfoJson(nlohmann::json object, const SoundInfo& info) {
    object["syncStop"] = info.syncStop;
    object["syncNoMultiple"] = info.syncNoMultiple;
    if (info.inPoint) object["inPoint"] = *info.inPoint;
    if (info.outPoint) object["outPoint"] = *info.outPoint;
    if (info.loopCount) object["loopCount"] = *info.loopCount;
    nlohmann::json envelope = nlohmann::json::array();
    for (const EnvelopePoint& point : info.envelope)
        envelope.push_back({{"position44", point.position44}, {"left", point.leftLevel}, {"right", point.rightLevel}});
    object["envelope"] = std::move(envelope);
    return object;
}

// When the movie plays the sound: a stream's first frame, an event sound's
// starts and the buttons that play it.
void AddCues(nlohmann::json& object, const SoundOrigin& origin) {
    const SoundCues none;
    const SoundCues& cues = origin.cues ? *origin.cues : none;
    if (origin.isStream) {
        if (!origin.cues) return;
        object["startFrame"] = cues.startFrame;
        object["startSeconds"] = cues.startSeconds;
        return;
    }
    nlohmann::json starts = nlohmann::json::array();
    for (const SoundStart& start : cues.starts) {
        starts.push_back(SoundInfoJson({{"timeline", start.timeline}, {"frame", start.frame}, {"seconds", start.seconds}},
                                       start.info));
    }
    object["starts"] = std::move(starts);
    nlohmann::json buttons = nlohmann::json::array();
    for (const ButtonSound& button : cues.buttons)
        buttons.push_back({{"button", button.buttonId}, {"state", TransitionKey(button.transition)}});
    object["buttons"] = std::move(buttons);
}

const char kSpeechReason[] = "--speech extracts it";
const char kUnknownReason[] = "no decoder knows this format";
const char kEmbeddedReason[] = "--embedded extracts them";
const char kEmbeddedReasonOne[] = "--embedded extracts it";
const char kAssetReason[] = "--embedded writes them";
const char kAssetReasonOne[] = "--embedded writes it";

}  // namespace

std::string Escape(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (const char c : field) {
        // The backslash is escaped as well because a real tab and a name holding a backslash
        // followed by t would otherwise look the same. Other bytes pass unchanged, including those
        // that are not valid UTF-8.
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
        const SoundOrigin& origin = record.origin;
        nlohmann::json object = {{"type", origin.isSoundtrack ? "soundtrack" : "sound"},
                                 {"movie", movie},
                                 {"path", record.path},
                                 {"format", FormatKey(record.Format())},
                                 {"channels", record.channels},
                                 {"bitsPerSample", record.bitsPerSample},
                                 {"sampleRate", record.sampleRate},
                                 {"sampleFrames", record.sampleCount}};
        if (origin.isSoundtrack) {
            const SoundtrackFacts facts = origin.soundtrack ? *origin.soundtrack : SoundtrackFacts{};
            object["seconds"] = facts.seconds;
            object["sources"] = facts.sources;
            object["scriptsLeftOut"] = facts.scriptsLeftOut;
            if (!origin.embeddedIn.empty()) object["embeddedIn"] = origin.embeddedIn;
        } else {
            AddOrigin(object, origin);
            AddCues(object, origin);
        }
        if (record.existing) object["existing"] = true;
        PrintJson(object);
        return;
    }
    std::printf("%s\t%s\t%u\t%u\t%" PRIu32 "\t%" PRIu32 "\n", Escape(record.path).c_str(),
                FormatKey(record.Format()), record.channels, record.bitsPerSample, record.sampleRate,
                record.sampleCount);
}

// "the soundtrack leaves out the movie's scripts (ActionScript): sounds
// they start, stop or change are not in it".
void ExtractReport::ScriptsLeftOut(const std::string& movie, const SoundFileInfo& soundtrack) const {
    const std::string embedded =
        soundtrack.origin.embeddedIn.empty() ? std::string() : EmbeddedMovieName(soundtrack.origin.embeddedIn) + ": ";
    ReportError(movie, embedded + "the soundtrack leaves out the movie's scripts (ActionScript): sounds they start, "
                                  "stop or change are not in it");
}

// "not converted to MP3, kept as WAV: intro_001.mp3: something already
// stands at that name" for a sound the MP3 pass could not convert ("to
// FLAC" for the FLAC pass).
void ExtractReport::Unwritten(const std::string& movie, const UnwrittenSound& sound) const {
    std::string reason = Words(sound.reason);
    if (sound.kind == UnwrittenSound::Kind::NotConverted) {
        const char* to = sound.convertedTo == SoundFileFormat::Flac ? "FLAC" : "MP3";
        reason = std::string("not converted to ") + to + ", kept as WAV: " + sound.convertedName + ": " + reason;
    }
    if (json_) PrintJson({{"type", "unwritten"}, {"movie", movie}, {"path", sound.path}, {"reason", reason}});
    ReportError(sound.path, reason);
}

void ExtractReport::Refused(const std::string& movie, const Reason& reason) const {
    const std::string words = Words(reason);
    if (json_) PrintJson({{"type", "refused"}, {"movie", movie}, {"reason", words}});
    ReportError(movie, words);
}

// "skipped a Nellymoser sound (character 12): --speech extracts it",
// "skipped a stream of format 10 (sprite 7): no decoder knows this format".
void ExtractReport::Skipped(const std::string& movie, const SkippedSound& sound) const {
    const char* reason = sound.decodable ? kSpeechReason : kUnknownReason;
    if (json_) {
        nlohmann::json object = {{"type", "skipped"}, {"movie", movie}, {"soundFormat", static_cast<int>(sound.origin.format)}};
        AddOrigin(object, sound.origin);
        object["reason"] = reason;
        PrintJson(object);
    }
    const std::string kind = sound.origin.isStream ? "stream" : "sound";
    const std::string what = sound.decodable ? FormatName(sound.origin) + " " + kind
                                             : kind + " of " + FormatName(sound.origin);
    ReportError(movie, "skipped a " + what + " (" + PlaceOf(sound.origin) + "): " + reason);
}

void ExtractReport::Embedded(const std::string& movie, const EmbeddedMovieReport& report) const {
    const std::string words = Words(report.reason);
    if (json_ && report.refused) {
        PrintJson({{"type", "refused"}, {"movie", movie}, {"embeddedIn", report.embeddedIn}, {"reason", words}});
    }
    ReportError(movie, EmbeddedMovieName(report.embeddedIn) + ": " + words);
}

// "2 embedded movies not searched for sounds: --embedded extracts them",
// "1 audio file in binary data not written: --embedded writes it", or both:
// "2 embedded movies not searched for sounds and 1 audio file in binary
// data not written: --embedded extracts them".
void ExtractReport::NotSearched(const std::string& movie, const std::vector<BinaryMovie>& movies,
                                const std::vector<AudioAsset>& assets) const {
    if (movies.empty() && assets.empty()) return;
    const bool one = movies.size() + assets.size() == 1;
    const char* reason = movies.empty() ? (one ? kAssetReasonOne : kAssetReason) : one ? kEmbeddedReasonOne : kEmbeddedReason;
    if (json_) {
        std::vector<uint16_t> ids, assetIds;
        for (const BinaryMovie& embedded : movies) ids.push_back(embedded.id);
        for (const AudioAsset& asset : assets) assetIds.push_back(asset.id);
        nlohmann::json object = {{"type", "skipped"}, {"movie", movie}, {"kind", "embedded-movies"}, {"characterIds", ids}};
        if (!assets.empty()) object["assetIds"] = assetIds;
        object["reason"] = reason;
        PrintJson(object);
    }
    std::string what;
    if (!movies.empty())
        what = std::to_string(movies.size()) + (movies.size() == 1 ? " embedded movie" : " embedded movies") +
               " not searched for sounds";
    if (!assets.empty())
        what += (what.empty() ? "" : " and ") + std::to_string(assets.size()) +
                (assets.size() == 1 ? " audio file in binary data" : " audio files in binary data") + " not written";
    ReportError(movie, what + ": " + reason);
}

// "and 12336 more embedded movies refused: 12288 not read: it lies deeper
// than 16 movies inside movies; 48 not read: ...".
void ExtractReport::MoreRefused(const std::string& movie, const EmbeddedRefusalSum& sum) const {
    if (sum.count == 0) return;
    std::string words;
    nlohmann::json reasons = nlohmann::json::array();
    for (const auto& [reason, count] : sum.byReason) {
        words += (words.empty() ? "" : "; ") + std::to_string(count) + " " + Words(reason);
        reasons.push_back({{"count", count}, {"reason", Words(reason)}});
    }
    if (json_) PrintJson({{"type", "refused"}, {"movie", movie}, {"more", sum.count}, {"reasons", reasons}});
    ReportError(movie, "and " + std::to_string(sum.count) + (sum.count == 1 ? " more embedded movie" : " more embedded movies") +
                           " refused: " + words);
}

void ExtractReport::Stopped(const std::string& movie, const Reason& reason) const {
    const std::string words = Words(reason);
    if (json_) PrintJson({{"type", "stopped"}, {"movie", movie}, {"reason", words}});
    ReportError(movie, words);
}

void ExtractReport::Damaged(const std::string& movie, const DamagedSound& sound) const {
    const std::string words = Words(sound.reason);
    if (json_) PrintJson({{"type", "damaged"}, {"movie", movie}, {"path", sound.path}, {"reason", words}});
    ReportError(sound.path, words);
}

void ExtractReport::Note(const std::string& movie, const Reason& note) const { ReportError(movie, Words(note)); }

void ExtractReport::Unlisted(const UnlistedFolder& folder) const {
    const std::string words = Words(folder.reason);
    if (json_) PrintJson({{"type", "unlisted"}, {"folder", folder.path}, {"reason", words}});
    ReportError(folder.path, words);
}

}  // namespace cli

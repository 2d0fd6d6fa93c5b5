/*
 * Names a WAV file's encoding and settles what becomes of one finished in a temporary file.
 * PlaceEncoding compares it with the standing files first, then tries to publish it, and looks at
 * the target only when publishing finds the name in use.
 */
#include "audio/WavEncoding.h"

#include <cerrno>

#include "files/SameBytes.h"

std::string EncodingPathOfWav(const std::string& wavPath, std::string_view extension) {
    const size_t slash = wavPath.rfind('/');
    const size_t dot = wavPath.rfind('.');
    // A dot before the last slash belongs to a directory: "a.b/song" with ".mp3" becomes
    // "a.b/song.mp3", not "a.mp3".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return wavPath + std::string(extension);
    return wavPath.substr(0, dot) + std::string(extension);
}

bool PlaceEncoding(const std::string& temporary, const FileState& stamp, const std::string& target,
                   const std::vector<std::string>& standing, bool publish,
                   const std::function<bool(int* error)>& publishAtTarget, ReasonCode taken, WavEncoding& result,
                   Reason& why) {
    // Changes result only on a match, so a failed comparison leaves it ready for the next
    // candidate.
    auto recognised = [&](const std::string& path) {
        FileState state;
        if (!HoldSameBytes(temporary, path, &state)) return false;
        result.kind = WavEncoding::Kind::Recognised;
        result.path = path;
        result.stamp = state;
        return true;
    };
    for (const std::string& path : standing) {
        if (recognised(path)) return true;
    }
    if (!publish) {
        // Taken is a decision, not a failure, so it returns true although why is set.
        result.kind = WavEncoding::Kind::Taken;
        why = taken;
        return true;
    }
    int error = 0;
    if (publishAtTarget(&error)) {
        result.kind = WavEncoding::Kind::Encoded;
        result.path = target;
        result.stamp = stamp;
        return true;
    }
    if (error != EEXIST) {
        why = Reason::System(ReasonCode::CannotWrite, error);
        return false;
    }
    // Something stands at the name: the encoding a run before made of this WAV file, or another file.
    if (!recognised(target)) {
        result.kind = WavEncoding::Kind::Taken;
        why = taken;
    }
    return true;
}

/*
 * Chooses the next free numbered or soundtrack name for an output and reports which files there
 * might already be that output. Next draws numbers from a counter, builds the path with NameFor
 * and asks StandingAt what occupies the number; the first such question makes Look fill a map by
 * number, reading the names through ParseName. A folder that cannot be listed leaves StandingAt to
 * try likely names one by one. NextSoundtrack has its own counter and looks at its names directly,
 * without the map. Both return a held name only once ReserveName has succeeded.
 */
#include "swf/OutputNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "files/PosixFiles.h"
#include "swf/FileNamePart.h"

namespace {

// The extensions this program writes, whose names take numbers.
constexpr std::string_view kExtensions[] = {".wav", ".mp3", ".ogg", ".flac"};
// The length of ".flac" with its dot; it must grow if a longer extension joins the list, or
// NameFor leaves too little room.
constexpr size_t kLongestExtension = 5;
constexpr size_t kMaxFileName = 255;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool KnownExtension(std::string_view extension) {
    return std::find(std::begin(kExtensions), std::end(kExtensions), extension) != std::end(kExtensions);
}

// "%03d" of number.
std::string NumberText(uint32_t number) {
    // Three digits are a minimum: 7 gives 007, 1234 stays 1234, and the ten digits of the largest
    // uint32_t still fit.
    char text[16];
    std::snprintf(text, sizeof text, "%03u", number);
    return text;
}

// The file name after the stem's "STEM_": its number, its name part and its
// extension; false when it is no name of this program's.
bool ParseName(std::string_view rest, uint32_t& number, std::string_view& part, std::string_view& extension) {
    size_t digits = 0;
    while (digits < rest.size() && IsDigit(rest[digits])) ++digits;
    // Ten digits are enough for 4294967295, and the limit keeps stoull from throwing on an endless
    // run of digits.
    if (digits == 0 || digits > 10) return false;
    const uint64_t value = std::stoull(std::string(rest.substr(0, digits)));
    // Writing the number back must give the same digits: 007 passes, 7 and 0007 do not, as NameFor
    // makes neither.
    if (value == 0 || value > UINT32_MAX || NumberText(static_cast<uint32_t>(value)) != rest.substr(0, digits)) return false;
    number = static_cast<uint32_t>(value);
    const std::string_view after = rest.substr(digits);
    // The last dot counts, so a name part may hold dots itself: "_a.b.wav" gives the part "a.b".
    const size_t dot = after.rfind('.');
    if (dot == std::string_view::npos) return false;
    extension = after.substr(dot);
    if (!KnownExtension(extension)) return false;
    if (dot == 0) {
        part = {};
        return true;
    }
    // Between number and extension there must be an underscore and at least one character; "_.wav"
    // has its dot at 1 and is refused.
    if (after[0] != '_' || dot == 1) return false;
    part = after.substr(1, dot - 1);
    return true;
}

}  // namespace

std::string COutputNames::NameFor(uint32_t number, std::string_view extension, std::string_view namePart) const {
    std::string name = stem_ + "_" + NumberText(number);
    if (!namePart.empty()) {
        // The whole file name stays within what file systems allow, whatever
        // the extension: a WAV file's MP3 or FLAC keeps its name.
        const size_t slash = stem_.rfind('/');
        // Counts the file name alone, without its folder: for out/movie and number 7 that is 5 + 1
        // + 3 + 1 + 5 = 15 bytes, which leaves at most 240 for the part.
        const size_t used = (slash == std::string::npos ? stem_.size() : stem_.size() - slash - 1) + 1 +
                            (name.size() - stem_.size() - 1) + 1 + kLongestExtension;
        const size_t room = used < kMaxFileName ? std::min(kMaxFileName - used, kMaxNamePartBytes) : 0;
        const std::string part = CutAtCharacter(std::string(namePart), room);
        // A part cut down to nothing leaves the plain numbered name, without a trailing
        // underscore.
        if (!part.empty()) name += "_" + part;
    }
    name += extension;
    return name;
}

void COutputNames::Look() {
    // Set before anything can fail, so a folder that cannot be listed is not tried again for every
    // number.
    looked_ = true;
    const size_t slash = stem_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : stem_.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? stem_ : stem_.substr(slash + 1)) + "_";
    // Keeps the paths found spelled as NameFor spells them, since Next compares them as strings;
    // without a slash it is empty, not "./".
    const std::string base = slash == std::string::npos ? std::string() : stem_.substr(0, slash + 1);
    // One name of the folder: a file of this program's names of the stem, kept with what it is.
    auto take = [&](std::string_view name, auto isRegular) {
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return;
        uint32_t number = 0;
        std::string_view part, extension;
        if (!ParseName(name.substr(prefix.size()), number, part, extension)) return;
        Standing standing;
        standing.path = base + std::string(name);
        standing.extension = std::string(extension);
        // a_007_012.wav of stem a has the part 012 and counts; the test for empty is needed
        // because all_of is true of an empty part.
        standing.digitsOnly = !part.empty() && std::all_of(part.begin(), part.end(), IsDigit);
        const std::optional<bool> regular = isRegular(standing.path);
        if (!regular) return;  // gone since the run's picture was taken
        standing.regular = *regular;
        standing_[number].push_back(std::move(standing));
    };
    if (claims_) {
        // The run's picture of the folder: each name of the stem looked at now.
        std::vector<std::string> names;
        if (!claims_->NamesWithPrefix(folder, prefix, names)) return;
        for (const std::string& name : names) {
            take(name, [](const std::string& path) -> std::optional<bool> {
                // lstat does not follow links, so a symbolic link is kept as not regular and can
                // only stand in the way.
                struct stat info {};
                if (lstat(path.c_str(), &info) != 0) return std::nullopt;
                return S_ISREG(info.st_mode);
            });
        }
        listed_ = true;
        return;
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        take(entry->d_name, [&](const std::string&) -> std::optional<bool> {
            // Some file systems give no type here, so the entry itself is asked; if that fails it
            // stays listed as not regular.
            if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_REG;
            struct stat info {};
            return fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
        });
    }
    closedir(dir);
    listed_ = true;
}

// The reference leads into standing_ or into looking_, which a later call clears, so the caller
// must be done with it before asking again.
const std::vector<COutputNames::Standing>& COutputNames::StandingAt(uint32_t number, const std::string& own,
                                                                     const std::string& twin, int& error) {
    static const std::vector<Standing> none;
    error = 0;
    if (!looked_) Look();
    if (listed_) {
        const auto found = standing_.find(number);
        return found == standing_.end() ? none : found->second;
    }
    // Each name on its own: the plain names of the number, its own and its twin.
    looking_.clear();
    std::vector<std::string> names;
    for (const std::string_view extension : kExtensions) names.push_back(NameFor(number, extension, {}));
    // Without a name part these equal plain names already listed; adding them twice would report
    // one file twice.
    for (const std::string& name : {own, twin}) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    for (const std::string& name : names) {
        struct stat info {};
        if (lstat(name.c_str(), &info) != 0) {
            // A missing file leaves its name free. Other failures are reported for the output's
            // own name only; the rest are passed over.
            if (errno != ENOENT && name == own) error = errno;
            continue;
        }
        const size_t dot = name.rfind('.');
        looking_.push_back({name, name.substr(dot), S_ISREG(info.st_mode), false});
    }
    return looking_;
}

OutputName COutputNames::Next(std::string_view extension, std::string_view namePart) {
    // With twin_ ".mp3", a .wav or .mp3 output minds both names, while an .ogg output has no twin
    // to mind.
    const bool pairs = paired_ && (extension == ".wav" || extension == twin_);
    const std::string_view twinExtension = extension == ".wav" ? std::string_view(twin_) : ".wav";
    for (;;) {
        const uint32_t number = nextNumber_++;
        OutputName name;
        name.path = NameFor(number, extension, namePart);
        const size_t slash = name.path.rfind('/');
        // PATH_MAX counts the terminating null, hence >=; the limit on a file name does not, hence
        // >.
        if (name.path.size() >= PATH_MAX || name.path.size() - (slash == std::string::npos ? 0 : slash + 1) > kMaxFileName) {
            name.error = ENAMETOOLONG;
            return name;
        }
        const std::string twin = pairs ? NameFor(number, twinExtension, namePart) : std::string();
        // A held name may have no file yet, so looking at the folder alone would miss it.
        if (NameIsReserved(name.path) || (pairs && NameIsReserved(twin))) continue;
        int error = 0;
        const std::vector<Standing>& standing = StandingAt(number, name.path, twin, error);
        if (error != 0) {
            name.error = error;
            return name;
        }
        // For movie_007.wav, a folder of that name sets blocked without a candidate, and the loop
        // goes on to 008. An unclaimed regular file there sets blocked and sameKind, so 007 is
        // still offered for the caller to compare.
        for (const Standing& there : standing) {
            const bool own = there.path == name.path;
            if (there.digitsOnly && !own) continue;
            const bool blocks = named_ || own || (pairs && there.path == twin);
            // A file this run gave to another sound is that sound's.
            bool mayBeIts = there.regular;
            if (mayBeIts && claims_) {
                FileState state;
                // A file whose state cannot be read is no candidate, though it may still block.
                mayBeIts = FileStateAt(there.path, state) && !claims_->IsClaimed(state);
            }
            if (mayBeIts && there.extension == extension) {
                // Listed even where it does not block: without named_, movie_007_x.wav is a
                // candidate for movie_007.wav but leaves that name free.
                name.sameKind.push_back(there.path);
                name.blocked = name.blocked || blocks;
            } else if (mayBeIts && extension == ".wav" && there.extension == twin_) {
                name.twins.push_back(there.path);
                name.twinsBlock = name.twinsBlock || blocks;
            } else {
                name.blocked = name.blocked || blocks;
            }
        }
        // A number something keeps the output from is worth trying only when
        // one of the files there may be its own (or its twin).
        if ((name.blocked || name.twinsBlock) && name.sameKind.empty() && name.twins.empty()) continue;
        // Another extraction may have reserved the name since the check above; the next number is
        // then tried.
        if (!ReserveName(name.path)) continue;
        name.held = true;
        return name;
    }
}

// A soundtrack's name is STEM_soundtrack.EXT, then STEM_soundtrack_2.EXT
// and on: a file standing there may be an earlier run's soundtrack (or, for
// a WAV soundtrack, the twin a run made of it), as for a numbered sound.
OutputName COutputNames::NextSoundtrack(std::string_view extension) {
    const bool pairs = paired_ && (extension == ".wav" || extension == twin_);
    // A WAV soundtrack looks for its twin even without pairing, so that an earlier run's can be
    // reported.
    const bool looksAtTwin = pairs || extension == ".wav";
    const std::string_view twinExtension = extension == ".wav" ? std::string_view(twin_) : ".wav";
    for (;;) {
        const uint32_t number = nextSoundtrackNumber_++;
        const std::string base = stem_ + "_soundtrack" + (number == 1 ? std::string() : "_" + std::to_string(number));
        OutputName name;
        name.path = base + std::string(extension);
        const std::string twin = looksAtTwin ? base + std::string(twinExtension) : std::string();
        if (NameIsReserved(name.path) || (pairs && NameIsReserved(twin))) continue;
        bool taken = false;
        for (const std::string& there : {name.path, twin}) {
            if (there.empty()) continue;
            struct stat info {};
            if (lstat(there.c_str(), &info) != 0) {
                // There is no length check as in Next: lstat itself reports a name that is too
                // long, and it is returned unheld.
                if (errno != ENOENT && there == name.path) {
                    name.error = errno;
                    return name;
                }
                continue;
            }
            FileState state;
            const bool mayBeIts = S_ISREG(info.st_mode) && FileStateAt(there, state) && !IsClaimed(state);
            const bool blocks = there == name.path || pairs;
            if (mayBeIts && there == name.path) {
                name.sameKind.push_back(there);
                name.blocked = true;
            } else if (mayBeIts && extension == ".wav") {
                // Only the twin gets this far as a candidate, the own name being dealt with above;
                // without pairing it is reported but does not block.
                name.twins.push_back(there);
                name.twinsBlock = pairs;
            } else {
                // With pairing, an .mp3 soundtrack's .wav twin ends here too, even a regular
                // unclaimed one, and takes the number.
                taken = taken || blocks;
            }
        }
        // Stricter than Next: a foreign twin under pairing gives up the number even when the own
        // name had a candidate.
        if (taken) continue;
        if (!ReserveName(name.path)) continue;
        name.held = true;
        return name;
    }
}

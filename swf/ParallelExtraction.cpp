#include "swf/ParallelExtraction.h"

#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <thread>
#include <unordered_map>

#include "swf/SwfFile.h"

namespace {

// The folder a movie's sounds go to and the file name they start with: the
// movie's name without its extension, as the extraction takes it.
struct SoundNames {
    std::string folder;
    std::string stem;
};

SoundNames SoundNamesOf(const std::string& movie) {
    const std::string stem = SoundStemOf(movie);
    const size_t slash = stem.rfind('/');
    if (slash == std::string::npos) return {".", stem};
    // A slash at position 0 is kept, so "/a" gives folder "/" and stem "a" rather than an empty
    // folder; "x/a" gives "x" and "a".
    return {stem.substr(0, slash == 0 ? 1 : slash), stem.substr(slash + 1)};
}

}  // namespace

std::vector<std::vector<size_t>> GroupBySoundNames(const std::vector<std::string>& movies,
                                                   const std::string& outputFolder) {
    // Two spellings of one folder (a link, "a/./b") count as one.
    std::unordered_map<std::string, std::string> canonical;  // folder as given -> as the file system knows it
    auto realFolder = [&](const std::string& folder) -> const std::string& {
        auto [at, added] = canonical.try_emplace(folder);
        // Each spelling is resolved once. A folder that realpath cannot resolve stands for itself,
        // so it matches only the same spelling. The returned reference stays valid as the map
        // grows.
        if (added) {
            char* real = realpath(folder.c_str(), nullptr);
            at->second = real ? real : folder;
            free(real);
        }
        return at->second;
    };
    std::vector<std::vector<size_t>> groups;
    std::map<std::pair<std::string, std::string>, size_t> groupOf;
    for (size_t i = 0; i < movies.size(); ++i) {
        const SoundNames names = SoundNamesOf(movies[i]);
        const std::string& folder = realFolder(outputFolder.empty() ? names.folder : outputFolder);
        // The size before appending is the index a new group will get: stems a, b, a in one folder
        // give {0, 2} and {1}.
        auto [at, added] = groupOf.try_emplace({folder, names.stem}, groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(i);
    }
    return groups;
}

size_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<size_t>(CPU_COUNT(&set));
    // Reached when the affinity mask cannot be read; hardware_concurrency may return 0, hence the
    // floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

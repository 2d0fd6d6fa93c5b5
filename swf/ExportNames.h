#pragma once

// The names a movie gives its characters (ExportAssets linkage names,
// SymbolClass class names), as a walk of its timelines meets them: a name
// counts for a character defined before it (a sound, a sprite, binary data)
// and for the movie itself (id 0), in tag order.

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "swf/MovieLoader.h"
#include "swf/SwfTags.h"

class CExportNames {
public:
    // A character is defined from here on.
    void Define(uint16_t id) { defined_.set(id); }
    // The names of a tag, each for a character defined so far.
    void Add(const ExportNamesTag& names);
    // The names of a character, in tag order; none when it has none.
    std::shared_ptr<const std::vector<std::string>> Of(uint16_t id) const;
    bool Empty() const { return names_.empty(); }
    // Every character's names, by its id.
    const std::unordered_map<uint16_t, std::shared_ptr<std::vector<std::string>>>& ById() const { return names_; }

private:
    std::bitset<65536> defined_;
    std::unordered_map<uint16_t, std::shared_ptr<std::vector<std::string>>> names_;
};

// Sprites nested deeper than this are stepped over like any other tag, so a
// damaged or hostile movie cannot exhaust the stack.
inline constexpr int kMaxSpriteDepth = 64;

// The names of a movie's characters, from a walk of its timelines that reads
// only the tags that define or name them: what the sound extraction knows at
// its end, known before it begins (so that files can be named by them).
CExportNames CollectExportNames(const CSwfMovie& movie);

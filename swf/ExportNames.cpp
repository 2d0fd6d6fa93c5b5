/*
 * Gathers the names a movie gives its characters in one recursive walk. CollectFrom feeds a single
 * CExportNames, shared by the main timeline and the sprites below it, so a definition met at one
 * depth counts for names met later at another. Define has to come before Add for an id, as Add
 * drops names of ids not yet marked.
 */
#include "swf/ExportNames.h"

namespace {

// Names one character may keep (a movie names a sound once or twice).
constexpr size_t kMaxNamesKept = 64;

// The walk of the sound extraction, reading only what defines or names.
void CollectFrom(ByteSpan tags, int depth, CExportNames& names) {
    CTagReader reader(tags);
    while (const std::optional<SwfTag> tag = reader.Next()) {
        switch (tag->code) {
        case TagCode::DefineSound:
        case TagCode::DefineSprite:
        case TagCode::DefineBinaryData:
        case TagCode::ExportAssets:
        case TagCode::SymbolClass: break;
        default: continue;
        }
        const TagRecord record = DecodeTag(*tag);
        if (const auto* sound = std::get_if<DefineSoundTag>(&record)) {
            names.Define(sound->id);
        } else if (const auto* sprite = std::get_if<DefineSpriteTag>(&record)) {
            // A sprite at this depth is neither entered nor defined, so Add drops a later name for
            // its id unless something else defined it.
            if (depth >= kMaxSpriteDepth) continue;
            names.Define(sprite->id);
            CollectFrom(sprite->tags, depth + 1, names);
        } else if (const auto* binary = std::get_if<DefineBinaryDataTag>(&record)) {
            if (depth == 0) names.Define(binary->id);
        } else if (const auto* named = std::get_if<ExportNamesTag>(&record)) {
            names.Add(*named);
        }
    }
}

}  // namespace

void CExportNames::Add(const ExportNamesTag& names) {
    for (const NamedCharacter& named : names.names) {
        if (named.id != 0 && !defined_.test(named.id)) continue;
        // A first name creates a null entry here, filled at once; when the list is full, the
        // earliest names stay and later ones are dropped.
        std::shared_ptr<std::vector<std::string>>& kept = names_[named.id];
        if (!kept) kept = std::make_shared<std::vector<std::string>>();
        if (kept->size() < kMaxNamesKept) kept->emplace_back(named.name);
    }
}

std::shared_ptr<const std::vector<std::string>> CExportNames::Of(uint16_t id) const {
    const auto found = names_.find(id);
    return found == names_.end() ? nullptr : found->second;
}

CExportNames CollectExportNames(const CSwfMovie& movie) {
    CExportNames names;
    CollectFrom(movie.Tags(), 0, names);
    return names;
}

/*
 * Turns a movie's tag list into timelines: for the main one and each sprite it reads, the
 * placements, removals, sound starts and stream blocks, cut into frames. The constructor runs the
 * whole job in order: Read walks the tags, calling itself for sprites, then sound starts given by
 * name get their ids, then MarkAudible spreads audibility from sprites to the timelines that place
 * them. Sprites and sounds from every depth share one map each, keyed by character id, so lookups
 * by id work whatever sprite held the definition.
 */
#include "swf/MovieTimelines.h"

#include <deque>
#include <string>
#include <unordered_set>
#include <variant>

namespace {

// Sprites defined inside sprites deeper than this are passed over, as the
// extraction passes over them.
constexpr int kMaxSpriteDepth = 64;

}  // namespace

CMovieTimelines::CMovieTimelines(const CSwfMovie& movie) : frameRate256_(movie.Header().frameRate) {
    // Names wait until every tag is read, because an export may come after the start that uses it.
    Read(movie.Tags(), main_, 0);
    for (size_t i = 0; i < namedStarts_.size(); ++i) {
        const auto found = idOfName_.find(startNames_[i]);
        // A name that no export gave leaves the action's soundId as it was.
        if (found != idOfName_.end()) namedStarts_[i].first->actions[namedStarts_[i].second].soundId = found->second;
    }
    namedStarts_.clear();
    startNames_.clear();
    idOfName_.clear();
    MarkAudible();
}

// Null when the id names no sprite that was read; otherwise the timeline stays owned by this
// object.
const Timeline* CMovieTimelines::Sprite(uint16_t id) const {
    const auto found = sprites_.find(id);
    return found == sprites_.end() ? nullptr : found->second.get();
}

const DefineSoundTag* CMovieTimelines::Sound(uint16_t id) const {
    const auto found = sounds_.find(id);
    return found == sounds_.end() ? nullptr : &found->second;
}

// The tags of one timeline, up to its End or to where a tag no longer fits.
// A frame ends at its ShowFrame; what follows the last one is a frame too.
void CMovieTimelines::Read(ByteSpan tags, Timeline& timeline, int depth) {
    // Frame f holds the actions from actionStart[f] up to actionStart[f + 1], and its blocks
    // likewise. Three actions, a ShowFrame and another ShowFrame give {0, 3, 3}: two frames, the
    // second empty.
    timeline.actionStart = {0};
    timeline.blockStart = {0};
    // Local to one timeline, so a sprite's stream head never governs its parent's blocks.
    std::optional<uint32_t> head;
    auto endFrame = [&timeline] {
        timeline.actionStart.push_back(static_cast<uint32_t>(timeline.actions.size()));
        timeline.blockStart.push_back(static_cast<uint32_t>(timeline.blocks.size()));
    };
    CTagReader reader(tags);
    while (const std::optional<SwfTag> tag = reader.Next()) {
        const TagRecord record = DecodeTag(*tag);
        std::visit(
            [&](const auto& decoded) {
                using T = std::decay_t<decltype(decoded)>;
                if constexpr (std::is_same_v<T, ShowFrameTag>) {
                    endFrame();
                } else if constexpr (std::is_same_v<T, DefineSoundTag>) {
                    // A later definition with the same id replaces the earlier one.
                    sounds_.insert_or_assign(decoded.id, decoded);
                } else if constexpr (std::is_same_v<T, DefineSpriteTag>) {
                    // Leaves only the visitor, so reading goes on with the next tag. The main
                    // timeline is depth 0, so 64 levels of sprites are read and a 65th is not.
                    if (depth >= kMaxSpriteDepth) return;
                    auto sprite = std::make_unique<Timeline>();
                    sprite->id = decoded.id;
                    Read(decoded.tags, *sprite, depth + 1);
                    sprites_.insert_or_assign(decoded.id, std::move(sprite));
                } else if constexpr (std::is_same_v<T, SoundStreamHeadTag>) {
                    timeline.heads.push_back(decoded);
                    head = static_cast<uint32_t>(timeline.heads.size() - 1);
                } else if constexpr (std::is_same_v<T, SoundStreamBlockTag>) {
                    // Each block keeps the index of the head in force when it was met, so a later
                    // head does not alter it. Blocks with no head in force are dropped.
                    if (head) timeline.blocks.push_back({decoded.data, *head});
                } else if constexpr (std::is_same_v<T, PlaceObjectTag>) {
                    if (decoded.hasClipActions) hasScripts_ = true;
                    TimelineAction action;
                    action.kind = TimelineAction::Kind::Place;
                    action.depth = decoded.depth;
                    action.characterId = decoded.characterId;
                    action.move = decoded.move;
                    timeline.actions.push_back(action);
                } else if constexpr (std::is_same_v<T, RemoveObjectTag>) {
                    TimelineAction action;
                    action.kind = TimelineAction::Kind::Remove;
                    action.depth = decoded.depth;
                    timeline.actions.push_back(action);
                } else if constexpr (std::is_same_v<T, StartSoundTag> || std::is_same_v<T, StartSound2Tag>) {
                    TimelineAction action;
                    action.kind = TimelineAction::Kind::StartSound;
                    action.info = static_cast<uint32_t>(timeline.infos.size());
                    timeline.infos.push_back(decoded.info);
                    if constexpr (std::is_same_v<T, StartSoundTag>) {
                        action.soundId = decoded.soundId;
                    } else {
                        // The index is taken before the push below, so it is the place this action
                        // is about to get.
                        namedStarts_.emplace_back(&timeline, timeline.actions.size());
                        startNames_.emplace_back(decoded.className);
                    }
                    timeline.actions.push_back(action);
                } else if constexpr (std::is_same_v<T, ExportNamesTag>) {
                    for (const NamedCharacter& named : decoded.names) {
                        // Here the first export of a name wins, since emplace keeps an existing
                        // entry.
                        if (named.id != 0) idOfName_.emplace(std::string(named.name), named.id);
                    }
                } else if constexpr (std::is_same_v<T, ScriptTag>) {
                    hasScripts_ = true;
                } else if constexpr (std::is_same_v<T, TagError>) {
                    // A head cut short ends the stream before it, as in the extraction.
                    if (decoded.code == TagCode::SoundStreamHead || decoded.code == TagCode::SoundStreamHead2) head.reset();
                }
            },
            record);
    }
    // Only actions or blocks make a trailing frame; a lone stream head after the last ShowFrame
    // adds none.
    if (timeline.actions.size() > timeline.actionStart.back() || timeline.blocks.size() > timeline.blockStart.back()) {
        endFrame();
    }
    // The start list has one entry more than there are frames.
    timeline.frames = static_cast<uint32_t>(timeline.actionStart.size() - 1);
}

// A timeline is audible when its frames start sounds or hold stream blocks,
// or when it places an audible sprite: from the audible ones, back along
// every placement, once each.
void CMovieTimelines::MarkAudible() {
    std::unordered_map<uint16_t, std::vector<Timeline*>> placedBy;
    std::deque<Timeline*> audible;
    auto look = [&](Timeline& timeline) {
        bool sounds = !timeline.blocks.empty();
        for (const TimelineAction& action : timeline.actions) {
            if (action.kind == TimelineAction::Kind::StartSound) sounds = true;
            // An action without a character id places nothing new, so it adds no link.
            if (action.kind == TimelineAction::Kind::Place && action.characterId) {
                placedBy[*action.characterId].push_back(&timeline);
            }
        }
        if (sounds) {
            timeline.audible = true;
            audible.push_back(&timeline);
        }
    };
    look(main_);
    for (auto& [id, sprite] : sprites_) look(*sprite);
    // A timeline is queued only when its flag turns true, so this ends even if placements form a
    // loop. With a sound in sprite 5, placed by sprite 7, placed by the main timeline, the marks
    // go 5, 7, main.
    while (!audible.empty()) {
        const Timeline* timeline = audible.front();
        audible.pop_front();
        // Read gives the main timeline no character id, so there is nothing to look up for it.
        if (timeline == &main_) continue;
        const auto found = placedBy.find(timeline->id);
        if (found == placedBy.end()) continue;
        for (Timeline* placer : found->second) {
            if (placer->audible) continue;
            placer->audible = true;
            audible.push_back(placer);
        }
    }
}

#pragma once

// A movie's timelines as a player steps through them, read once from its
// tags: the main timeline and each sprite's, frame by frame, with what each
// frame does to the sounds (the event sounds it starts, the block of the
// timeline's stream it holds) and to the display list (the sprites it
// places and removes); and the sounds those frames start, by their id.
// Buttons are never pressed and scripts never run here.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "swf/MovieLoader.h"
#include "swf/SwfTags.h"

// What a frame does, in tag order.
struct TimelineAction {
    enum class Kind : uint8_t { Place, Remove, StartSound };
    Kind kind = Kind::Place;
    uint16_t depth = 0;                   // Place, Remove
    std::optional<uint16_t> characterId;  // Place: none keeps what stands at depth
    bool move = false;                    // Place: changes (or replaces) what stands at depth
    uint16_t soundId = 0;                 // StartSound
    uint32_t info = 0;                    // StartSound: its sound info, in the timeline's infos
};

// A block of a timeline's stream, and the head it belongs to.
struct TimelineBlock {
    ByteSpan data;
    uint32_t head = 0;  // in the timeline's heads
};

struct Timeline {
    uint16_t id = 0;  // 0: the main timeline
    uint32_t frames = 0;
    // Frame f's actions are actions[actionStart[f], actionStart[f + 1]),
    // its blocks blocks[blockStart[f], blockStart[f + 1]).
    std::vector<uint32_t> actionStart;
    std::vector<TimelineAction> actions;
    std::vector<uint32_t> blockStart;
    std::vector<TimelineBlock> blocks;
    std::vector<SoundStreamHeadTag> heads;
    std::vector<SoundInfo> infos;
    // Something in it, or in the sprites it places, can be heard.
    bool audible = false;

    size_t ActionsOf(uint32_t frame, const TimelineAction*& first) const {
        first = actions.data() + actionStart[frame];
        return actionStart[frame + 1] - actionStart[frame];
    }
    bool HasBlock(uint32_t frame) const { return blockStart[frame + 1] > blockStart[frame]; }
};

class CMovieTimelines {
public:
    explicit CMovieTimelines(const CSwfMovie& movie);

    const Timeline& Main() const { return main_; }
    // The sprite of that id; none for any other character.
    const Timeline* Sprite(uint16_t id) const;
    // The DefineSound of that id; none when there is none.
    const DefineSoundTag* Sound(uint16_t id) const;
    // The movie holds scripts (DoAction, DoInitAction, DoABC, clip actions).
    bool HasScripts() const { return hasScripts_; }
    uint16_t FrameRate256() const { return frameRate256_; }

private:
    void Read(ByteSpan tags, Timeline& timeline, int depth);
    void MarkAudible();

    uint16_t frameRate256_ = 0;
    Timeline main_;
    std::unordered_map<uint16_t, std::unique_ptr<Timeline>> sprites_;
    std::unordered_map<uint16_t, DefineSoundTag> sounds_;
    // StartSound2 names its sound by class: the names the movie gives its
    // characters, and the starts still to be resolved (timeline, action).
    std::unordered_map<std::string, uint16_t> idOfName_;
    std::vector<std::pair<Timeline*, size_t>> namedStarts_;
    std::vector<std::string> startNames_;
    bool hasScripts_ = false;
};

#include "swf/Soundtrack.h"

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "audio/Mp3Decoder.h"
#include "audio/Mp3Frames.h"
#include "audio/SoundtrackMixer.h"
#include "swf/AdpcmDecoder.h"
#include "swf/MovieTimelines.h"
#include "swf/SoundOutput.h"
#include "swf/SpeechDecoder.h"

namespace {

using Mixer = CSoundtrackMixer;
using SourcePtr = std::shared_ptr<const Mixer::Source>;

// Sprites on the stage at once, and sprites inside sprites: far more than
// any movie shows, few enough that a movie placing sprites without end (a
// sprite that places itself twice) stays within time and memory.
constexpr size_t kMaxInstances = 100000;
constexpr size_t kMaxNesting = 64;

// Samples decoded at a time.
constexpr size_t kDecodeFrames = 4096;
// Speech data goes to its decoder this many bytes at a time.
constexpr size_t kSpeechPieceBytes = 16 * 1024;

static_assert(std::endian::native == std::endian::little, "the soundtrack's samples go to the file as they lie");

// PCM bytes as 16-bit samples: 8-bit samples are unsigned (128 is silence),
// 16-bit ones little-endian, as the WAV files of the extraction hold them.
void AppendPcm(ByteSpan data, bool is16Bit, uint16_t channels, uint64_t maxFrames, std::vector<int16_t>& out) {
    const size_t frameBytes = static_cast<size_t>(channels) * (is16Bit ? 2 : 1);
    const size_t samples = static_cast<size_t>(std::min<uint64_t>(maxFrames, data.size / frameBytes)) * channels;
    out.reserve(out.size() + samples);
    for (size_t i = 0; i < samples; ++i) {
        out.push_back(is16Bit ? static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8)
                              : static_cast<int16_t>((data[i] - 128) * 256));
    }
}

void AppendAdpcm(ByteSpan data, const SoundEncoding& flags, uint64_t maxFrames, std::vector<int16_t>& out) {
    const uint16_t channels = flags.isStereo ? 2 : 1;
    const uint32_t frames =
        static_cast<uint32_t>(std::min<uint64_t>(maxFrames, AdpcmFramesHeld(data, channels, flags.is16Bit)));
    std::vector<uint8_t> decoded(static_cast<size_t>(frames) * channels * (flags.is16Bit ? 2 : 1));
    CSwfBitReader bits(data);
    DecodeAdpcm(bits, frames, flags.isStereo, flags.is16Bit, decoded.data());
    AppendPcm(ByteSpan(decoded), flags.is16Bit, channels, frames, out);
}

// The rate of the rate field (its 5.5 kHz is 5512.5 Hz), or the speech
// codec's own.
Mixer::Rate SpeechRate(const SoundEncoding& flags, const SpeechFormat& speech) {
    if (speech.sampleRate == flags.SampleRate()) return Mixer::RateOfIndex(flags.rateIndex);
    return {speech.sampleRate, 1};
}

// Hands data to a speech decoder in pieces (whole, for Speex).
void DecodeSpeech(CSpeechDecoder& decoder, ByteSpan data, const CSpeechDecoder::Sink& sink) {
    const size_t piece = decoder.TakesWholePackets() ? data.size : kSpeechPieceBytes;
    for (size_t done = 0; done < data.size; done += piece) {
        if (!decoder.Decode(data.data + done, std::min(piece, data.size - done), sink)) return;
    }
}

// Reads up to frames frames from an MP3 decoder into out (or drops them).
uint64_t ReadMp3(CMp3Decoder& decoder, uint64_t frames, std::vector<int16_t>* out) {
    std::vector<int16_t> piece(kDecodeFrames * decoder.Channels());
    uint64_t done = 0;
    while (done < frames) {
        const long want = static_cast<long>(std::min<uint64_t>(kDecodeFrames, frames - done));
        const long got = decoder.Read(piece.data(), want);
        if (got <= 0) break;
        if (out) out->insert(out->end(), piece.begin(), piece.begin() + got * decoder.Channels());
        done += static_cast<uint64_t>(got);
    }
    return done;
}

// An event sound decoded whole, as a player plays it: MP3 without the
// encoder's delay (its SeekSamples), no longer than its SoundSampleCount.
SourcePtr DecodeEventSound(const DefineSoundTag& sound) {
    auto source = std::make_shared<Mixer::Source>();
    const SoundEncoding& flags = sound.flags;
    source->channels = flags.isStereo ? 2 : 1;
    source->rate = Mixer::RateOfIndex(flags.rateIndex);
    switch (CodecOfFormat(flags.format)) {
    case SoundCodec::Pcm: AppendPcm(sound.data, flags.is16Bit, source->channels, sound.sampleCount, source->samples); break;
    case SoundCodec::Adpcm: AppendAdpcm(sound.data, flags, sound.sampleCount, source->samples); break;
    case SoundCodec::Mp3: {
        CMp3Decoder decoder;
        if (!decoder.OpenMemory(sound.data.data, sound.data.size, nullptr, false)) return nullptr;
        source->channels = decoder.Channels();
        source->rate = {decoder.SampleRate(), 1};
        ReadMp3(decoder, static_cast<uint64_t>(std::max<int>(sound.seekSamples, 0)), nullptr);
        ReadMp3(decoder, sound.sampleCount, &source->samples);
        break;
    }
    default: {
        const std::optional<SpeechFormat> speech = SpeechFormatOf(flags);
        CSpeechDecoder decoder;
        if (!speech || !decoder.Open(speech->codec, speech->sampleRate, speech->channels, nullptr)) return nullptr;
        source->channels = speech->channels;
        source->rate = SpeechRate(flags, *speech);
        const size_t most = static_cast<size_t>(sound.sampleCount) * speech->channels;
        const CSpeechDecoder::Sink keep = [&](const int16_t* samples, size_t frames) {
            const size_t count = std::min(frames * speech->channels, most - source->samples.size());
            source->samples.insert(source->samples.end(), samples, samples + count);
            return source->samples.size() < most;
        };
        DecodeSpeech(decoder, sound.data, keep);
        decoder.Finish(keep);
        break;
    }
    }
    return source->samples.empty() ? nullptr : source;
}

Mixer::SoundInfo MixInfo(const SoundInfo& info) {
    Mixer::SoundInfo mix;
    mix.syncStop = info.syncStop;
    mix.noMultiple = info.syncNoMultiple;
    mix.inPoint = info.inPoint;
    mix.outPoint = info.outPoint;
    mix.loopCount = info.loopCount.value_or(1);
    for (const EnvelopePoint& point : info.envelope) mix.envelope.push_back({point.position44, point.leftLevel, point.rightLevel});
    return mix;
}

// The MP3 stream of one head of a timeline, its blocks' frames back to
// back (one decoder reads them all in order, the bit reservoir crossing from
// block to block), and where each block's frames begin in what it decodes.
struct Mp3Stream {
    std::vector<uint8_t> bytes;
    std::unordered_map<uint32_t, uint64_t> decodedBefore;  // by block
    std::unordered_map<uint32_t, Mp3StreamBlock> blocks;
};

std::unique_ptr<Mp3Stream> ReadMp3Stream(const Timeline& timeline, uint32_t head) {
    auto stream = std::make_unique<Mp3Stream>();
    uint64_t decoded = 0;
    for (uint32_t b = 0; b < timeline.blocks.size(); ++b) {
        if (timeline.blocks[b].head != head) continue;
        const std::optional<Mp3StreamBlock> block = ReadMp3StreamBlock(timeline.blocks[b].data);
        if (!block) continue;
        stream->decodedBefore[b] = decoded;
        stream->blocks[b] = *block;
        stream->bytes.insert(stream->bytes.end(), block->frames.begin(), block->frames.end());
        decoded += ReadMpegFrameRun({block->frames.data, block->frames.size}, 0).sampleFrames;
    }
    return stream;
}

// Plays a movie's timelines into the mixer. An instance of a timeline runs
// its frames one a movie frame, from the one it was placed in; its frames
// that do nothing are passed over (the calendar holds, for each instance,
// the next movie frame in which it does something), so that the time taken
// goes with what the movie does, not with how many sprites stand idle. A
// sprite placed at several depths in the same frame by the same timeline
// does the same as long as it stays (there are no scripts): it is one
// instance standing for all of them, whose sounds start as many times over.
class CSoundtrackPlayer {
public:
    CSoundtrackPlayer(const CMovieTimelines& movie, Mixer& mixer, uint64_t maxSpriteWork)
        : movie_(movie), mixer_(mixer), maxSpriteWork_(maxSpriteWork) {}

    void Play();
    uint32_t Sources() const { return static_cast<uint32_t>(heardSounds_.size() + heardStreams_.size()); }

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    // The segment of a stream an instance plays: a run of frames that each
    // hold a block of one head.
    struct Segment {
        bool open = false;
        uint32_t head = 0;
        Mixer::StreamId id = Mixer::kNoStream;  // none: not heard (no channel), nothing decoded
        uint16_t channels = 1;                  // of the samples it decodes to
        std::unique_ptr<CSpeechDecoder> speech;
    };

    struct Instance {
        const Timeline* timeline = nullptr;
        uint32_t generation = 0;
        bool alive = false;
        uint32_t count = 1;  // the depths it stands at
        uint32_t parent = kNone;
        std::vector<uint16_t> path;  // the depths from the main timeline down
        uint64_t placedAt = 0;       // the movie frame its frame 0 ran in
        std::optional<uint32_t> lastFrame;  // the frame it ran last
        std::map<uint16_t, uint32_t> children;  // by depth; one instance may stand at several
        // The sprites it placed in the movie frame placedNowFrame, by timeline.
        uint64_t placedNowFrame = UINT64_MAX;
        std::unordered_map<const Timeline*, std::pair<uint32_t, uint32_t>> placedNow;  // instance, generation
        Segment segment;
        // An MP3 stream's decoder, and the frame it stands at.
        std::unique_ptr<CMp3Decoder> mp3;
        uint64_t mp3Position = 0;
    };

    struct Due {
        uint64_t frame;
        uint32_t instance;
        uint32_t generation;
        bool operator>(const Due& other) const { return frame > other.frame; }
    };

    // The frames of a timeline that do something: actions, blocks, the
    // frame after a block that ends a segment, and (for a sprite that
    // loops) the first frame when the last holds a block.
    const std::vector<uint32_t>& ActiveFrames(const Timeline& timeline);
    std::optional<uint64_t> NextDue(uint32_t index, uint64_t now);
    void Schedule(uint32_t index, uint64_t now);

    uint32_t Place(uint32_t parent, uint16_t depth, const Timeline& timeline, uint64_t frame);
    // Puts the sprite at depth: the instance its parent placed in this frame
    // already, or a new one.
    void PlaceAt(uint32_t parent, uint16_t depth, const Timeline& timeline, uint64_t frame);
    // One depth lets the instance go; it goes when it stands at none.
    void Release(uint32_t index, uint64_t at);
    void Remove(uint32_t index, uint64_t at);
    // How many instances alike it stands for: its depths, times its parent's.
    uint32_t Multiplicity(uint32_t index) const;
    void Run(uint32_t index, uint64_t frame);
    void StartSound(uint16_t soundId, const SoundInfo& info, uint64_t at, uint32_t count);
    void OpenSegment(Instance& instance, uint32_t head, uint32_t block, uint64_t at, uint32_t count);
    void AppendBlock(Instance& instance, uint32_t block);
    void CloseSegment(Instance& instance, std::optional<uint64_t> at = std::nullopt);
    Mp3Stream& Mp3StreamOf(const Timeline& timeline, uint32_t head);
    SourcePtr SourceOf(uint16_t soundId, bool decode);

    const CMovieTimelines& movie_;
    Mixer& mixer_;
    uint64_t frameRate256_ = 0;
    std::vector<Instance> instances_;
    std::vector<uint32_t> free_;
    size_t alive_ = 0;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> calendar_;
    // The instances due in the movie frame being played, in the order they
    // run: a timeline before the sprites it places, those by their depth.
    std::set<std::pair<std::vector<uint16_t>, uint32_t>> now_;
    std::unordered_map<const Timeline*, std::vector<uint32_t>> active_;
    std::unordered_map<uint16_t, SourcePtr> sources_;
    std::unordered_set<uint16_t> undecodable_;
    std::map<std::pair<const Timeline*, uint32_t>, std::unique_ptr<Mp3Stream>> mp3Streams_;
    std::unordered_set<uint16_t> heardSounds_;
    std::unordered_set<uint32_t> heardStreams_;  // the timeline's id, and the main one's
    std::vector<int16_t> samples_;  // a block decoded
    // The sprites' work so far: frames run, instances placed and removed,
    // each counted as one and one more for each timeline it is inside (the
    // depths it is ordered by).
    const uint64_t maxSpriteWork_;
    uint64_t spriteWork_ = 0;
};

const std::vector<uint32_t>& CSoundtrackPlayer::ActiveFrames(const Timeline& timeline) {
    std::vector<uint32_t>& active = active_[&timeline];
    if (!active.empty()) return active;
    const bool loops = &timeline != &movie_.Main() && timeline.frames > 1;
    for (uint32_t f = 0; f < timeline.frames; ++f) {
        const uint32_t before = f > 0 ? f - 1 : timeline.frames - 1;
        const bool endsSegment = (f > 0 || loops) && timeline.HasBlock(before);
        if (timeline.actionStart[f + 1] > timeline.actionStart[f] || timeline.HasBlock(f) || endsSegment) {
            active.push_back(f);
        }
    }
    if (active.empty()) active.push_back(timeline.frames);  // never: no frame of it is ever due
    return active;
}

// The movie frame after now in which the instance next does something;
// none when it never will (the main timeline past its end, a sprite of one
// frame once it ran).
std::optional<uint64_t> CSoundtrackPlayer::NextDue(uint32_t index, uint64_t now) {
    const Instance& instance = instances_[index];
    const Timeline& timeline = *instance.timeline;
    const std::vector<uint32_t>& active = ActiveFrames(timeline);
    if (active.front() >= timeline.frames) return std::nullopt;
    const bool loops = &timeline != &movie_.Main() && timeline.frames > 1;
    if (!instance.lastFrame) return instance.placedAt + active.front();
    const uint32_t last = *instance.lastFrame;
    const auto next = std::upper_bound(active.begin(), active.end(), last);
    if (next != active.end()) return now + (*next - last);
    if (!loops) return std::nullopt;
    return now + (timeline.frames - last) + active.front();
}

void CSoundtrackPlayer::Schedule(uint32_t index, uint64_t now) {
    const std::optional<uint64_t> due = NextDue(index, now);
    if (due) calendar_.push({*due, index, instances_[index].generation});
}

uint32_t CSoundtrackPlayer::Place(uint32_t parent, uint16_t depth, const Timeline& timeline, uint64_t frame) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(instances_.size());
        instances_.emplace_back();
    }
    Instance& instance = instances_[index];
    const uint32_t generation = instance.generation + 1;
    instance = Instance{};
    instance.generation = generation;
    instance.alive = true;
    instance.timeline = &timeline;
    instance.parent = parent;
    instance.placedAt = frame;
    if (parent != kNone) {
        instance.path = instances_[parent].path;
        instance.path.push_back(depth);
        instances_[parent].children[depth] = index;
    }
    spriteWork_ += 1 + instance.path.size();
    ++alive_;
    // Its first frame runs in this very movie frame, after the timeline
    // that placed it.
    const std::optional<uint64_t> due = NextDue(index, frame);
    if (due && *due == frame) {
        now_.emplace(instance.path, index);
    } else if (due) {
        calendar_.push({*due, index, generation});
    }
    return index;
}

void CSoundtrackPlayer::PlaceAt(uint32_t parent, uint16_t depth, const Timeline& timeline, uint64_t frame) {
    Instance& placer = instances_[parent];
    if (placer.placedNowFrame != frame) {
        placer.placedNow.clear();
        placer.placedNowFrame = frame;
    }
    const auto twin = placer.placedNow.find(&timeline);
    if (twin != placer.placedNow.end()) {
        const auto [index, generation] = twin->second;
        Instance& instance = instances_[index];
        if (instance.alive && instance.generation == generation && instance.parent == parent) {
            ++instance.count;
            placer.children[depth] = index;
            return;
        }
    }
    if (alive_ >= kMaxInstances) return;
    const uint32_t index = Place(parent, depth, timeline, frame);
    instances_[parent].placedNow[&timeline] = {index, instances_[index].generation};
}

void CSoundtrackPlayer::Release(uint32_t index, uint64_t at) {
    Instance& instance = instances_[index];
    if (!instance.alive) return;
    if (--instance.count == 0) Remove(index, at);
}

uint32_t CSoundtrackPlayer::Multiplicity(uint32_t index) const {
    uint64_t count = 1;
    for (uint32_t at = index; at != kNone && count < Mixer::kMaxPlayingSounds; at = instances_[at].parent) {
        count *= instances_[at].count;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(count, Mixer::kMaxPlayingSounds));
}

// Takes the instance and every sprite in it off the stage; their streams
// end at output frame at.
void CSoundtrackPlayer::Remove(uint32_t index, uint64_t at) {
    Instance& instance = instances_[index];
    if (!instance.alive) return;
    spriteWork_ += 1 + instance.path.size();
    instance.count = 0;
    for (const auto& [depth, child] : instance.children) Release(child, at);
    CloseSegment(instance, at);
    now_.erase({instance.path, index});
    instance.alive = false;
    instance.children.clear();
    instance.placedNow.clear();
    instance.mp3.reset();
    ++instance.generation;
    --alive_;
    free_.push_back(index);
}

SourcePtr CSoundtrackPlayer::SourceOf(uint16_t soundId, bool decode) {
    const auto found = sources_.find(soundId);
    if (found != sources_.end()) return found->second;
    if (!decode || undecodable_.count(soundId)) return nullptr;
    const DefineSoundTag* sound = movie_.Sound(soundId);
    SourcePtr source = sound ? DecodeEventSound(*sound) : nullptr;
    if (!source) {
        undecodable_.insert(soundId);
        return nullptr;
    }
    return sources_[soundId] = std::move(source);
}

// A sync stop stops a sound only if it was ever started: it is never
// decoded for that.
void CSoundtrackPlayer::StartSound(uint16_t soundId, const SoundInfo& info, uint64_t at, uint32_t count) {
    const SourcePtr source = SourceOf(soundId, !info.syncStop);
    if (!source) return;
    if (mixer_.StartSound(source, MixInfo(info), at, count) == Mixer::Started::Playing) heardSounds_.insert(soundId);
}

Mp3Stream& CSoundtrackPlayer::Mp3StreamOf(const Timeline& timeline, uint32_t head) {
    std::unique_ptr<Mp3Stream>& stream = mp3Streams_[{&timeline, head}];
    if (!stream) stream = ReadMp3Stream(timeline, head);
    return *stream;
}

// A stream's segment starts at output frame at with the given block: its
// rate and channels are the stream head's (an MP3 stream's, its frames').
// Nothing of it is decoded when no channel is left for it.
void CSoundtrackPlayer::OpenSegment(Instance& instance, uint32_t head, uint32_t block, uint64_t at, uint32_t count) {
    Segment& segment = instance.segment;
    segment = Segment{};
    segment.open = true;
    segment.head = head;
    const Timeline& timeline = *instance.timeline;
    const SoundEncoding& flags = timeline.heads[head].stream;
    const SoundCodec codec = CodecOfFormat(flags.format);
    Mixer::Rate rate = Mixer::RateOfIndex(flags.rateIndex);
    uint16_t channels = flags.isStereo ? 2 : 1;
    if (codec == SoundCodec::Mp3) {
        Mp3Stream& stream = Mp3StreamOf(timeline, head);
        const auto first = stream.blocks.find(block);
        if (first == stream.blocks.end()) return;
        // Where this block's sound begins in what the stream decodes to: its
        // frames, less the delay its SeekSamples says.
        const uint64_t target = stream.decodedBefore[block] + static_cast<uint64_t>(std::max<int>(first->second.seekSamples, 0));
        if (!instance.mp3 || instance.mp3Position > target) {
            instance.mp3 = std::make_unique<CMp3Decoder>();
            instance.mp3Position = 0;
            if (!instance.mp3->OpenMemory(stream.bytes.data(), stream.bytes.size(), nullptr, false)) {
                instance.mp3.reset();
                return;
            }
        }
        rate = {instance.mp3->SampleRate(), 1};
        channels = instance.mp3->Channels();
        segment.id = mixer_.StartStream(at, rate, channels, count);
        if (segment.id == Mixer::kNoStream) return;
        instance.mp3Position += ReadMp3(*instance.mp3, target - instance.mp3Position, nullptr);
    } else if (IsSpeechCodec(codec)) {
        const std::optional<SpeechFormat> speech = SpeechFormatOf(flags);
        if (!speech) return;
        rate = SpeechRate(flags, *speech);
        channels = speech->channels;
        segment.speech = std::make_unique<CSpeechDecoder>();
        if (!segment.speech->Open(speech->codec, speech->sampleRate, speech->channels, nullptr)) {
            segment.speech.reset();
            return;
        }
        segment.id = mixer_.StartStream(at, rate, channels, count);
    } else if (IsPlainCodec(codec)) {
        segment.id = mixer_.StartStream(at, rate, channels, count);
    }
    segment.channels = channels;
    if (segment.id != Mixer::kNoStream) heardStreams_.insert(timeline.id);
}

void CSoundtrackPlayer::AppendBlock(Instance& instance, uint32_t block) {
    Segment& segment = instance.segment;
    if (segment.id == Mixer::kNoStream) return;
    const Timeline& timeline = *instance.timeline;
    const SoundEncoding& flags = timeline.heads[segment.head].stream;
    const ByteSpan data = timeline.blocks[block].data;
    samples_.clear();
    switch (CodecOfFormat(flags.format)) {
    case SoundCodec::Pcm: AppendPcm(data, flags.is16Bit, segment.channels, UINT64_MAX, samples_); break;
    case SoundCodec::Adpcm: AppendAdpcm(data, flags, UINT64_MAX, samples_); break;
    case SoundCodec::Mp3: {
        const Mp3Stream& stream = Mp3StreamOf(timeline, segment.head);
        const auto found = stream.blocks.find(block);
        if (found == stream.blocks.end() || !instance.mp3) return;
        instance.mp3Position += ReadMp3(*instance.mp3, found->second.sampleCount, &samples_);
        break;
    }
    default:
        if (!segment.speech) return;
        DecodeSpeech(*segment.speech, data, [this, &segment](const int16_t* samples, size_t frames) {
            samples_.insert(samples_.end(), samples, samples + frames * segment.channels);
            return true;
        });
        break;
    }
    mixer_.AppendStream(segment.id, samples_.data(), samples_.size() / segment.channels);
}

// A segment ends where its samples end, or at output frame at (its sprite
// taken off the stage). A speech decoder gives what it still holds first.
void CSoundtrackPlayer::CloseSegment(Instance& instance, std::optional<uint64_t> at) {
    Segment& segment = instance.segment;
    if (!segment.open) return;
    if (segment.speech && segment.id != Mixer::kNoStream) {
        samples_.clear();
        segment.speech->Finish([this, &segment](const int16_t* samples, size_t frames) {
            samples_.insert(samples_.end(), samples, samples + frames * segment.channels);
            return true;
        });
        mixer_.AppendStream(segment.id, samples_.data(), samples_.size() / segment.channels);
    }
    if (at) {
        mixer_.EndStream(segment.id, *at);
    } else {
        mixer_.EndStream(segment.id);
    }
    segment = Segment{};
}

// One frame of an instance, in the movie frame given: a segment of its
// stream that this frame does not go on ends (a frame without a block, a
// block of another head, a sprite starting its timeline again); then its
// actions in tag order; then its blocks. The sprites it places run their
// first frame in this movie frame too, after it.
void CSoundtrackPlayer::Run(uint32_t index, uint64_t frame) {
    const Timeline& timeline = *instances_[index].timeline;
    const uint64_t placedAt = instances_[index].placedAt;
    const uint32_t f = &timeline == &movie_.Main() || timeline.frames == 1
                           ? static_cast<uint32_t>(frame - placedAt)
                           : static_cast<uint32_t>((frame - placedAt) % timeline.frames);
    if (f >= timeline.frames) return;
    const uint64_t at = Mixer::FrameStart(frame, static_cast<uint32_t>(frameRate256_));
    {
        Instance& instance = instances_[index];
        const bool again = f == 0 && instance.lastFrame.has_value();
        const uint32_t firstBlock = timeline.blockStart[f];
        const bool goesOn = instance.segment.open && !again && timeline.HasBlock(f) &&
                            timeline.blocks[firstBlock].head == instance.segment.head;
        if (instance.segment.open && !goesOn) CloseSegment(instance);
        instance.lastFrame = f;
    }

    const TimelineAction* actions = nullptr;
    const size_t count = timeline.ActionsOf(f, actions);
    for (size_t i = 0; i < count; ++i) {
        const TimelineAction& action = actions[i];
        switch (action.kind) {
        case TimelineAction::Kind::StartSound:
            StartSound(action.soundId, timeline.infos[action.info], at, Multiplicity(index));
            break;
        case TimelineAction::Kind::Remove: {
            const auto child = instances_[index].children.find(action.depth);
            if (child == instances_[index].children.end()) break;
            const uint32_t removed = child->second;
            instances_[index].children.erase(child);
            Release(removed, at);
            break;
        }
        case TimelineAction::Kind::Place: {
            auto& children = instances_[index].children;
            const auto standing = children.find(action.depth);
            const bool occupied = standing != children.end();
            // A move without a character, or naming the one there, changes
            // nothing that is heard.
            if (action.move && (!action.characterId ||
                                (occupied && instances_[standing->second].timeline->id == *action.characterId))) {
                break;
            }
            if (!action.characterId) break;
            if (occupied) {
                const uint32_t replaced = standing->second;
                children.erase(standing);
                Release(replaced, at);
            }
            const Timeline* sprite = movie_.Sprite(*action.characterId);
            if (!sprite || !sprite->audible || instances_[index].path.size() >= kMaxNesting) break;
            PlaceAt(index, action.depth, *sprite, frame);
            break;
        }
        }
    }

    Instance& instance = instances_[index];
    for (uint32_t b = timeline.blockStart[f]; b < timeline.blockStart[f + 1]; ++b) {
        const uint32_t head = timeline.blocks[b].head;
        if (instance.segment.open && instance.segment.head != head) CloseSegment(instance);
        if (!instance.segment.open) OpenSegment(instance, head, b, at, Multiplicity(index));
        AppendBlock(instance, b);
    }
    // A sprite of one frame runs it once: its run of blocks is that frame.
    if (&timeline != &movie_.Main() && timeline.frames == 1) CloseSegment(instance);
}

void CSoundtrackPlayer::Play() {
    frameRate256_ = std::max<uint16_t>(movie_.FrameRate256(), 1);
    const Timeline& main = movie_.Main();
    const uint32_t root = Place(kNone, 0, main, 0);
    for (uint64_t frame = 0; frame < main.frames; ++frame) {
        while (!calendar_.empty() && calendar_.top().frame <= frame) {
            const Due due = calendar_.top();
            calendar_.pop();
            const Instance& instance = instances_[due.instance];
            if (instance.alive && instance.generation == due.generation) now_.emplace(instance.path, due.instance);
        }
        while (!now_.empty()) {
            const uint32_t index = now_.begin()->second;
            now_.erase(now_.begin());
            if (!instances_[index].alive) continue;
            if (index != root && (spriteWork_ += 1 + instances_[index].path.size()) > maxSpriteWork_) {
                CloseSegment(instances_[index]);  // the mix waits for no stream of it
                continue;
            }
            Run(index, frame);
            if (instances_[index].alive) Schedule(index, frame);
        }
        if (mixer_.Failed()) return;
        mixer_.AdvanceTo(Mixer::FrameStart(frame + 1, static_cast<uint32_t>(frameRate256_)));
    }
    // The sprites still on the stage play the rest of the run of blocks
    // they are in; the main timeline's stream ends with its last block.
    for (uint32_t index = 0; index < instances_.size(); ++index) {
        Instance& instance = instances_[index];
        if (!instance.alive || !instance.segment.open || index == root || !instance.lastFrame) continue;
        const Timeline& timeline = *instance.timeline;
        for (uint32_t f = *instance.lastFrame + 1; f < timeline.frames && timeline.HasBlock(f); ++f) {
            for (uint32_t b = timeline.blockStart[f]; b < timeline.blockStart[f + 1]; ++b) {
                if (timeline.blocks[b].head == instance.segment.head) AppendBlock(instance, b);
            }
        }
    }
    for (Instance& instance : instances_) {
        if (instance.alive) CloseSegment(instance);
    }
    mixer_.Finish(Mixer::FrameStart(main.frames, static_cast<uint32_t>(frameRate256_)));
}

}  // namespace

void WriteSoundtrack(const CSwfMovie& movie, COutputNames& names, const ExtractLimits& limits, WriteBuffer& buffer, MovieResult& result,
                     const std::vector<uint16_t>& embeddedIn) {
    SoundFileInfo info;
    info.channels = 2;
    info.bitsPerSample = 16;
    info.sampleRate = Mixer::kRate;
    info.origin.isSoundtrack = true;
    info.origin.embeddedIn = embeddedIn;
    CSoundOutput output(names, info, limits.wavDataBytes);
    // Mixing costs more than writing: the file is written behind it.
    if (!output.Create(buffer, true, result)) return;

    const CMovieTimelines timelines(movie);
    Mixer mixer([&output](const int16_t* samples, size_t frames) {
        return output.Append(reinterpret_cast<const uint8_t*>(samples), frames * 4);
    });
    CSoundtrackPlayer player(timelines, mixer, limits.soundtrackSpriteWork);
    player.Play();

    SoundFileInfo& written = output.Info();
    written.sampleCount = static_cast<uint32_t>(output.File().DataBytes() / output.File().FrameBytes());
    auto facts = std::make_shared<SoundtrackFacts>();
    facts->seconds = static_cast<double>(written.sampleCount) / Mixer::kRate;
    facts->sources = player.Sources();
    facts->scriptsLeftOut = timelines.HasScripts();
    written.origin.soundtrack = std::move(facts);
    output.Finish(names, result, false);
}

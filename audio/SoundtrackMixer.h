#pragma once

// The soundtrack of a movie as a player plays it: the sound streams of its
// timelines and the event sounds their frames start, each from its own
// output sample, resampled to 44.1 kHz stereo by linear interpolation,
// shaped by the sound info it was started with, summed and clipped to 16
// bits, and handed to a sink (the WAV or FLAC writer) a block at a time as
// the timeline goes on.
//
// Memory and time stay small whatever the length and however many times a
// sound is started: a sound is held decoded once and shared by all its
// instances, a stream holds only the samples not mixed yet, no more than
// kMaxPlayingSounds sounds play at once, and instances started alike in the
// same frame (a sprite placed many times at once) are mixed as one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CSoundtrackMixer {
public:
    // The soundtrack's rate; every position below counts frames at it.
    static constexpr uint32_t kRate = 44100;
    // The sounds a player plays at once (Flash Player 8 and later; 8
    // before): a sound or stream started while that many play is not heard.
    static constexpr size_t kMaxPlayingSounds = 32;
    // Output frames mixed and handed to the sink at a time.
    static constexpr size_t kBlockFrames = 4096;

    // A sample rate of numerator / denominator Hz (up to 1 MHz, the
    // denominator up to 1000; a sound or stream of another is not played).
    struct Rate {
        uint32_t numerator = kRate;
        uint32_t denominator = 1;
    };
    // The rate a sound flags byte's rate index (0 to 3) means: its 5.5 kHz
    // is 5512.5 Hz, eight output frames to one.
    static Rate RateOfIndex(uint32_t rateIndex);

    // Where frame k of a timeline starts: output frame
    // floor(k × 44100 / frame rate), the frame rate in 1/256 frames per
    // second as a movie's header holds it (12 fps: 3072; 0 counts as 1).
    static uint64_t FrameStart(uint64_t frame, uint32_t frameRate256);

    // A decoded sound: 16-bit samples, interleaved when stereo.
    struct Source {
        Rate rate;
        uint16_t channels = 1;  // 1 or 2; a mono sound goes to both sides
        std::vector<int16_t> samples;
        uint64_t Frames() const { return channels ? samples.size() / channels : 0; }
    };

    // A point of an envelope: from the sound's first output frame, running
    // on through its loops, in 44.1 kHz frames; levels 0 (silent) to 32768
    // (as recorded) for each side. Levels go linearly from point to point;
    // the first holds before the first point, the last after the last.
    struct EnvelopePoint {
        uint32_t position44 = 0;
        uint16_t left = 32768;
        uint16_t right = 32768;
        bool operator==(const EnvelopePoint&) const = default;
    };

    // How a StartSound plays its sound (its SOUNDINFO).
    //
    // In and out points count 44.1 kHz frames of the sound as played at its
    // own rate, like the envelope: the in point is the first frame heard,
    // the out point the last. The file format names them in samples without
    // a rate, and only this reading means the same for every sound: the
    // rate a sound's flags give is not always the rate of its data (an MP3
    // sound flagged 11 kHz that holds 16 kHz frames, a Speex sound always at
    // 16 kHz), and the envelope edited with them counts 44.1 kHz frames.
    struct SoundInfo {
        bool syncStop = false;    // stops every instance of the sound playing, starts none
        bool noMultiple = false;  // not started while an instance of it plays
        std::optional<uint32_t> inPoint;
        std::optional<uint32_t> outPoint;
        uint16_t loopCount = 1;   // times the part from in to out point plays; 0 plays it once
        std::vector<EnvelopePoint> envelope;  // none: as recorded
    };

    // What became of a start.
    enum class Started {
        Playing,
        Stopped,         // a sync stop: its instances end at that frame
        AlreadyPlaying,  // no-multiple while an instance plays
        NoChannel,       // kMaxPlayingSounds sounds play already
        Silent,          // nothing to play: no samples, or the out point before the in point
        Cut,             // the soundtrack takes nothing more: it is cut at its frame limit, or its sink failed
    };

    // Receives the mixed output, frames of left and right samples; false
    // stops the mix (a write failed).
    using Sink = std::function<bool(const int16_t* samples, size_t frames)>;

    using StreamId = uint32_t;
    static constexpr StreamId kNoStream = 0;

    // frameLimit: most output frames the soundtrack may have (a WAV file
    // holds no more than 4 GiB of samples); the mix ends there, cut.
    explicit CSoundtrackMixer(Sink sink, uint64_t frameLimit = UINT64_MAX);
    ~CSoundtrackMixer();
    CSoundtrackMixer(const CSoundtrackMixer&) = delete;
    CSoundtrackMixer& operator=(const CSoundtrackMixer&) = delete;

    // The timeline has reached output frame at: everything before it is
    // mixed and given to the sink, as far as the samples of the open streams
    // reach. Starts and advances come in time order; one that comes earlier
    // than the latest takes effect at the latest.
    void AdvanceTo(uint64_t at);

    // Starts an instance of a sound at output frame at, as info says; or
    // count instances alike (as many as channels are left for).
    Started StartSound(std::shared_ptr<const Source> source, const SoundInfo& info, uint64_t at, uint32_t count = 1);

    // A stream's run of blocks, played from output frame at: its decoded
    // samples are appended block by block, and it ends where they end once
    // EndStream (or Finish) says no more come; until then the mix waits for
    // them. kNoStream when it is not played (no channel, cut, a rate not
    // taken, channels other than 1 or 2); appending to it does nothing.
    // count: instances of the same stream playing alike (one voice, as loud
    // as that many), as many as channels are left for.
    StreamId StartStream(uint64_t at, Rate rate, uint16_t channels, uint32_t count = 1);
    void AppendStream(StreamId stream, const int16_t* samples, size_t frames);
    void EndStream(StreamId stream);
    // Ends it at output frame at, or where its samples end when sooner (its
    // sprite is taken off the stage).
    void EndStream(StreamId stream, uint64_t at);

    // The timeline ends at output frame timelineEnd: open streams end with
    // their samples, every event sound still playing there plays on to the
    // end of the loop it is in, and the mix runs to the last of them (at
    // least to timelineEnd). False when the sink failed.
    bool Finish(uint64_t timelineEnd);

    uint64_t FramesWritten() const { return mixed_; }
    // The frame limit ended the soundtrack before its end.
    bool Cut() const { return cut_; }
    // The sink refused a block; nothing more is mixed.
    bool Failed() const { return failed_; }

private:
    struct Voice;

    void MixTo(uint64_t target);
    void MixBlock(size_t frames);
    void Render(const Voice& voice, uint64_t from, uint64_t to);
    size_t PlayingAt(uint64_t at) const;
    Voice* FindStream(StreamId stream);
    bool Ended() const { return cut_ || failed_; }

    Sink sink_;
    uint64_t frameLimit_;
    uint64_t now_ = 0;    // the latest output frame the timeline has reached
    uint64_t mixed_ = 0;  // output frames given to the sink
    bool cut_ = false;
    bool failed_ = false;
    StreamId nextStream_ = 1;
    std::vector<std::unique_ptr<Voice>> voices_;  // playing, or not mixed to their end yet
    std::vector<double> left_, right_;            // one block's sums
    std::vector<int16_t> out_;                    // one block as the sink gets it
};

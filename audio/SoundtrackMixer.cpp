#include "audio/SoundtrackMixer.h"

#include <algorithm>
#include <cmath>

namespace {

// The end of a stream whose samples are still coming.
constexpr uint64_t kOpen = UINT64_MAX;
constexpr double kFullLevel = 32768.0;

// The rates a sound can have: enough for any recording, small enough that
// no position of a sound of 2^32 frames overflows.
constexpr uint32_t kHighestRate = 1000000;
constexpr uint32_t kLargestDenominator = 1000;

uint64_t CeilDiv(uint64_t a, uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

bool IsUsable(CSoundtrackMixer::Rate rate) {
    return rate.numerator > 0 && rate.numerator <= kHighestRate && rate.denominator > 0 &&
           rate.denominator <= kLargestDenominator;
}

uint64_t SaturatingMultiply(uint64_t a, uint64_t b) {
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX - 1 : product;
}

// Clipped to 16 bits and rounded half away from zero, as lround rounds,
// without its call: the conversion truncates toward zero.
int16_t Clip(double sum) {
    const double clipped = std::clamp(sum, -32768.0, 32767.0);
    return static_cast<int16_t>(clipped >= 0 ? clipped + 0.5 : clipped - 0.5);
}

}  // namespace

// One sound playing (or not mixed to its end yet). Output frame n of it
// (counted from start) plays the source at position q / unit source frames,
// linearly between the frames on either side: for an event sound
// q = (in + n mod section) × step, for a stream q = n × step, where
// step / unit = rate / 44100.
struct CSoundtrackMixer::Voice {
    std::shared_ptr<const Source> source;  // an event sound's; none for a stream
    uint64_t start = 0;
    uint64_t end = 0;  // the output frame after its last; kOpen while a stream is open
    uint64_t step = 0;
    uint64_t unit = 0;
    uint16_t channels = 1;
    uint64_t in = 0;       // an event sound: the part played, in output frames
    uint64_t section = 0;  // of the sound at its rate, from in, once a loop
    std::vector<EnvelopePoint> envelope;
    // Instances started alike in the same frame (a sprite placed many times
    // at once) play as one voice, this many times as loud.
    uint32_t instances = 1;

    // A stream: the samples not mixed yet, from source frame dropped on.
    StreamId stream = kNoStream;
    std::vector<int16_t> queued;
    uint64_t dropped = 0;
    uint64_t appended = 0;

    bool IsStream() const { return stream != kNoStream; }
    const int16_t* Samples() const { return IsStream() ? queued.data() : source->samples.data(); }
    uint64_t FirstFrame() const { return IsStream() ? dropped : 0; }
    uint64_t FramesHeld() const { return IsStream() ? appended : source->Frames(); }

    // Output frames a stream's samples give: all of them once it has ended;
    // while it is open, those whose next source frame is there as well.
    uint64_t StreamLength(bool ended) const {
        if (appended == 0) return 0;
        return CeilDiv((ended ? appended : appended - 1) * unit, step);
    }

    // The envelope's levels at output frame n; point is where the search
    // starts and stays (n only grows within a run).
    void Levels(uint64_t n, size_t& point, double& left, double& right) const {
        while (point + 1 < envelope.size() && envelope[point + 1].position44 <= n) ++point;
        const EnvelopePoint& from = envelope[point];
        if (point + 1 == envelope.size() || n <= from.position44) {
            left = from.left * instances / kFullLevel;
            right = from.right * instances / kFullLevel;
            return;
        }
        const EnvelopePoint& to = envelope[point + 1];
        const double t =
            static_cast<double>(n - from.position44) / static_cast<double>(to.position44 - from.position44);
        left = (from.left + (to.left - from.left) * t) * instances / kFullLevel;
        right = (from.right + (to.right - from.right) * t) * instances / kFullLevel;
    }

    // Adds count output frames, from output frame n at source position
    // q / unit on, to left and right.
    void AddRun(uint64_t q, uint64_t n, size_t count, double* left, double* right) const {
        if (step == unit && q % unit == 0) {
            // At the output's own rate every output frame is a source frame.
            if (channels == 2) {
                envelope.empty() ? AddExact<2, false>(q / unit, n, count, left, right) : AddExact<2, true>(q / unit, n, count, left, right);
            } else {
                envelope.empty() ? AddExact<1, false>(q / unit, n, count, left, right) : AddExact<1, true>(q / unit, n, count, left, right);
            }
        } else if (channels == 2) {
            envelope.empty() ? AddFrames<2, false>(q, n, count, left, right) : AddFrames<2, true>(q, n, count, left, right);
        } else {
            envelope.empty() ? AddFrames<1, false>(q, n, count, left, right) : AddFrames<1, true>(q, n, count, left, right);
        }
    }

    template <int Channels, bool Shaped>
    void AddExact(uint64_t frame, uint64_t n, size_t count, double* left, double* right) const {
        const int16_t* samples = Samples() + (frame - FirstFrame()) * Channels;
        size_t point = 0;
        double levelLeft = instances, levelRight = instances;
        for (size_t k = 0; k < count; ++k, ++n, samples += Channels) {
            if constexpr (Shaped) Levels(n, point, levelLeft, levelRight);
            left[k] += samples[0] * levelLeft;
            right[k] += samples[Channels - 1] * levelRight;
        }
    }

    template <int Channels, bool Shaped>
    void AddFrames(uint64_t q, uint64_t n, size_t count, double* left, double* right) const {
        // Frame numbers from the first one held.
        const int16_t* samples = Samples();
        const uint64_t last = FramesHeld() - 1 - FirstFrame();  // held to the end of the sound
        const double perUnit = 1.0 / static_cast<double>(unit);
        uint64_t index = q / unit - FirstFrame();
        uint64_t remainder = q % unit;
        size_t point = 0;
        double levelLeft = instances, levelRight = instances;
        for (size_t k = 0; k < count; ++k, ++n) {
            const int16_t* a = samples + index * Channels;
            const int16_t* b = samples + std::min(index + 1, last) * Channels;
            const double t = static_cast<double>(remainder) * perUnit;
            if constexpr (Shaped) Levels(n, point, levelLeft, levelRight);
            const double sampleLeft = a[0] + (b[0] - a[0]) * t;
            const double sampleRight = Channels == 2 ? a[Channels - 1] + (b[Channels - 1] - a[Channels - 1]) * t : sampleLeft;
            left[k] += sampleLeft * levelLeft;
            right[k] += sampleRight * levelRight;
            remainder += step;
            while (remainder >= unit) {
                remainder -= unit;
                ++index;
            }
        }
    }
};

CSoundtrackMixer::Rate CSoundtrackMixer::RateOfIndex(uint32_t rateIndex) {
    switch (rateIndex & 3) {
    case 0: return {11025, 2};
    case 1: return {11025, 1};
    case 2: return {22050, 1};
    default: return {44100, 1};
    }
}

uint64_t CSoundtrackMixer::FrameStart(uint64_t frame, uint32_t frameRate256) {
    return frame * kRate * 256 / std::max<uint32_t>(frameRate256, 1);
}

CSoundtrackMixer::CSoundtrackMixer(Sink sink, uint64_t frameLimit)
    : sink_(std::move(sink)), frameLimit_(frameLimit), left_(kBlockFrames), right_(kBlockFrames),
      out_(2 * kBlockFrames) {}

CSoundtrackMixer::~CSoundtrackMixer() = default;

void CSoundtrackMixer::AdvanceTo(uint64_t at) {
    now_ = std::max(now_, at);
    MixTo(now_);
}

size_t CSoundtrackMixer::PlayingAt(uint64_t at) const {
    size_t playing = 0;
    for (const std::unique_ptr<Voice>& voice : voices_) {
        if (voice->start <= at && at < voice->end) playing += voice->instances;
    }
    return playing;
}

CSoundtrackMixer::Voice* CSoundtrackMixer::FindStream(StreamId stream) {
    if (stream == kNoStream) return nullptr;
    for (const std::unique_ptr<Voice>& voice : voices_) {
        if (voice->stream == stream) return voice.get();
    }
    return nullptr;
}

CSoundtrackMixer::Started CSoundtrackMixer::StartSound(std::shared_ptr<const Source> source, const SoundInfo& info,
                                                       uint64_t at, uint32_t count) {
    AdvanceTo(at);
    at = now_;
    if (Ended()) return Started::Cut;
    if (info.syncStop) {
        for (const std::unique_ptr<Voice>& voice : voices_) {
            if (!voice->IsStream() && voice->source == source) voice->end = std::min(voice->end, std::max(at, voice->start));
        }
        return Started::Stopped;
    }
    if (!source || source->channels < 1 || source->channels > 2 || source->Frames() == 0 ||
        source->Frames() > UINT32_MAX || !IsUsable(source->rate)) {
        return Started::Silent;
    }
    const uint64_t step = source->rate.numerator;
    const uint64_t unit = uint64_t{kRate} * source->rate.denominator;
    const uint64_t length = CeilDiv(source->Frames() * unit, step);
    const uint64_t in = info.inPoint.value_or(0);
    const uint64_t end = info.outPoint ? std::min<uint64_t>(uint64_t{*info.outPoint} + 1, length) : length;
    if (in >= end) return Started::Silent;
    if (info.noMultiple) {
        for (const std::unique_ptr<Voice>& voice : voices_) {
            if (voice->source == source && at < voice->end) return Started::AlreadyPlaying;
        }
    }
    const size_t playing = PlayingAt(at);
    if (playing >= kMaxPlayingSounds || count == 0) return Started::NoChannel;
    const uint32_t instances = static_cast<uint32_t>(std::min<size_t>(count, kMaxPlayingSounds - playing));

    std::vector<EnvelopePoint> envelope = info.envelope;
    std::stable_sort(envelope.begin(), envelope.end(),
                     [](const EnvelopePoint& a, const EnvelopePoint& b) { return a.position44 < b.position44; });
    const uint64_t voiceEnd =
        std::min(UINT64_MAX - 1 - at, SaturatingMultiply(end - in, std::max<uint16_t>(info.loopCount, 1))) + at;
    for (auto same = voices_.rbegin(); same != voices_.rend() && (*same)->start == at; ++same) {
        Voice& voice = **same;
        if (voice.source == source && voice.in == in && voice.end == voiceEnd && voice.section == end - in &&
            voice.envelope == envelope) {
            voice.instances += instances;
            return Started::Playing;
        }
    }

    auto voice = std::make_unique<Voice>();
    voice->source = std::move(source);
    voice->start = at;
    voice->step = step;
    voice->unit = unit;
    voice->channels = voice->source->channels;
    voice->in = in;
    voice->section = end - in;
    voice->end = voiceEnd;
    voice->envelope = std::move(envelope);
    voice->instances = instances;
    voices_.push_back(std::move(voice));
    return Started::Playing;
}

CSoundtrackMixer::StreamId CSoundtrackMixer::StartStream(uint64_t at, Rate rate, uint16_t channels, uint32_t count) {
    AdvanceTo(at);
    at = now_;
    const size_t playing = PlayingAt(at);
    if (Ended() || !IsUsable(rate) || channels < 1 || channels > 2 || playing >= kMaxPlayingSounds || count == 0) {
        return kNoStream;
    }
    auto voice = std::make_unique<Voice>();
    voice->stream = nextStream_++;
    if (nextStream_ == kNoStream) nextStream_ = 1;
    voice->start = at;
    voice->end = kOpen;
    voice->step = rate.numerator;
    voice->unit = uint64_t{kRate} * rate.denominator;
    voice->channels = channels;
    voice->instances = static_cast<uint32_t>(std::min<size_t>(count, kMaxPlayingSounds - playing));
    const StreamId id = voice->stream;
    voices_.push_back(std::move(voice));
    return id;
}

void CSoundtrackMixer::AppendStream(StreamId stream, const int16_t* samples, size_t frames) {
    Voice* voice = FindStream(stream);
    if (!voice || voice->end != kOpen || Ended()) return;
    voice->queued.insert(voice->queued.end(), samples, samples + frames * voice->channels);
    voice->appended += frames;
    MixTo(now_);
}

void CSoundtrackMixer::EndStream(StreamId stream) {
    Voice* voice = FindStream(stream);
    if (!voice || voice->end != kOpen) return;
    voice->end = voice->start + voice->StreamLength(true);
    MixTo(now_);
}

void CSoundtrackMixer::EndStream(StreamId stream, uint64_t at) {
    Voice* voice = FindStream(stream);
    if (!voice || voice->end != kOpen) return;
    at = std::max(at, mixed_);  // what is mixed stays
    voice->end = voice->start + std::min(voice->StreamLength(true), at > voice->start ? at - voice->start : 0);
    MixTo(now_);
}

bool CSoundtrackMixer::Finish(uint64_t timelineEnd) {
    for (const std::unique_ptr<Voice>& voice : voices_) {
        if (voice->end == kOpen) voice->end = voice->start + voice->StreamLength(true);
    }
    AdvanceTo(timelineEnd);
    uint64_t last = now_;
    for (const std::unique_ptr<Voice>& voice : voices_) {
        // The loop playing when the timeline ends is the last.
        if (!voice->IsStream() && voice->start <= now_ && now_ < voice->end) {
            const uint64_t loops = (now_ - voice->start) / voice->section + 1;
            voice->end = std::min(voice->end, voice->start + loops * voice->section);
        }
        last = std::max(last, voice->end);
    }
    MixTo(last);
    return !failed_;
}

// Mixes up to target, or as far as the open streams' samples reach, or to
// the frame limit.
void CSoundtrackMixer::MixTo(uint64_t target) {
    if (Ended()) return;
    uint64_t limit = std::min(target, frameLimit_);
    for (const std::unique_ptr<Voice>& voice : voices_) {
        if (voice->end == kOpen) limit = std::min(limit, voice->start + voice->StreamLength(false));
    }
    while (mixed_ < limit && !failed_) MixBlock(static_cast<size_t>(std::min<uint64_t>(kBlockFrames, limit - mixed_)));
    if (target > frameLimit_ && mixed_ >= frameLimit_) {
        cut_ = true;
        voices_.clear();
    }
}

void CSoundtrackMixer::MixBlock(size_t frames) {
    std::fill_n(left_.begin(), frames, 0.0);
    std::fill_n(right_.begin(), frames, 0.0);
    const uint64_t end = mixed_ + frames;
    for (const std::unique_ptr<Voice>& voice : voices_) {
        const uint64_t from = std::max(mixed_, voice->start);
        const uint64_t to = std::min(end, voice->end);
        if (from < to) Render(*voice, from, to);
    }
    for (size_t i = 0; i < frames; ++i) {
        out_[2 * i] = Clip(left_[i]);
        out_[2 * i + 1] = Clip(right_[i]);
    }
    if (!sink_(out_.data(), frames)) {
        failed_ = true;
        voices_.clear();
        return;
    }
    mixed_ = end;
    std::erase_if(voices_, [end](const std::unique_ptr<Voice>& voice) { return voice->end <= end; });
    // A stream keeps the samples from the one the next output frame starts at.
    for (const std::unique_ptr<Voice>& voice : voices_) {
        if (!voice->IsStream() || voice->start >= end) continue;
        const uint64_t keep = (end - voice->start) * voice->step / voice->unit;
        if (keep <= voice->dropped) continue;
        const uint64_t drop = std::min(keep, voice->appended) - voice->dropped;
        voice->queued.erase(voice->queued.begin(), voice->queued.begin() + static_cast<ptrdiff_t>(drop * voice->channels));
        voice->dropped += drop;
    }
}

void CSoundtrackMixer::Render(const Voice& voice, uint64_t from, uint64_t to) {
    double* left = left_.data() + (from - mixed_);
    double* right = right_.data() + (from - mixed_);
    uint64_t n = from - voice.start;
    if (voice.IsStream()) {
        voice.AddRun(n * voice.step, n, static_cast<size_t>(to - from), left, right);
        return;
    }
    while (from < to) {
        const uint64_t inLoop = n % voice.section;
        const size_t run = static_cast<size_t>(std::min(to - from, voice.section - inLoop));
        voice.AddRun((voice.in + inLoop) * voice.step, n, run, left, right);
        from += run;
        n += run;
        left += run;
        right += run;
    }
}

/*
 * Reduces a decoded sound to the lowest and highest sample per part and channel, then regroups
 * those parts into the columns of a picture. A scan is driven by repeated Step calls: the first
 * runs Begin, which fixes the length and the part boundaries, and each piece decoded after that
 * goes through Take, which cuts it at those boundaries and hands the runs to Extremes. Scanner
 * state carries over between calls, so a part may span several pieces. The peaks are final only
 * once a read returns 0 and the untouched parts have been set to silence.
 */
#include "audio/Waveform.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "files/PosixFiles.h"

namespace {

// Frames read in one piece: 64 KiB of stereo samples.
constexpr long kPieceFrames = 16384;

// Sixteen 16-bit samples, for the compiler's vector instructions.
typedef int16_t Samples16 __attribute__((vector_size(32)));

// The lowest and highest of count samples taken every `lanes` samples (1 or
// 2, a power of two: the channels, interleaved) from each of the first `lanes` positions,
// joined to low[lane] and high[lane]. Sixteen samples a step, in vector
// registers: AVX2 where the processor has it.
__attribute__((target_clones("avx2", "default"))) void LaneExtremes(const int16_t* samples, long count, int lanes,
                                                                     int16_t* low, int16_t* high) {
    constexpr long kStep = 16;
    long i = 0;
    if (count >= kStep) {
        Samples16 lo, hi;
        for (int k = 0; k < kStep; ++k) lo[k] = std::numeric_limits<int16_t>::max(), hi[k] = std::numeric_limits<int16_t>::min();
        for (; i + kStep <= count; i += kStep) {
            Samples16 step;
            // Copied rather than read through a vector pointer, because samples + i need not lie
            // on a 32-byte boundary.
            std::memcpy(&step, samples + i, sizeof step);
            // Compares and selects element by element, so lo[k] gathers every sixteenth sample
            // from position k on.
            lo = step < lo ? step : lo;
            hi = step > hi ? step : hi;
        }
        for (int k = 0; k < kStep; ++k) {
            // Sixteen is a multiple of lanes, so a vector position belongs to the same channel in
            // every step: with two lanes, even k is lane 0 and odd k lane 1.
            const int lane = k & (lanes - 1);
            low[lane] = std::min(low[lane], static_cast<int16_t>(lo[k]));
            high[lane] = std::max(high[lane], static_cast<int16_t>(hi[k]));
        }
    }
    // The fewer than sixteen samples left over, or all of them in a short run. As i starts at a
    // multiple of sixteen, its low bit still gives the channel.
    for (; i < count; ++i) {
        const long lane = i & (lanes - 1);
        low[lane] = std::min(low[lane], samples[i]);
        high[lane] = std::max(high[lane], samples[i]);
    }
}

// The lowest and highest sample of each channel over frames [from, to) of
// interleaved samples, joined to low and high.
void Extremes(const int16_t* samples, int channels, long from, long to, int16_t* low, int16_t* high) {
    if (to <= from) return;
    if (channels == 1) {
        LaneExtremes(samples + from, to - from, 1, low, high);
    } else if (channels == 2) {
        LaneExtremes(samples + 2 * from, 2 * (to - from), 2, low, high);
    } else {
        // Other channel counts take the plain loop, as the lane mask does not work for a count
        // such as 3.
        for (long i = from; i < to; ++i)
            for (int c = 0; c < channels; ++c) {
                low[c] = std::min(low[c], samples[i * channels + c]);
                high[c] = std::max(high[c], samples[i * channels + c]);
            }
    }
}

}  // namespace

// Rounds down, so consecutive parts meet without gap or overlap: 10 frames in 4 parts start at 0,
// 2, 5 and 7, and part 4 gives 10, the end.
int64_t WaveformPartStart(int64_t frames, size_t parts, size_t part) {
    if (parts == 0) return 0;
    // frames * part fits: frames stays far below 2^63 / 8192.
    return static_cast<int64_t>(static_cast<__int128>(frames) * static_cast<__int128>(part) /
                                static_cast<__int128>(parts));
}

void WaveformColumnParts(size_t parts, int columns, int column, size_t& first, size_t& last) {
    first = last = 0;
    if (parts == 0 || columns <= 0 || column < 0 || column >= columns) return;
    first = parts * static_cast<size_t>(column) / static_cast<size_t>(columns);
    // With more columns than parts, both quotients can be equal; first + 1 keeps one part in the
    // column. For 3 parts in 5 columns, column 1 gets 0 and 1, so it shows part 0 again, as column
    // 0 does.
    last = std::max(first + 1, parts * static_cast<size_t>(column + 1) / static_cast<size_t>(columns));
    last = std::min(last, parts);
    first = std::min(first, last - 1);
}

void WaveformColumns(const WaveformPeaks& peaks, int columns, std::vector<int16_t>& low, std::vector<int16_t>& high) {
    const int channels = peaks.channels;
    low.assign(static_cast<size_t>(std::max(columns, 0)) * channels, 0);
    high.assign(low.size(), 0);
    if (peaks.parts == 0) return;
    for (int column = 0; column < columns; ++column) {
        size_t first = 0, last = 0;
        WaveformColumnParts(peaks.parts, columns, column, first, last);
        for (int c = 0; c < channels; ++c) {
            int16_t lo = std::numeric_limits<int16_t>::max(), hi = std::numeric_limits<int16_t>::min();
            for (size_t p = first; p < last; ++p) {
                lo = std::min(lo, peaks.low[p * channels + c]);
                hi = std::max(hi, peaks.high[p * channels + c]);
            }
            low[static_cast<size_t>(column) * channels + c] = lo;
            high[static_cast<size_t>(column) * channels + c] = hi;
        }
    }
}

CWaveformScanner::CWaveformScanner(CSoundDecoder& decoder, size_t parts) : decoder_(decoder), wantedParts_(parts) {}

// done_ is tested first so that an empty sound ends at 1. The cap covers a stream that delivers
// more frames than its stated length.
double CWaveformScanner::Progress() const {
    if (done_) return 1.0;
    if (peaks_.frames <= 0) return 0.0;
    return std::min(1.0, static_cast<double>(position_) / static_cast<double>(peaks_.frames));
}

bool CWaveformScanner::Begin() {
    begun_ = true;
    const int channels = decoder_.Channels();
    if (channels <= 0) {
        error_ = ReasonCode::NoSoundOpen;
        return false;
    }
    try {
        buffer_.resize(static_cast<size_t>(kPieceFrames) * channels);
        int64_t frames = decoder_.FrameCount();
        if (frames < 0) {
            // Counted once through: the parts need the length first.
            frames = 0;
            if (!decoder_.Seek(0)) {
                error_ = decoder_.Error();
                return false;
            }
            for (long got; (got = decoder_.Read(buffer_.data(), kPieceFrames)) != 0;) {
                if (got < 0) {
                    error_ = decoder_.Error();
                    return false;
                }
                frames += got;
            }
        }
        if (!decoder_.Seek(0)) {
            error_ = decoder_.Error();
            return false;
        }
        peaks_.channels = static_cast<uint16_t>(channels);
        peaks_.frames = frames;
        // Never more parts than frames, so that each part spans at least one frame.
        peaks_.parts = static_cast<size_t>(std::min<int64_t>(frames, static_cast<int64_t>(wantedParts_)));
        // Low starts above high. Any sample taken puts the pair in order, so a pair still inverted
        // at the end marks a part that received nothing.
        peaks_.low.assign(peaks_.parts * channels, std::numeric_limits<int16_t>::max());
        peaks_.high.assign(peaks_.parts * channels, std::numeric_limits<int16_t>::min());
    } catch (const std::bad_alloc&) {
        error_ = ReasonCode::OutOfMemory;
        return false;
    }
    part_ = 0;
    partEnd_ = WaveformPartStart(peaks_.frames, peaks_.parts, 1);
    return true;
}

void CWaveformScanner::Take(const int16_t* samples, long frames) {
    const int channels = peaks_.channels;
    long at = 0;
    while (at < frames && peaks_.parts > 0) {
        // Frames past the length the stream said belong to the last part.
        while (part_ + 1 < peaks_.parts && position_ + at >= partEnd_)
            partEnd_ = WaveformPartStart(peaks_.frames, peaks_.parts, ++part_ + 1);
        // partEnd_ counts from the start of the sound, until from the start of this piece. With
        // 40000 frames in 2 parts, the second piece begins at 16384: its first 3616 frames finish
        // part 0 and the rest go to part 1.
        const long until = part_ + 1 < peaks_.parts ? std::min<long>(frames, static_cast<long>(partEnd_ - position_)) : frames;
        Extremes(samples, channels, at, until, &peaks_.low[part_ * channels], &peaks_.high[part_ * channels]);
        at = until;
    }
    position_ += frames;
}

// True means only that the frames asked for were read; the end shows at the next read, which gives
// 0. False therefore also ends a successful scan, and callers tell the two apart by Failed().
bool CWaveformScanner::Step(long frames) {
    if (done_ || Failed()) return false;
    if (!begun_ && !Begin()) return false;
    while (frames > 0) {
        // Capped at kPieceFrames, the room buffer_ has, whatever the caller asks for.
        const long got = decoder_.Read(buffer_.data(), std::min(frames, kPieceFrames));
        if (got < 0) {
            error_ = decoder_.Error();
            return false;
        }
        if (got == 0) {
            // Parts the sound never reached (it ended before its length) are silent.
            for (size_t i = 0; i < peaks_.low.size(); ++i) {
                if (peaks_.low[i] > peaks_.high[i]) peaks_.low[i] = peaks_.high[i] = 0;
            }
            done_ = true;
            return false;
        }
        Take(buffer_.data(), got);
        frames -= got;
    }
    return true;
}

bool ScanWaveform(CSoundDecoder& decoder, WaveformPeaks& peaks, const std::atomic<bool>* stop, Reason* reason,
                  size_t parts) {
    CWaveformScanner scanner(decoder, parts);
    while (scanner.Step(kPieceFrames)) {
        if (stop != nullptr && stop->load()) {
            if (reason) *reason = ReasonCode::DecodingStopped;
            return false;
        }
    }
    if (scanner.Failed()) {
        if (reason) *reason = scanner.Error();
        return false;
    }
    // Assigned only after a complete scan, so a stopped or failed one leaves the caller's peaks as
    // they were.
    peaks = scanner.Peaks();
    return true;
}

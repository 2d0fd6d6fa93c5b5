#pragma once

// The outline of a whole sound, as a waveform draws it: the sound is split
// into parts of nearly equal length (part p of n starts at frame
// p * frames / n), and each part keeps its lowest and highest sample of
// every channel. A picture of any width then takes, for each of its
// columns, the lowest and highest of the parts the column covers.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/SoundDecoder.h"

// Parts of a waveform: fine enough for a window across any screen.
constexpr size_t kWaveformParts = 8192;

struct WaveformPeaks {
    uint16_t channels = 0;
    int64_t frames = 0;  // sample frames of the whole sound
    size_t parts = 0;    // kWaveformParts, or fewer for a sound of fewer frames
    std::vector<int16_t> low, high;  // per part and channel: [part * channels + channel]
};

// The first frame of part `part` of `parts` in a sound of `frames` frames.
int64_t WaveformPartStart(int64_t frames, size_t parts, size_t part);

// The parts a picture's column covers: from first up to, not including,
// last; at least one part when there are any.
void WaveformColumnParts(size_t parts, int columns, int column, size_t& first, size_t& last);

// The lowest and highest sample of each channel in each of `columns`
// columns across the whole sound ([column * channels + channel]).
void WaveformColumns(const WaveformPeaks& peaks, int columns, std::vector<int16_t>& low, std::vector<int16_t>& high);

// Reads a sound from its start to its end a piece at a time and sums it up:
// a worker runs it through in one go (ScanWaveform), a window that has no
// worker a piece between two rounds of its events.
class CWaveformScanner {
public:
    // The decoder is read from its first frame on; it must outlive the
    // scanner. A sound whose length the stream does not say is counted
    // first, by decoding it once.
    explicit CWaveformScanner(CSoundDecoder& decoder, size_t parts = kWaveformParts);

    // Reads up to `frames` more sample frames. False once the scan is over
    // (Done() or Failed()).
    bool Step(long frames);
    bool Done() const { return done_; }
    bool Failed() const { return static_cast<bool>(error_); }
    const Reason& Error() const { return error_; }
    // How far the scan has come, 0 to 1.
    double Progress() const;
    // The peaks, once Done().
    const WaveformPeaks& Peaks() const { return peaks_; }

private:
    bool Begin();
    void Take(const int16_t* samples, long frames);

    CSoundDecoder& decoder_;
    size_t wantedParts_;
    bool begun_ = false;
    bool done_ = false;
    Reason error_;
    WaveformPeaks peaks_;
    int64_t position_ = 0;  // frames taken
    size_t part_ = 0;       // the part the next frame falls in
    int64_t partEnd_ = 0;   // the first frame of the part after it
    std::vector<int16_t> buffer_;
};

// Scans the whole sound at once. False with the reason when it cannot be
// decoded to its end, or when stop (optional) becomes true meanwhile
// (DecodingStopped).
bool ScanWaveform(CSoundDecoder& decoder, WaveformPeaks& peaks, const std::atomic<bool>* stop = nullptr,
                  Reason* reason = nullptr, size_t parts = kWaveformParts);

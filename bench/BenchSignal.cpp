#include "BenchSignal.h"

#include <algorithm>
#include <cmath>

namespace bench {

std::vector<int16_t> MusicPcm16(uint32_t frames, uint16_t channels, uint32_t sampleRate) {
    // Four chords (A minor, F, C, G), half a second per note, roots in Hz.
    static const double kChords[4][3] = {
        {220.00, 261.63, 329.63}, {174.61, 220.00, 261.63}, {261.63, 329.63, 392.00}, {196.00, 246.94, 293.66}};
    const uint32_t noteFrames = sampleRate / 2;
    const double twoPi = 2.0 * M_PI;

    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(frames) * channels);
    double phase[3] = {0, 0, 0};
    uint32_t noise = 0x1234567u;
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t note = i / noteFrames;
        const double* chord = kChords[(note / 4) % 4];
        const double t = static_cast<double>(i % noteFrames) / noteFrames;
        const double envelope = std::min(1.0, t * 40.0) * std::exp(-2.5 * t);
        double voice[3];
        for (int v = 0; v < 3; ++v) {
            // The note an octave up on every other beat, for some movement.
            const double hz = chord[v] * ((note + v) % 2 ? 2.0 : 1.0);
            phase[v] += twoPi * hz / sampleRate;
            if (phase[v] > twoPi) phase[v] -= twoPi;
            voice[v] = std::sin(phase[v]) + 0.3 * std::sin(3.0 * phase[v]);
        }
        for (uint16_t c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double hiss = (static_cast<double>(noise >> 16) / 65535.0 - 0.5) * 0.02;
            // Voice 0 left, voice 2 right, voice 1 in the middle.
            const double pan0 = (channels == 1 || c == 0) ? 0.8 : 0.3;
            const double pan2 = (channels == 1 || c == 1) ? 0.8 : 0.3;
            const double mix = envelope * (pan0 * voice[0] + 0.6 * voice[1] + pan2 * voice[2]) * 0.3 + hiss;
            out.push_back(static_cast<int16_t>(std::lround(std::clamp(mix, -1.0, 1.0) * 32767.0)));
        }
    }
    return out;
}

}  // namespace bench

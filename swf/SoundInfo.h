#pragma once

// SOUNDINFO: how a movie starts an event sound (StartSound, StartSound2, a
// button's state change).

#include <cstdint>
#include <optional>
#include <vector>

struct EnvelopePoint {
    uint32_t position44 = 0;  // in samples at 44.1 kHz
    uint16_t leftLevel = 0;
    uint16_t rightLevel = 0;

    bool operator==(const EnvelopePoint&) const = default;
};

// SOUNDINFO: how a sound is started.
struct SoundInfo {
    bool syncStop = false;
    bool syncNoMultiple = false;
    std::optional<uint32_t> inPoint;
    std::optional<uint32_t> outPoint;
    std::optional<uint16_t> loopCount;
    std::vector<EnvelopePoint> envelope;

    bool operator==(const SoundInfo&) const = default;
};

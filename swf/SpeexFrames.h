#pragma once

// The frames of a Speex packet. A packet holds one or more 20 ms frames
// packed bit after bit, each frame a narrowband part and a wideband layer
// whose sizes follow from their mode numbers; nothing else marks where a
// frame ends. Decoders are told how many frames a packet holds by the
// container, which a movie does not have; cut into frames of their own, the
// packets decode whatever their count, and damaged data is seen here, before
// any decoder meets it.

#include <cstddef>
#include <cstdint>
#include <vector>

// Where one frame lies in its packet, in bits from the packet's start.
struct SpeexFrameBits {
    size_t begin = 0;
    size_t end = 0;
};

// Finds the frames of the packet, in order, and passes over what is no
// frame: in-band signalling, the terminator and the padding that close a
// packet, wideband layers beyond the first. A packet may be followed by more
// packets in the same bytes (each starts on a byte). False when the data is
// damaged (a mode no decoder knows, a frame cut short): frames then holds
// the frames before the damage.
bool FindSpeexFrames(const uint8_t* bytes, size_t size, std::vector<SpeexFrameBits>& frames);

// The frame as a packet of its own: its bits from the first bit of the
// first byte, closed as an encoder closes a packet (a zero bit, then ones
// up to the byte).
void CopySpeexFrame(const uint8_t* bytes, const SpeexFrameBits& frame, std::vector<uint8_t>& packet);

#pragma once

// Decoder of the SWF ADPCM scheme (SoundFormat 1): an IMA-style adaptive
// delta code of 2 to 5 bits per sample, restarted from a stored sample and
// index every 4096 frames. The bits come from a bit reader, which stands
// after the last code read once a call returns; bits past the reader's end
// read as zero.

#include <cstddef>
#include <cstdint>

#include "swf/ByteSpan.h"
#include "swf/SwfBitReader.h"

inline constexpr uint32_t kAdpcmPacketFrames = 4096;

// Decodes sampleFrames frames into buffer: interleaved (left, right),
// 16-bit little-endian samples or unsigned bytes, sampleFrames × channels ×
// (2 or 1) bytes. Nothing is read or written for 0 frames or no buffer.
void DecodeAdpcm(CSwfBitReader& bits, uint32_t sampleFrames, bool isStereo, bool is16Bit, uint8_t* buffer);

// The same in pieces: the code size field (2 to 5 bits per code), then
// whole packets (every call but the last a multiple of 4096 frames).
uint32_t ReadAdpcmCodeSize(CSwfBitReader& bits);
void DecodeAdpcmPackets(CSwfBitReader& bits, uint32_t codeSize, uint32_t sampleFrames, bool isStereo, bool is16Bit,
                        uint8_t* buffer);

// Whole sample frames of ADPCM data whose bits fit in data: the 2-bit code
// size, then packets of 4096 frames, each opening with an initial sample and
// index per channel followed by one code per channel and frame.
uint64_t AdpcmFramesHeld(ByteSpan data, uint32_t channels, bool is16Bit);

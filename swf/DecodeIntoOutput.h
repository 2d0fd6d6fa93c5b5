#pragma once

// Decoders writing into a sound's output a piece at a time, so that a long
// sound never needs more than a few hundred KiB of buffer: ADPCM whole
// packets at a time, decoded straight into the output's buffer where it has
// room; speech through libavcodec, its samples kept up to a number of frames.

#include <cstdint>
#include <vector>

#include "swf/ByteSpan.h"
#include "swf/SoundOutput.h"
#include "swf/SpeechDecoder.h"
#include "swf/SwfBitReader.h"

// Decodes sampleFrames frames of ADPCM from the bit reader's position and
// appends them; spare is a buffer of the caller's for an output that has no
// room of its own. False once the output takes nothing more.
bool AppendAdpcm(CSoundOutput& output, CSwfBitReader& bits, uint32_t sampleFrames, bool isStereo, bool is16Bit,
                 std::vector<uint8_t>& spare);

// Hands bytes to the decoder, a piece at a time unless it must take them
// whole, and appends what it gives, up to maxFrames frames. Returns the
// frames appended.
uint64_t AppendDecoded(CSoundOutput& output, CSpeechDecoder& decoder, ByteSpan bytes, uint64_t maxFrames);
// The samples the decoder still holds, up to maxFrames frames; the decoder
// is closed.
uint64_t FinishDecoding(CSoundOutput& output, CSpeechDecoder& decoder, uint64_t maxFrames);

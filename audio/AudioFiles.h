#pragma once

// Audio files as they stand in memory: whether bytes are a whole MP3, WAV,
// Ogg or FLAC file by its own structure (not merely by its first letters),
// and what its headers say of the sound. ActionScript 3 movies keep such
// files in DefineBinaryData tags and play them from there. Nothing is
// decoded or allocated; only the bytes given are looked at.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

enum class AudioFileKind : uint8_t { Mp3, Wav, Ogg, Flac };

struct AudioFileFacts {
    AudioFileKind kind = AudioFileKind::Mp3;
    uint16_t channels = 0;       // 0 when the headers do not say
    uint16_t bitsPerSample = 0;  // of the samples it decodes to (16 for MP3 and Ogg)
    uint32_t sampleRate = 0;     // Hz; 0 when the headers do not say
    uint32_t sampleFrames = 0;   // as far as the headers tell; 0 when they do not

    bool operator==(const AudioFileFacts&) const = default;
};

// The file bytes hold, or none:
// - MP3: after any ID3v2 tags, MPEG audio frames (StartsWithMpegAudio), the
//   tags at the end left aside;
// - WAV: "RIFF", a size, "WAVE", then chunks that fit, a valid "fmt " chunk
//   and after it the header of a "data" chunk;
// - Ogg: a first page of version 0 that begins a stream (and continues none),
//   lies whole in bytes and whose CRC checks;
// - FLAC: "fLaC" and a STREAMINFO block of 34 bytes with valid fields.
// Bytes that only begin like one of these ("ID3" and nothing after the tag,
// "RIFF" and no valid chunks) are none.
std::optional<AudioFileFacts> RecogniseAudioFile(std::span<const uint8_t> bytes);

// ".mp3", ".wav", ".ogg", ".flac".
const char* AudioFileExtension(AudioFileKind kind);

// The CRC of an Ogg page: CRC-32 of polynomial 0x04C11DB7, not reflected,
// starting from 0, over the page with its CRC field read as zeros.
uint32_t OggPageCrc(std::span<const uint8_t> page);

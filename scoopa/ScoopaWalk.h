#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace scoopa {

// True when the image starts with the signature of an uncompressed movie ("FWS").
bool IsUncompressedMovie(std::span<const uint8_t> image);

// The movie's file name without its folder, cut before its first '.'
// ("/m/song.final.swf" gives "song").
std::string MovieBaseName(const std::string& path);

// Receives each sound file a walk produces: its file name (no folder) and its
// content. Returning false stops the walk at once.
using SoundFileSink = std::function<bool(const std::string& fileName, std::span<const uint8_t> content)>;

// Walks the top-level tags of an uncompressed movie image and hands the sink
// every event sound as "<base>_SOUND<id>.WAV|.MP3" (its bytes from the sound
// flags on, as stored) and every non-empty sound stream as
// "<base>_StreamSound<n>.WAV|.MP3" (its blocks' bytes from offset 4 on).
// Sprites are passed over whole. Never reads outside the image: a tag that
// runs past the end, or a missing End tag, ends the walk as End does.
// Returns false only when the sink stopped the walk.
bool ExtractMovieSounds(std::span<const uint8_t> image, const std::string& baseName, const SoundFileSink& sink);

}  // namespace scoopa

#pragma once

#include <cstdint>

#include "swf/ExtractOptions.h"

// The conversion options the user sets in the Options dialog; each 0 or 1.
struct ConvertOptions {
    int32_t AutoWave2Mp3 = 1;    // the SWF batch turns every WAV file it produces into MP3
    int32_t DelWavAfterCnv = 1;  // the wave-to-MP3 batch deletes each WAV file it converted
    int32_t ExtractSpeech = 0;   // the SWF batch also writes the speech sounds (Nellymoser, Speex, G.711)
    int32_t ExtractEmbedded = 0; // the SWF batch also writes the sounds of the movies inside each movie
    int32_t WaveAsFlac = 0;      // the SWF batch writes FLAC files where it would write WAV files (not with AutoWave2Mp3)
    int32_t StreamTimeline = 0;  // the SWF batch keeps every stream in time with its frames (silence in its gaps)
    int32_t Soundtrack = 0;      // the SWF batch also writes each movie's soundtrack
    int32_t NameByExport = 0;    // a sound the movie names is written as STEM_NNN_NAME.EXT
};

// What the SWF batch asks of each extraction: the sounds beside the movie.
inline ExtractOptions ExtractOptionsOf(const ConvertOptions& options) {
    ExtractOptions extract;
    extract.toMp3 = options.AutoWave2Mp3 != 0;
    extract.speech = options.ExtractSpeech != 0;
    extract.embedded = options.ExtractEmbedded != 0;
    // The two exclude each other; where both are stored, the original option holds.
    extract.flac = options.WaveAsFlac != 0 && !extract.toMp3;
    extract.timeline = options.StreamTimeline != 0;
    extract.soundtrack = options.Soundtrack != 0;
    extract.names = options.NameByExport != 0;
    return extract;
}

// Which stored options SaveOptions writes.
enum OptionMask : unsigned {
    OPT_FOLDER = 1u << 0,   // the last folder added ("文件夹")
    OPT_CONVERT = 1u << 1,  // "AutoWave2Mp3", "DelWavAfterCnv", "ExtractSpeech", "ExtractEmbedded", "WaveAsFlac",
                            // "StreamTimeline", "Soundtrack" and "NameByExport"
};

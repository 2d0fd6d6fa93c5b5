#pragma once

// The MP3 pass of an extraction (--mp3, the option "自动转换 wave 为 mp3"):
// every WAV file produced is encoded to MP3 beside it, under the WAV's name,
// and then removed. A file that stands at the MP3 name holding exactly the
// MP3 of the WAV (an earlier run's) is taken as the sound's MP3.

#include "audio/WavToMp3.h"
#include "swf/MovieResult.h"
#include "swf/OutputNames.h"

// What one WAV record's MP3 is: encoded, or found standing. Touches files
// only, never the result: records can be taken through it side by side.
Mp3OfWav Mp3OfRecord(const SoundFileInfo& record);

// Takes what Mp3OfRecord gave for record index of result into it: the record
// names its MP3 (the WAV file is removed, and the MP3 given to the sound in
// names, when given), or stays WAV and is reported.
void TakeMp3(MovieResult& result, size_t index, const Mp3OfWav& mp3, COutputNames* names = nullptr);

// Encodes every WAV record of result to MP3, in the order of the list. An
// existing file at the MP3 name is never replaced: unless it holds exactly
// that MP3, the sound then stays WAV and is reported, as is one the encoder
// refused.
void ConvertWavsToMp3(MovieResult& result, COutputNames* names = nullptr);

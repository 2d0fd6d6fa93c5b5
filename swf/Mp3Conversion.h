#pragma once

// The MP3 pass of an extraction (--mp3, the option "自动转换 wave 为 mp3"):
// every WAV file produced is encoded to MP3 beside it and then removed.

#include "swf/MovieResult.h"

// Encodes every WAV record of result to MP3, in the order of the list; the
// records then name the MP3 files. An existing file at the MP3 name is never
// replaced: the sound then stays WAV and is reported, as is one the encoder
// refused.
void ConvertWavsToMp3(MovieResult& result);

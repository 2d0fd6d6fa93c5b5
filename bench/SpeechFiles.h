#pragma once

#include <string>

namespace bench {

// Writes the files of the speech comparison into dir: nelly-stream.swf, ten
// minutes of 22,050 Hz Nellymoser made by libavcodec's encoder, as a sound
// stream of 6,460 blocks (eight 64-byte packets, 2,048 frames, a block), and
// nelly-stream.flv, the same packets as the audio tags of an FLV file, which
// ffmpeg decodes; and nelly-event.swf, the same ten minutes as one event
// sound.
void WriteSpeechFiles(const std::string& dir);

}  // namespace bench

/*
 * Supplies a table of inputs that are not MP3 files, each with a name, its bytes and the refusal
 * expected for it. CliWordsOf turns that refusal into the message expected from the command line,
 * so one table can serve checks of the code and of the text. Each call of NotMp3Files builds the
 * contents afresh in memory.
 */
#pragma once

// Files that a merge of MP3 files must refuse: what users drop among their
// MP3 files, and bytes that only look like the start of an MP3 file.

#include <string>
#include <vector>

#include "audio/MergeMp3Files.h"
#include "files/Reason.h"
#include "support/Mp3Writer.h"
#include "support/SwfWriter.h"
#include "support/WavWriter.h"

namespace testsupport {

struct NotMp3File {
    const char* name;
    Bytes bytes;
    ReasonCode refusal;
};

// What sonfex-cli says of such a file.
inline const char* CliWordsOf(ReasonCode refusal) {
    switch (refusal) {
        case ReasonCode::EmptyNotMp3: return "empty, not an MP3 file";
        case ReasonCode::NoMpegFrames: return "not an MP3 file: it holds no MPEG audio frames";
        case ReasonCode::NoMpegFramesAfterTag: return "not an MP3 file: no MPEG audio frames follow its ID3v2 tag";
        default: return "";
    }
}

inline std::vector<NotMp3File> NotMp3Files() {
    auto text = [](const std::string& words) { return Bytes(words.begin(), words.end()); };
    Bytes notes;
    for (int i = 0; i < 100; ++i) PutText(notes, "Notes on the sounds of the game, line by line.\n");
    WavSpec wav;
    wav.samples = SinePcm16(4410, 2, 44100);
    SwfWriter movie;
    // The movie carries four real MPEG frames, 1152 * 4 sample frames in all, yet a refusal is
    // expected, since they lie inside another format.
    movie.Tag(kTagDefineSound, DefineMp3SoundBody(1, SoundFlags(kFormatMp3, kRate44k, true, true), 1152 * 4, 0,
                                                  Mp3Frames(4, 1)))
        .End();
    // Sync bytes at every even offset but no valid header: the third byte, 0xFF, gives the
    // unusable bit rate index 15 and sample rate index 3.
    Bytes repeated;
    for (int i = 0; i < 5000; ++i) Append(repeated, {0xFF, 0xFB});
    using R = ReasonCode;
    // NoMpegFramesAfterTag is expected only where a whole ID3v2 tag comes first; the bare letters
    // "ID3" do not count as one. A single valid frame is not enough either: in the row with one
    // header and the repeated bytes, the next frame would start at byte 417, which is 0xFB and no
    // sync.
    return {
        {"text", notes, R::NoMpegFrames},
        {"a WAV file", BuildWav(wav), R::NoMpegFrames},
        {"a movie with an MP3 sound", movie.Build(false), R::NoMpegFrames},
        {"a compressed movie", movie.Build(true), R::NoMpegFrames},
        {"empty", {}, R::EmptyNotMp3},
        {"zero-filled", Bytes(100000, 0), R::NoMpegFrames},
        {"ID3 and nothing after", text("ID3"), R::NoMpegFrames},
        {"an ID3v2 tag and nothing after", Id3v2Tag(3, "title"), R::NoMpegFramesAfterTag},
        {"an ID3v2 tag, then zeros", Concat({Id3v2Tag(4, "title"), Bytes(5000, 0)}), R::NoMpegFramesAfterTag},
        {"0xFF 0xFB repeated", repeated, R::NoMpegFrames},
        {"a frame header, then 0xFF 0xFB repeated", Concat({{0xFF, 0xFB, 0x90, 0x64}, repeated}), R::NoMpegFrames},
        {"an ID3v1 tag alone", Id3v1Tag("title"), R::NoMpegFrames},
        {"one frame, then other bytes", Concat({Mp3Frame(kMpeg1Layer3, 1), text("and then some")}), R::NoMpegFrames},
    };
}

}  // namespace testsupport

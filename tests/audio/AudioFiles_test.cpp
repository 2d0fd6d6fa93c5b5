// Audio files as movies keep them in binary data: each kind told by its own
// structure, with what its headers say; bytes that only begin like one are
// none. One row a file.
#include <cctype>
#include <optional>

#include <gtest/gtest.h>

#include "audio/AudioFiles.h"
#include "support/AudioFileWriters.h"
#include "support/FlacWriter.h"
#include "support/Mp3Writer.h"
#include "support/OggVorbisEncoder.h"
#include "support/SpeechCodecs.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace {

// A tenth of a second of a 440 Hz tone, 22050 Hz mono.
std::vector<int16_t> Tone() { return SpeechTone(2205, 1, 22050); }

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Here dataBytes counts bytes, not sample frames, so a row has to divide: 400 bytes of 16-bit
// stereo are 400 / (2 * 2) = 100 frames, while 512 bytes of 8-bit mono are 512.
Bytes Wav(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits, size_t dataBytes) {
    WavSpec spec;
    spec.formatTag = formatTag;
    spec.channels = channels;
    spec.sampleRate = rate;
    spec.bitsPerSample = bits;
    spec.samples = Bytes(dataBytes, 0x40);
    return BuildWav(spec);
}

// Takes its own copy, and at() throws on an offset outside it. The offsets the rows pass are fixed
// places in each format: in a WAV file 8 is the first letter of "WAVE" and 22 the channel count,
// in an Ogg page 4 is the version and 22 the first CRC byte, in FLAC 4 is the first metadata
// block's type.
Bytes Changed(Bytes bytes, size_t at, uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// One file and what must be found in it. Empty facts mean that the bytes must be taken for no
// audio file at all, which differs from a known container with unknown contents: Ogg of another
// codec still has facts, with 0 channels and a rate of 0.
struct Row {
    const char* name;
    Bytes bytes;
    std::optional<AudioFileFacts> facts;
};

// GoogleTest finds this by the type's namespace, so it has to stand beside Row; a failure then
// shows the row's name rather than a dump of the struct.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class AudioFiles : public testing::TestWithParam<Row> {};

TEST_P(AudioFiles, AreToldByTheirStructure) {
    const Row& row = GetParam();
    // Compares two optionals: they match when both are empty, or when both hold facts that are
    // equal.
    EXPECT_EQ(RecogniseAudioFile(row.bytes), row.facts);
}

using K = AudioFileKind;

const FlacStreamInfo kFlac = {};
// Starts from the defaults so that a row states only the fields it is about. The parameter is a
// plain function pointer, so the lambdas passed here cannot capture anything.
FlacStreamInfo FlacWith(void (*change)(FlacStreamInfo&)) {
    FlacStreamInfo info;
    change(info);
    return info;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AudioFiles,
    testing::Values(
        // MP3: frames, with tags before and after.
        Row{"MP3 frames", Mp3Frames(5, 1), AudioFileFacts{K::Mp3, 2, 16, 44100, 5 * 1152}},
        Row{"MP3 of ID3v2 and frames", Concat({Id3v2Tag(3, "jump", 20), Mp3Frames(4, 2)}),
            AudioFileFacts{K::Mp3, 2, 16, 44100, 4 * 1152}},
        Row{"MP3 of two frames and an ID3v1 tag", Concat({Mp3Frames(2, 3, kMpeg2Layer3), Id3v1Tag("short")}),
            AudioFileFacts{K::Mp3, 1, 16, 22050, 2 * 576}},
        Row{"an ID3v2 tag alone", Id3v2Tag(4, "no sound"), std::nullopt},
        Row{"ID3 and then text", Concat({Id3v2Tag(3, "t"), Text("and then some text, no frames at all")}), std::nullopt},
        Row{"the letters ID3", Text("ID3 stands for identify an MP3"), std::nullopt},
        Row{"one frame header and junk", Concat({Bytes{0xFF, 0xFB, 0x90, 0x64}, Bytes(600, 0)}), std::nullopt},
        // WAV: the RIFF structure and its format chunk.
        Row{"PCM WAV", Wav(1, 2, 22050, 16, 400), AudioFileFacts{K::Wav, 2, 16, 22050, 100}},
        Row{"mu-law WAV", Wav(7, 1, 8000, 8, 512), AudioFileFacts{K::Wav, 1, 8, 8000, 512}},
        Row{"WAV of data cut short", [] {
                // The header still claims 1000 bytes of data, but only 500 bytes of file are left.
                // After the 44 bytes before the samples that makes 456 frames of 8-bit mono: the
                // count follows what is there, not what is claimed.
                Bytes wav = Wav(1, 1, 11025, 8, 1000);
                wav.resize(500);
                return wav;
            }(), AudioFileFacts{K::Wav, 1, 8, 11025, 500 - 44}},
        Row{"RIFF and nothing valid after", Concat({Text("RIFF"), Bytes{100, 0, 0, 0}, Text("WAVE"), Bytes(40, 0xEE)}),
            std::nullopt},
        Row{"RIFF of AVI", Changed(Wav(1, 1, 8000, 8, 100), 8, 'A'), std::nullopt},
        Row{"WAV of no channels", Changed(Wav(1, 1, 8000, 8, 100), 22, 0), std::nullopt},
        Row{"data before the format", [] {
                // The data chunk follows "WAVE" directly and no format chunk comes at all, so
                // nothing says how the samples are to be read.
                Bytes wav = Text("RIFF");
                PutU32(wav, 60);
                PutText(wav, "WAVEdata");
                PutU32(wav, 4);
                Append(wav, Bytes(4, 1));
                return wav;
            }(), std::nullopt},
        // Ogg: a whole first page whose CRC checks, as libvorbis's stream and the test's own writer have it.
        Row{"Ogg Vorbis by libvorbis", EncodeOggVorbis(Tone(), 1, 22050), AudioFileFacts{K::Ogg, 1, 16, 22050, 2205}},
        Row{"Ogg Vorbis", OggVorbisFile(2, 44100, 88200), AudioFileFacts{K::Ogg, 2, 16, 44100, 88200}},
        Row{"Ogg of another codec", OggPage(0x02, 1, 0, 0, Bytes(30, 9)), AudioFileFacts{K::Ogg, 0, 16, 0, 0}},
        Row{"Ogg with its CRC wrong", Changed(OggVorbisFile(2, 44100, 88200), 22, 0x55), std::nullopt},
        Row{"Ogg page continuing a stream", OggPage(0x01, 1, 0, 0, Bytes(30, 9)), std::nullopt},
        Row{"Ogg page of version 1", Changed(OggPage(0x02, 1, 0, 0, Bytes(30, 9)), 4, 1), std::nullopt},
        Row{"Ogg page cut short", [] {
                // 40 bytes keep the whole fixed page header of 27 bytes, but not the 30-byte
                // Vorbis identification packet behind it, so the page begins properly and then
                // lacks part of its body.
                Bytes page = OggVorbisFile(1, 8000, 10);
                page.resize(40);
                return page;
            }(), std::nullopt},
        Row{"the letters OggS", Text("OggS is where an Ogg page begins, but not here"), std::nullopt},
        // FLAC: its STREAMINFO.
        Row{"FLAC by libFLAC", EncodeFlac(Tone(), 1, 22050), AudioFileFacts{K::Flac, 1, 16, 22050, 2205}},
        Row{"FLAC", FlacFile(kFlac), AudioFileFacts{K::Flac, 2, 16, 44100, 44100}},
        Row{"FLAC of 24 bits at 96 kHz", FlacFile(FlacWith([](FlacStreamInfo& i) {
                i.sampleRate = 96000;
                i.bitsPerSample = 24;
                i.channels = 6;
                // More than 32 bits can hold (4294967295), though STREAMINFO has 36 bits for it;
                // the expected frame count is therefore held at UINT32_MAX instead of wrapping
                // round.
                i.samples = 5000000000ull;
            })),
            AudioFileFacts{K::Flac, 6, 24, 96000, UINT32_MAX}},
        Row{"FLAC of a block size below 16", FlacFile(FlacWith([](FlacStreamInfo& i) { i.minBlock = i.maxBlock = 8; })),
            std::nullopt},
        Row{"FLAC of a rate of 0", FlacFile(FlacWith([](FlacStreamInfo& i) { i.sampleRate = 0; })), std::nullopt},
        Row{"FLAC whose first block is not STREAMINFO", Changed(FlacFile(kFlac), 4, 0x84), std::nullopt},
        Row{"the letters fLaC", Text("fLaC"), std::nullopt},
        // And none of them.
        Row{"raw PCM", Pcm16(std::vector<int16_t>(300, 1000)), std::nullopt},
        Row{"nothing", Bytes{}, std::nullopt}),
    [](const testing::TestParamInfo<Row>& info) {
        std::string name;
        // GoogleTest takes only letters, digits and underscores in these names, so "PCM WAV"
        // becomes PCM_WAV. Names must still differ after that, or the suite cannot be registered.
        // The cast matters because isalnum is undefined for negative char values.
        for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace

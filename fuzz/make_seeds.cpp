// Writes the seed corpora of the two fuzzers with the project's writers:
//   sonfex-fuzz-seeds EXTRACT_DIR WAV_DIR
// Extract seeds are small movies, each once with each first byte (0: WAV
// output, 1: with the MP3 conversion; speech movies also with 2 and 3, their
// extraction asked for, and cut movies with 4, read leniently; movies holding
// movies with 0, 8 and 9, their embedded movies searched, and 12 too when
// cut); WAV seeds are small WAV files of every layout the reader accepts, and
// a few it refuses.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "support/AdpcmEncoder.h"
#include "support/SpeechCodecs.h"
#include "support/SwfWriter.h"
#include "support/WavWriter.h"

using namespace testsupport;

namespace {

Bytes Tone(uint32_t frames, bool stereo) { return SinePcm16(frames, stereo ? 2 : 1, 11025, 700.0, 0.6); }

// Turns the tone's bytes into the samples the ADPCM encoder takes, low byte first: 0x34 0x12
// becomes 0x1234, and 0xFF 0xFF becomes -1. Stereo samples stay interleaved, left and right in
// turn.
std::vector<int16_t> ToneSamples(uint32_t frames, bool stereo) {
    const Bytes b = Tone(frames, stereo);
    std::vector<int16_t> s(b.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return s;
}

// frames counts sample pairs for stereo, so the same count goes into the sound's header whatever
// the number of channels.
Bytes Adpcm(uint32_t frames, bool stereo, int codeSize) {
    return EncodeAdpcm(ToneSamples(frames, stereo), stereo ? 2 : 1, codeSize);
}

// A few bytes that look like the start of an MPEG 1 Layer III frame.
Bytes FakeMp3(size_t size) {
    // The filler depends only on the position, so each run writes the same seeds: at position 4 it
    // is 148, at position 7 it is 259 cut to 3. A size below 4 still gives these four bytes.
    Bytes b = {0xFF, 0xFB, 0x90, 0x64};
    while (b.size() < size) b.push_back(static_cast<uint8_t>(b.size() * 37));
    return b;
}

std::vector<std::pair<std::string, SwfWriter>> Movies() {
    // The names become parts of file names in main, so two movies with one name would share one
    // path.
    std::vector<std::pair<std::string, SwfWriter>> movies;
    const uint8_t pcm8 = SoundFlags(kFormatRaw, kRate11k, false, false);
    const uint8_t pcm16s = SoundFlags(kFormatRawLE, kRate22k, true, true);
    const uint8_t mp3 = SoundFlags(kFormatMp3, kRate44k, true, true);

    movies.push_back({"empty", SwfWriter().End()});
    // The declared counts match the data: 40 frames of 8-bit mono are 40 bytes, here at the
    // midpoint 0x80, and 10 frames of 16-bit stereo are 40 bytes as well.
    movies.push_back({"pcm-event", SwfWriter()
                                       .Tag(kTagDefineSound, DefineSoundBody(1, pcm8, 40, Bytes(40, 0x80)))
                                       .Tag(kTagDefineSound, DefineSoundBody(2, pcm16s, 10, Tone(10, true)))
                                       .End()});
    // These are the four code sizes that ADPCM in SWF allows. Sizes 2 and 4 are made stereo, 3 and
    // 5 mono, so both layouts are covered without doubling the seeds.
    for (int codeSize = 2; codeSize <= 5; ++codeSize) {
        const bool stereo = codeSize % 2 == 0;
        const uint8_t flags = SoundFlags(kFormatAdpcm, kRate11k, true, stereo);
        movies.push_back({"adpcm-event-" + std::to_string(codeSize),
                          SwfWriter().Tag(kTagDefineSound, DefineSoundBody(1, flags, 50, Adpcm(50, stereo, codeSize))).End()});
    }
    // Sounds longer than one 4096-frame packet, and 8-bit ADPCM.
    movies.push_back({"adpcm-event-long", SwfWriter()
                                              .Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatAdpcm, kRate5k, true, false),
                                                                                    4200, Adpcm(4200, false, 2)))
                                              .End()});
    // Built by hand as one stereo packet, with an initial sample and step index for each channel.
    AdpcmPacket packet8;
    packet8.initialSamples = {128, 100};
    packet8.initialIndexes = {10, 40};
    // Multiplying by 5 and keeping three bits runs through 0, 5, 2, 7, 4, 1, 6, 3, so all eight
    // 3-bit codes occur. The 40 codes are 20 for each channel; with the initial sample that makes
    // the 21 frames declared below.
    for (uint32_t i = 0; i < 40; ++i) packet8.codes.push_back((i * 5) & 7);
    const Bytes adpcm8 = RawAdpcm(3, {packet8}, false);
    const uint8_t flags8 = SoundFlags(kFormatAdpcm, kRate11k, false, true);
    // The same packet serves as an event sound and as a stream block, so one seed reaches both
    // ways of reading 8-bit ADPCM.
    movies.push_back({"adpcm8", SwfWriter()
                                    .Tag(kTagDefineSound, DefineSoundBody(1, flags8, 21, adpcm8))
                                    .Tag(kTagSoundStreamHead2, SoundStreamHeadBody(flags8, 21))
                                    .Tag(kTagSoundStreamBlock, adpcm8)
                                    .End()});
    // 1152 is the number of samples in one MPEG 1 Layer III frame, which is what the data pretends
    // to be.
    movies.push_back({"mp3-event", SwfWriter().Tag(kTagDefineSound, DefineMp3SoundBody(1, mp3, 1152, 0, FakeMp3(40))).End()});

    const uint8_t adpcmStream = SoundFlags(kFormatAdpcm, kRate5k, true, true);
    // Each block starts an ADPCM packet of its own, so the second can be decoded without the state
    // left by the first.
    movies.push_back({"adpcm-stream", SwfWriter()
                                          .Tag(kTagSoundStreamHead, SoundStreamHeadBody(adpcmStream, 20))
                                          .Tag(kTagSoundStreamBlock, Adpcm(20, true, 4))
                                          .Tag(kTagShowFrame, {})
                                          .Tag(kTagSoundStreamBlock, Adpcm(20, true, 4))
                                          .Tag(kTagShowFrame, {})
                                          .End()});
    movies.push_back({"pcm-stream", SwfWriter()
                                        .Tag(kTagSoundStreamHead2, SoundStreamHeadBody(pcm16s, 8))
                                        .Tag(kTagSoundStreamBlock, Tone(8, true))
                                        .Tag(kTagSoundStreamBlock, Tone(8, true), true)
                                        .End()});
    // The second block declares no samples although it carries 20 bytes of data, so the count and
    // the presence of data disagree on purpose in this seed.
    movies.push_back({"mp3-stream", SwfWriter()
                                        .Tag(kTagSoundStreamHead, SoundStreamHeadBody(mp3, 1152, true, 0))
                                        .Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(1152, 0, FakeMp3(30)))
                                        .Tag(kTagSoundStreamBlock, Mp3StreamBlockBody(0, 0, FakeMp3(20)))
                                        .End()});

    // A sprite with its own stream and event sound inside a timeline stream.
    Bytes inner = EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(pcm8, 4));
    // The fill bytes differ between the sprite's stream (0x90), its event sound (0x70) and the
    // outer timeline (0x40 and 0xC0), so data put into the wrong sound can be recognised.
    Append(inner, EncodeTag(kTagSoundStreamBlock, Bytes(4, 0x90)));
    Append(inner, EncodeTag(kTagDefineSound, DefineSoundBody(3, pcm8, 6, Bytes(6, 0x70))));
    // The SWF format does not allow a sprite definition inside a sprite. This one holds nothing
    // but its end tag.
    Bytes nested = EncodeTag(kTagDefineSprite, DefineSpriteBody(5, 1, EncodeTag(kTagEnd, {})));
    Append(inner, nested);
    Append(inner, EncodeTag(kTagEnd, {}));
    // The outer stream has one block before the sprite and one after it, so a reader has to keep
    // its state across the sprite's own stream head and blocks.
    movies.push_back({"sprite", SwfWriter()
                                    .Tag(kTagSoundStreamHead, SoundStreamHeadBody(pcm8, 4))
                                    .Tag(kTagSoundStreamBlock, Bytes(4, 0x40))
                                    .Tag(kTagDefineSprite, DefineSpriteBody(4, 1, inner))
                                    .Tag(kTagSoundStreamBlock, Bytes(4, 0xC0))
                                    .Tag(kTagProtect, {})
                                    .End()});
    return movies;
}

// Movies of the speech formats, each as an event sound and as a stream in a
// sprite, made by libavcodec's encoders.
std::vector<std::pair<std::string, SwfWriter>> SpeechMovies() {
    // The format, rate index and stereo flag go into the movie's sound flags, while the kind, rate
    // and channel count go to the encoder. Both halves of a row must describe the same sound:
    // A-law has stereo set and 2 channels, kRate11k and 11025.
    struct Kind {
        const char* name;
        uint8_t format;
        uint8_t rateIndex;
        bool stereo;
        SpeechKind kind;
        uint32_t rate;
        int channels;
    };
    // The 16 kHz and 8 kHz Nellymoser formats and Speex have a rate fixed by the format itself, so
    // their rate index is 0 and says nothing about the real rate.
    const Kind kinds[] = {
        {"nelly16k", kFormatNelly16k, 0, false, SpeechKind::Nellymoser, 16000, 1},
        {"nelly8k", kFormatNelly8k, 0, false, SpeechKind::Nellymoser, 8000, 1},
        {"nelly11k", kFormatNelly, kRate11k, false, SpeechKind::Nellymoser, 11025, 1},
        {"speex", kFormatSpeex, 0, false, SpeechKind::Speex, 16000, 1},
        {"alaw", kFormatALaw, kRate11k, true, SpeechKind::ALaw, 11025, 2},
        {"mulaw", kFormatMuLaw, kRate5k, false, SpeechKind::MuLaw, 5512, 1},
    };
    std::vector<std::pair<std::string, SwfWriter>> movies;
    for (const Kind& k : kinds) {
        // Speex at 16 kHz works in frames of 320 samples, and 960 is exactly three. For
        // Nellymoser, whose blocks hold 256 samples, 600 ends partway through the third block.
        const uint32_t frames = k.kind == SpeechKind::Speex ? 960 : 600;
        const std::vector<Bytes> packets =
            EncodeSpeech(k.kind, k.rate, k.channels, SpeechTone(frames, k.channels, k.rate), 2);
        const uint8_t flags = SoundFlags(k.format, k.rateIndex, true, k.stereo);
        // The stream reuses the packets of the event sound, one packet to a block, whereas the
        // event sound below gets them joined into one run of bytes.
        Bytes sprite = EncodeTag(kTagSoundStreamHead2, SoundStreamHeadBody(flags, 256));
        for (const Bytes& packet : packets) Append(sprite, EncodeTag(kTagSoundStreamBlock, packet));
        Append(sprite, EncodeTag(kTagEnd, {}));
        // The sound, id 1, is named twice, by the export and by the symbol class, and the sprite,
        // id 2, only by the export. Id 0 in a symbol class stands for the movie's main class.
        movies.push_back({std::string("speech-") + k.name,
                          SwfWriter()
                              .Tag(kTagDefineSound, DefineSoundBody(1, flags, frames, Joined(packets)))
                              .Tag(kTagDefineSprite, DefineSpriteBody(2, 1, sprite))
                              .Tag(kTagExportAssets, NamesBody({{1, "voice"}, {2, "clip"}}))
                              .Tag(kTagSymbolClass, NamesBody({{0, "Main"}, {1, "sounds.Voice"}}))
                              .End()});
    }
    return movies;
}

// Movies holding movies in DefineBinaryData tags: FWS, CWS and ZWS ones two
// levels deep with sounds, streams and sprites; a chain nested past the
// depth bound; data that only looks like a movie; a damaged one.
std::vector<std::pair<std::string, Bytes>> EmbeddedMovies() {
    const uint8_t pcm8 = SoundFlags(kFormatRaw, kRate11k, false, false);
    const uint8_t mp3 = SoundFlags(kFormatMp3, kRate44k, true, true);
    // Returns a finished tag with its header, so the result goes into a movie through Raw and not
    // through Tag.
    auto binary = [](uint16_t id, const Bytes& data) { return EncodeTag(kTagDefineBinaryData, DefineBinaryDataBody(id, data)); };
    Bytes sprite = EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(pcm8, 4));
    Append(sprite, EncodeTag(kTagSoundStreamBlock, Bytes(4, 0x90)));
    Append(sprite, EncodeTag(kTagEnd, {}));
    // The movies are built from the inside out, because each one is plain data to the movie around
    // it. This one is LZMA compressed, goes into the zlib compressed middle as id 9, and that goes
    // into an uncompressed movie as id 5.
    const Bytes innermost = SwfWriter().Tag(kTagDefineSound, DefineMp3SoundBody(3, mp3, 1152, 0, FakeMp3(30))).End().Build(Compression::Lzma);
    const Bytes middle = SwfWriter()
                             .Tag(kTagDefineSound, DefineSoundBody(2, pcm8, 12, Bytes(12, 0x60)))
                             .Tag(kTagDefineSprite, DefineSpriteBody(4, 1, sprite))
                             .Raw(binary(9, innermost))
                             .End()
                             .Build(Compression::Zlib);
    // Its sound has id 1, as has the sound of the movie around it in the first seed: ids count
    // within one movie only.
    const Bytes plain = SwfWriter().Tag(kTagDefineSound, DefineSoundBody(1, pcm8, 8, Bytes(8, 0x30))).End().Build(Compression::None);

    std::vector<std::pair<std::string, Bytes>> movies;
    movies.push_back({"embedded", SwfWriter()
                                      .Tag(kTagDefineSound, DefineSoundBody(1, pcm8, 10, Bytes(10, 0x50)))
                                      .Raw(binary(5, middle))
                                      .Raw(binary(6, plain))
                                      .End()
                                      .Build(Compression::None)});
    Bytes chain = plain;
    // Each round wraps the result of the last one, so the chain ends as 21 movies with the plain
    // one 20 levels below the outermost. Leaving all of them uncompressed keeps the nesting
    // visible in the bytes.
    for (int level = 0; level < 20; ++level) {
        chain = SwfWriter().Tag(kTagDefineSound, DefineSoundBody(1, pcm8, 4, Bytes(4, 0x20))).Raw(binary(1, chain)).End().Build(Compression::None);
    }
    movies.push_back({"embedded-chain", chain});
    // Only the inner movie is cut. Losing the last 20 bytes takes its zlib checksum and the end of
    // its compressed data, while the movie around it and the plain one after it stay whole.
    Bytes cutMiddle = middle;
    cutMiddle.resize(cutMiddle.size() - 20);
    movies.push_back({"embedded-cut", SwfWriter().Raw(binary(5, cutMiddle)).Raw(binary(6, plain)).End().Build(Compression::Zlib)});
    // Three pieces of data start with a movie's signature and then fail: one stops after three
    // bytes, and two declare a length of 100 but have no valid compressed data behind it. The real
    // movie comes last, so it is found only by a search that goes on after them.
    movies.push_back({"embedded-look-alikes", SwfWriter()
                                                  .Raw(binary(1, {'F', 'W', 'S'}))
                                                  .Raw(binary(2, {'C', 'W', 'S', 10, 100, 0, 0, 0, 'n', 'o'}))
                                                  .Raw(binary(3, {'Z', 'W', 'S', 10, 100, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0, 0, 0, 0}))
                                                  .Raw(binary(4, plain))
                                                  .End()
                                                  .Build(Compression::None)});
    return movies;
}

std::vector<std::pair<std::string, Bytes>> Wavs() {
    std::vector<std::pair<std::string, Bytes>> wavs;
    auto add = [&](const std::string& name, WavSpec spec) { wavs.push_back({name, BuildWav(spec)}); };
    // Four sample sizes with one and two channels make eight files, pcm8-1 to pcm32-2.
    for (uint16_t bits : {8, 16, 24, 32}) {
        for (uint16_t channels : {1, 2}) {
            WavSpec spec;
            spec.channels = channels;
            spec.bitsPerSample = bits;
            spec.sampleRate = bits == 8 ? 8000 : 22050;
            // 300 frames each: 24-bit stereo takes 300 * 2 * 3 = 1800 bytes.
            spec.samples = Bytes(size_t(300) * channels * (bits / 8));
            // The product wraps at 256, so index 20 gives 260 - 256 = 4. As 13 is odd, all 256
            // byte values occur before the pattern repeats.
            for (size_t i = 0; i < spec.samples.size(); ++i) spec.samples[i] = static_cast<uint8_t>(i * 13);
            add("pcm" + std::to_string(bits) + "-" + std::to_string(channels), spec);
        }
    }
    // The base of most of the files below. Each variant is a copy with one thing changed, so a
    // difference in behaviour points to that one change.
    WavSpec tone;
    tone.samples = SinePcm16(1200, 2, 44100);
    add("tone", tone);
    WavSpec fact = tone;
    // The four bytes are 0x04B0 with the low byte first, which is 1200, the number of frames in
    // the tone.
    fact.chunksBeforeData = {{"fact", Bytes{0xB0, 0x04, 0, 0}}};
    add("fact", fact);
    WavSpec fmt18 = tone;
    fmt18.fmtSize = 18;
    add("fmt18", fmt18);
    // A 17-byte format chunk and its pad byte: the 18-byte one, its size field 17.
    Bytes fmt17 = BuildWav(fmt18);
    // The size field follows the 12-byte RIFF header and the 4-byte chunk name, so its low byte is
    // at offset 16. An odd chunk is padded to an even length: 17 bytes and the pad end where 18
    // did, and the next chunk stays in its place.
    fmt17[16] = 17;
    wavs.push_back({"fmt17-pad", fmt17});
    WavSpec slowRate = tone;
    // Below the lowest sampling rate MP3 knows, which is 8000.
    slowRate.sampleRate = 1000;
    add("rate-1000", slowRate);
    WavSpec trailing = tone;
    // A reader that took everything up to the end of the file as samples would read this chunk as
    // sound.
    trailing.chunksAfterData = {{"LIST", Bytes(10, 'x')}};
    add("trailing", trailing);
    WavSpec empty;
    add("empty-data", empty);
    WavSpec listFirst = tone;
    // The data chunk does not directly follow the format chunk here, so a reader has to step over
    // chunks by their sizes.
    listFirst.chunksBeforeData = {{"LIST", Bytes(4, 'y')}};
    add("list-before-data", listFirst);
    return wavs;
}

void Write(const std::string& path, const Bytes& bytes) { WriteFile(path, bytes); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EXTRACT_DIR WAV_DIR\n", argv[0]);
        return 2;
    }
    try {
        for (const auto& [name, movie] : Movies()) {
            // Three compressions and two selectors make six files of each movie, such as
            // pcm-event.bin and pcm-event-cws-mp3.bin.
            const std::pair<Compression, const char*> forms[] = {
                {Compression::None, ""}, {Compression::Zlib, "-cws"}, {Compression::Lzma, "-zws"}};
            for (const auto& [compression, suffix] : forms) {
                for (uint8_t selector : {0, 1}) {
                    // The fuzzer takes the first byte as its options and the rest as the movie, so
                    // the selector has to come before the movie's bytes.
                    Bytes input = {selector};
                    Append(input, movie.Build(compression));
                    Write(std::string(argv[1]) + "/" + name + suffix + (selector ? "-mp3" : "") + ".bin", input);
                }
            }
        }
        for (const auto& [name, movie] : SpeechMovies()) {
            for (uint8_t selector : {0, 1, 2, 3}) {
                Bytes input = {selector};
                Append(input, movie.Build(Compression::None));
                Write(std::string(argv[1]) + "/" + name + "-" + std::to_string(selector) + ".bin", input);
            }
            // Cut short, for lenient loading: the file, and a compressed stream that ends early.
            for (const auto& [compression, suffix] : {std::pair{Compression::None, "fws"}, std::pair{Compression::Zlib, "cws"}}) {
                // 6 is 2 + 4: speech extraction and lenient loading together.
                Bytes input = {6};
                Bytes file = movie.Build(compression);
                // Keeps the first two thirds, so 900 bytes become 600. The header is left as it
                // was built and still states the full length.
                file.resize(file.size() * 2 / 3);
                Append(input, file);
                Write(std::string(argv[1]) + "/" + name + "-cut-" + suffix + ".bin", input);
            }
        }
        for (const auto& [name, movie] : EmbeddedMovies()) {
            // 0 leaves the embedded movies unsearched, 8 searches them, 9 adds the MP3 conversion
            // (8 + 1) and 12 lenient loading (8 + 4). These movies are already built, so each has
            // just its own compression.
            for (uint8_t selector : {0, 8, 9, 12}) {
                Bytes input = {selector};
                Append(input, movie);
                Write(std::string(argv[1]) + "/" + name + "-" + std::to_string(selector) + ".bin", input);
            }
        }
        // A WAV seed is the bare file, with no selector byte in front.
        for (const auto& [name, wav] : Wavs()) Write(std::string(argv[2]) + "/" + name + ".wav", wav);
    } catch (const std::exception& e) {
        // The first failure ends the run with status 1, and the seeds written before it stay.
        // Status 2 is kept for a wrong number of arguments.
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}

/*
 * Builds in memory the SWF movies, WAV images and MP3 data that benchmarks run on, from samples or
 * MP3 bytes passed in or, for the game movies, from a generated signal. A stream movie gets its
 * header and stream head first, then for each movie frame an optional sound block followed by a
 * ShowFrame tag, and End closes it. Event sounds go in as single DefineSound tags, cut and encoded
 * by the same small helpers. Movies made of very many tags are collected in one byte buffer and
 * added with a single Raw call. The functions share constants but no mutable state, so they can be
 * called in any order.
 */
#include "BenchMovies.h"

#include <algorithm>
#include <stdexcept>

#include <lame/lame.h>

#include "BenchSignal.h"
#include "Mp3Frames.h"
#include "support/AdpcmEncoder.h"
#include "support/WavWriter.h"

namespace bench {

using testsupport::Bytes;
using testsupport::SwfWriter;

namespace {

// Starts a 44.1 kHz, 16-bit stereo stream movie and leaves it open: the caller adds the blocks and
// ShowFrame tags and then calls End. The head has to come before the first block, because it tells
// a reader how to decode the blocks.
SwfWriter StreamMovie(uint8_t format, uint32_t blocks, bool withLatencySeek) {
    // The frame count in a SWF header has 16 bits, so a larger number would wrap in the cast
    // below. At 12 frames a second the limit is about 91 minutes.
    if (blocks > 0xFFFF) throw std::length_error("too many frames for one movie");
    SwfWriter movie;
    movie.FrameRate(0, kFramesPerSecond).FrameCount(static_cast<uint16_t>(blocks));
    const uint8_t flags = testsupport::SoundFlags(format, testsupport::kRate44k, true, true);
    // The latency seek field belongs to the stream head of MP3 only, so the ADPCM and PCM movies
    // pass false here.
    movie.Tag(testsupport::kTagSoundStreamHead2,
              testsupport::SoundStreamHeadBody(flags, kBlockFrames, withLatencySeek, 0));
    return movie;
}

// Rounds up so that a partial block at the end still counts: with 3675 frames a block, 3675 frames
// give 1 block, 3676 give 2 and none give 0.
uint32_t BlockCount(size_t frames) { return static_cast<uint32_t>((frames + kBlockFrames - 1) / kBlockFrames); }

// Stream block b of interleaved stereo samples. Every block holds the head's
// frame count, so the last one is padded with silence.
std::vector<int16_t> StereoBlock(const std::vector<int16_t>& stereo, uint32_t b) {
    std::vector<int16_t> block(2 * kBlockFrames, 0);
    const size_t first = size_t(b) * kBlockFrames;
    // Sizes are in sample frames, hence the division by 2. Block b must lie below BlockCount, or
    // the unsigned subtraction wraps. For 5000 frames and b = 1, first is 3675 and count is 1325,
    // which leaves 2350 frames of zeros.
    const size_t count = std::min<size_t>(kBlockFrames, stereo.size() / 2 - first);
    std::copy_n(stereo.begin() + 2 * first, 2 * count, block.begin());
    return block;
}

}  // namespace

// The pointer must lead to frames times channels interleaved values. They are copied because the
// encoder takes a vector, which lets callers pass a slice of a longer signal.
Bytes AdpcmData(const int16_t* samples, uint32_t frames, bool isStereo, int codeSize) {
    const int channels = isStereo ? 2 : 1;
    return testsupport::EncodeAdpcm(std::vector<int16_t>(samples, samples + size_t(frames) * channels), channels,
                                    codeSize);
}

// Each block is encoded by a call of its own, so the encoding of one block takes nothing from the
// block before it.
SwfWriter AdpcmStreamMovie(const std::vector<int16_t>& stereo, int codeSize) {
    const uint32_t blocks = BlockCount(stereo.size() / 2);
    SwfWriter movie = StreamMovie(testsupport::kFormatAdpcm, blocks, false);
    for (uint32_t b = 0; b < blocks; ++b) {
        const std::vector<int16_t> block = StereoBlock(stereo, b);
        movie.Tag(testsupport::kTagSoundStreamBlock, AdpcmData(block.data(), kBlockFrames, true, codeSize));
        movie.Tag(testsupport::kTagShowFrame, {});
    }
    return movie.End();
}

// Has the same layout as AdpcmStreamMovie but with uncompressed blocks: 3675 stereo frames of 16
// bits make 14,700 bytes each.
SwfWriter PcmStreamMovie(const std::vector<int16_t>& stereo) {
    const uint32_t blocks = BlockCount(stereo.size() / 2);
    SwfWriter movie = StreamMovie(testsupport::kFormatRawLE, blocks, false);
    for (uint32_t b = 0; b < blocks; ++b) {
        movie.Tag(testsupport::kTagSoundStreamBlock, testsupport::Pcm16(StereoBlock(stereo, b)));
        movie.Tag(testsupport::kTagShowFrame, {});
    }
    return movie.End();
}

// Spreads whole MP3 frames over movie frames of another length, going through the song repeat
// times. The frames are assumed to be equally long, since the first one's sample count sets the
// timing of them all.
SwfWriter Mp3StreamMovie(const Bytes& mp3, uint32_t repeat) {
    const std::vector<Mp3Frame> frames = SplitMp3Frames(mp3);
    // An empty list would make front() below undefined and the modulo in the loop a division by
    // zero.
    if (frames.empty()) throw std::runtime_error("no MP3 frames");
    const uint32_t samplesPerFrame = frames.front().samples;
    const size_t total = frames.size() * repeat;
    // Rounding up here guarantees that the last MP3 frame starts before the end of the last block,
    // so the loop places every frame.
    const uint32_t blocks = BlockCount(total * samplesPerFrame);
    SwfWriter movie = StreamMovie(testsupport::kFormatMp3, blocks, true);

    // Block b carries the frames that start before the end of movie frame b
    // (SeekSamples 0: nothing here plays the movie).
    size_t next = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
        const uint64_t blockEnd = uint64_t(b + 1) * kBlockFrames;
        Bytes data;
        uint16_t sampleCount = 0;
        // With 1152 samples a frame and 3675 a block, block 0 takes the frames starting at 0,
        // 1152, 2304 and 3456, so it says 4608 samples. Block 1 ends at 7350 and takes those at
        // 4608, 5760 and 6912, so it says 3456.
        while (next < total && uint64_t(next) * samplesPerFrame < blockEnd) {
            const Mp3Frame& f = frames[next % frames.size()];
            data.insert(data.end(), mp3.begin() + f.offset, mp3.begin() + f.offset + f.size);
            sampleCount = static_cast<uint16_t>(sampleCount + f.samples);
            ++next;
        }
        movie.Tag(testsupport::kTagSoundStreamBlock, testsupport::Mp3StreamBlockBody(sampleCount, 0, data));
        movie.Tag(testsupport::kTagShowFrame, {});
    }
    return movie.End();
}

// Here the movie's frame rate follows the MP3 frames instead: each block holds exactly one, and
// there is no spreading as in Mp3StreamMovie.
SwfWriter Mp3FramePerBlockMovie(const Bytes& mp3, uint32_t repeat) {
    const std::vector<Mp3Frame> frames = SplitMp3Frames(mp3);
    if (frames.empty()) throw std::runtime_error("no MP3 frames");
    const size_t total = frames.size() * repeat;
    const uint8_t flags = testsupport::SoundFlags(testsupport::kFormatMp3, testsupport::kRate44k, true, true);
    SwfWriter movie;
    // 44100 / 1152 = 38.28 frames per second, 8.8 fixed point. A movie of more
    // than 65535 frames says 65535, as ffmpeg writes it.
    movie.FrameRate(72, 38).FrameCount(static_cast<uint16_t>(std::min<size_t>(total, 0xFFFF)));
    movie.Tag(testsupport::kTagSoundStreamHead2,
              testsupport::SoundStreamHeadBody(flags, static_cast<uint16_t>(frames.front().samples), true, 0));
    Bytes tags;
    for (size_t i = 0; i < total; ++i) {
        const Mp3Frame& f = frames[i % frames.size()];
        const Bytes data(mp3.begin() + f.offset, mp3.begin() + f.offset + f.size);
        testsupport::Append(tags, testsupport::EncodeTag(testsupport::kTagSoundStreamBlock,
                                            testsupport::Mp3StreamBlockBody(static_cast<uint16_t>(f.samples), 0, data)));
        testsupport::Append(tags, testsupport::EncodeTag(testsupport::kTagShowFrame, {}));
    }
    return movie.Raw(tags).End();
}

// Encodes one stream head and copies it, so the movie has many streams declared and neither a
// block nor a ShowFrame.
SwfWriter EmptyStreamsMovie(uint32_t heads) {
    const Bytes head = testsupport::EncodeTag(
        testsupport::kTagSoundStreamHead,
        testsupport::SoundStreamHeadBody(testsupport::SoundFlags(testsupport::kFormatRaw, testsupport::kRate44k, true, true),
                                         kBlockFrames));
    Bytes tags;
    tags.reserve(size_t(heads) * head.size());
    for (uint32_t i = 0; i < heads; ++i) testsupport::Append(tags, head);
    SwfWriter movie;
    return movie.Raw(tags).End();
}

// One stream head, then the same one-byte block over and over, with no ShowFrame between. The head
// declares 8-bit mono with one sample a block, which is what the single byte holds; 0x80 is
// silence in unsigned 8-bit sound.
SwfWriter TinyBlocksMovie(uint32_t blocks) {
    const Bytes block = testsupport::EncodeTag(testsupport::kTagSoundStreamBlock, {0x80});
    Bytes tags;
    tags.reserve(size_t(blocks) * block.size());
    for (uint32_t i = 0; i < blocks; ++i) testsupport::Append(tags, block);
    SwfWriter movie;
    movie.Tag(testsupport::kTagSoundStreamHead,
              testsupport::SoundStreamHeadBody(
                  testsupport::SoundFlags(testsupport::kFormatRaw, testsupport::kRate5k, false, false), 1));
    return movie.Raw(tags).End();
}

// The samples are interleaved by channel; fields of the spec that are not set here keep their
// defaults.
Bytes Wav16(const std::vector<int16_t>& samples, uint16_t channels, uint32_t sampleRate) {
    testsupport::WavSpec spec;
    spec.channels = channels;
    spec.sampleRate = sampleRate;
    spec.samples = testsupport::Pcm16(samples);
    return testsupport::BuildWav(spec);
}

// Wraps complete zlib-compressed movies, each with one short ADPCM sound, in DefineBinaryData
// tags, so a reader has to unpack every inner movie to reach its sound.
SwfWriter EmbeddedMoviesMovie(const std::vector<int16_t>& stereo, uint32_t movies) {
    const uint8_t flags = testsupport::SoundFlags(testsupport::kFormatAdpcm, testsupport::kRate44k, true, true);
    constexpr uint32_t kFrames = kSampleRate / 4;  // a quarter of a second each
    // Counts whole quarter seconds; a shorter rest at the end is not used. One second of music
    // gives 4 stretches, so the movie with i = 4 takes stretch 0 again. Zero stretches would make
    // that modulo a division by zero.
    const uint32_t stretches = static_cast<uint32_t>(stereo.size() / 2 / kFrames);
    if (stretches == 0) throw std::length_error("too few samples for one embedded movie");
    SwfWriter movie;
    for (uint32_t i = 0; i < movies; ++i) {
        const int16_t* samples = stereo.data() + size_t(i % stretches) * kFrames * 2;
        const Bytes inner = SwfWriter()
                                .Tag(testsupport::kTagDefineSound,
                                     testsupport::DefineSoundBody(1, flags, kFrames, AdpcmData(samples, kFrames, true, 4)))
                                .End()
                                .Build(testsupport::Compression::Zlib);
        // Ids start at 1 and have 16 bits, so they stay distinct for up to 65535 movies.
        movie.Tag(testsupport::kTagDefineBinaryData,
                  testsupport::DefineBinaryDataBody(static_cast<uint16_t>(i + 1), inner));
    }
    return movie.End();
}

// Repeats one identical tag, id included, so the work for a reader lies in the number of inner
// movies and not in their content.
SwfWriter TinyEmbeddedMoviesMovie(uint32_t movies) {
    // 28 bytes: the least the probe of a movie's header takes.
    const Bytes inner = SwfWriter().Rect(0, 0, 0, 0).Tag(testsupport::kTagProtect, Bytes(11, 0)).End().Image();
    const Bytes tag = testsupport::EncodeTag(testsupport::kTagDefineBinaryData, testsupport::DefineBinaryDataBody(1, inner));
    Bytes tags;
    tags.reserve(size_t(movies) * tag.size());
    for (uint32_t i = 0; i < movies; ++i) testsupport::Append(tags, tag);
    SwfWriter movie;
    return movie.Raw(tags).End();
}

// Puts the whole signal in one DefineSound, encoded in a single call. There is no stream head and
// no timeline, so nothing divides the sound into blocks.
SwfWriter AdpcmEventMovie(const std::vector<int16_t>& stereo, int codeSize) {
    SwfWriter movie;
    const uint32_t frames = static_cast<uint32_t>(stereo.size() / 2);
    const uint8_t flags = testsupport::SoundFlags(testsupport::kFormatAdpcm, testsupport::kRate44k, true, true);
    movie.Tag(testsupport::kTagDefineSound,
              testsupport::DefineSoundBody(1, flags, frames, AdpcmData(stereo.data(), frames, true, codeSize)));
    return movie.End();
}

namespace {

// In movie frames: at 12 a second, each ten seconds end with one second without a block.
constexpr uint32_t kGapEvery = 120;
constexpr uint32_t kGapFrames = 12;

// The gap closes each period: frames 0 to 107 carry sound, 108 to 119 do not, and 120 starts anew.
bool InGap(uint32_t frame) { return frame % kGapEvery >= kGapEvery - kGapFrames; }

Bytes Show() { return testsupport::EncodeTag(testsupport::kTagShowFrame, {}); }

// Mono samples at rate: every step-th frame of the left side of stereo music.
std::vector<int16_t> MonoAt(const std::vector<int16_t>& stereo, size_t from, size_t frames, size_t step) {
    std::vector<int16_t> mono;
    // The index is even and so is the size of a stereo signal, so wrapping round at the end still
    // lands on a left sample. Samples are skipped without filtering: a step of 4 takes 44.1 kHz to
    // 11 kHz. The signal must not be empty.
    for (size_t i = 0; i < frames; ++i) mono.push_back(stereo[2 * (from + i * step) % stereo.size()]);
    return mono;
}

}  // namespace

// Encodes interleaved samples with LAME in chunks. The settings must be made before
// lame_init_params, and encoding can start only after it; the handle belongs to this call and is
// closed on the failure path as well.
Bytes EncodeMp3(const std::vector<int16_t>& samples, int channels, uint32_t sampleRate, int kbps) {
    lame_global_flags* gfp = lame_init();
    if (!gfp) throw std::runtime_error("lame_init failed");
    lame_set_num_channels(gfp, channels);
    lame_set_in_samplerate(gfp, static_cast<int>(sampleRate));
    lame_set_brate(gfp, kbps);
    if (channels == 1) lame_set_mode(gfp, MONO);
    if (lame_init_params(gfp) < 0) {
        lame_close(gfp);
        throw std::runtime_error("lame_init_params failed");
    }
    Bytes out;
    // LAME asks for 1.25 times the samples plus 7200 bytes in the worst case: 89,120 for a chunk
    // of 65,536, well within this 1 MiB.
    std::vector<unsigned char> buffer(1 << 20);
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    std::vector<short> left(1 << 16), right(1 << 16);
    constexpr size_t kChunk = 1 << 16;
    for (size_t at = 0; at < frames; at += kChunk) {
        const int n = static_cast<int>(std::min(kChunk, frames - at));
        for (int i = 0; i < n; ++i) {
            left[i] = samples[(at + i) * channels];
            // For stereo this is the second value of the frame; for mono channels - 1 is 0, so
            // both sides get the same sample.
            right[i] = samples[(at + i) * channels + channels - 1];
        }
        const int bytes = lame_encode_buffer(gfp, left.data(), right.data(), n, buffer.data(), static_cast<int>(buffer.size()));
        if (bytes < 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
    }
    // LAME holds back samples until it can fill a frame. The flush writes out what is left;
    // without it the end of the sound would be missing.
    const int bytes = lame_encode_flush(gfp, buffer.data(), static_cast<int>(buffer.size()));
    if (bytes > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
    lame_close(gfp);
    return out;
}

namespace {

// Indexed by the rate code that also goes into the sound flags, so a rateIndex has to be 0 to 3.
constexpr uint32_t kRates[4] = {5512, 11025, 22050, 44100};

// The music-like signal from a start of its own (a whole number of notes
// in, so that the sounds of a movie differ).
std::vector<int16_t> GameSignal(uint32_t frames, int channels, uint32_t rate, uint32_t start) {
    // Generates start frames too many and cuts them off the front, which leaves exactly the frames
    // asked for. The start counts frames, so the cut is multiplied by the channels: 11,025 frames
    // of stereo are 22,050 values.
    std::vector<int16_t> signal = MusicPcm16(frames + start, static_cast<uint16_t>(channels), rate);
    signal.erase(signal.begin(), signal.begin() + static_cast<ptrdiff_t>(size_t(start) * channels));
    return signal;
}

}  // namespace

SwfWriter GappedAdpcmStreamMovie(const std::vector<int16_t>& stereo) {
    const uint32_t blocks = BlockCount(stereo.size() / 2);
    SwfWriter movie = StreamMovie(testsupport::kFormatAdpcm, blocks, false);
    // The two counters run apart: frame counts movie frames, and b moves on only when a block is
    // written. The gaps therefore delay the music without dropping any of it: block 107 is in
    // frame 107, block 108 in frame 120.
    for (uint32_t frame = 0, b = 0; b < blocks; ++frame) {
        if (!InGap(frame)) {
            const std::vector<int16_t> block = StereoBlock(stereo, b++);
            movie.Tag(testsupport::kTagSoundStreamBlock, AdpcmData(block.data(), kBlockFrames, true, 4));
        }
        movie.Tag(testsupport::kTagShowFrame, {});
    }
    return movie.End();
}

// Layers several kinds of timed sound over ten minutes: a looped event sound, a sprite with a
// stream of its own, effects started by sprites that come and go, and a main stream with gaps. A
// reader must place each one in time to mix them.
SwfWriter CartoonMovie(const std::vector<int16_t>& stereo, const Bytes& mp3Music, uint32_t mp3Frames) {
    using namespace testsupport;
    constexpr uint32_t kFrames = 600 * kFramesPerSecond;
    // 22050 / 12 is 1837.5, so the integer division is followed by + 1 to round up.
    constexpr uint32_t kDialogueBlock = 22050 / kFramesPerSecond + 1;  // 1838
    // All characters share one id space: the music is 1, the effects 10 to 12, the walk cycle 20
    // and the effect sprites 30 to 32. A new one needs an id outside these.
    SwfWriter movie;
    movie.FrameRate(0, kFramesPerSecond).FrameCount(kFrames);
    // The music: one minute, looped for ten.
    movie.Tag(kTagDefineSound, DefineMp3SoundBody(1, SoundFlags(kFormatMp3, kRate44k, true, true), mp3Frames, 0, mp3Music));
    // Three effects, a second each at 11 kHz.
    for (uint16_t e = 0; e < 3; ++e) {
        // The effects start at seconds 7, 18 and 29 of the music. 11,025 samples with a step of 4
        // cover 44,100 source frames, which is one second.
        const std::vector<int16_t> effect = MonoAt(stereo, 44100u * (7 + 11 * e), 11025, 4);
        movie.Tag(kTagDefineSound,
                  DefineSoundBody(static_cast<uint16_t>(10 + e), SoundFlags(kFormatAdpcm, kRate11k, true, false), 11025,
                                  EncodeAdpcm(effect, 1, 4)));
    }
    // The walk cycle: 24 frames of an 11 kHz mono stream of its own.
    Bytes walk;
    Append(walk, EncodeTag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatAdpcm, kRate11k, true, false), 919)));
    for (uint32_t f = 0; f < 24; ++f) {
        // 3676 is 919 times the step of 4, so each block goes on exactly where the one before
        // stopped. Changing the block size means changing both.
        Append(walk, EncodeTag(kTagSoundStreamBlock, EncodeAdpcm(MonoAt(stereo, 44100u * 3 + f * 3676, 919, 4), 1, 4)));
        Append(walk, Show());
    }
    // This End closes the sprite's own timeline; the movie's follows at the very end.
    Append(walk, EncodeTag(kTagEnd, {}));
    movie.Tag(kTagDefineSprite, DefineSpriteBody(20, 24, walk));
    // The effect sprite: its first frame starts one effect with a fade.
    for (uint16_t e = 0; e < 3; ++e) {
        TestSoundInfo fade;
        // Envelope positions count at 44.1 kHz whatever the rate of the sound, so the second point
        // is at one second, the effect's end. There the left side has faded to silence and the
        // right to half.
        fade.envelope = {{0, 32768, 32768}, {44100, 0, 16384}};
        Bytes fx;
        Append(fx, EncodeTag(kTagStartSound, StartSoundBody(static_cast<uint16_t>(10 + e), fade)));
        for (uint32_t f = 0; f < 12; ++f) Append(fx, Show());
        Append(fx, EncodeTag(kTagEnd, {}));
        movie.Tag(kTagDefineSprite, DefineSpriteBody(static_cast<uint16_t>(30 + e), 12, fx));
    }
    TestSoundInfo loops;
    loops.loopCount = 10;
    // These tags stand before the first ShowFrame, so the music and the walk cycle both begin with
    // the first movie frame.
    movie.Tag(kTagStartSound, StartSoundBody(1, loops)).Tag(kTagPlaceObject2, PlaceObject2Body(1, 20));
    movie.Tag(kTagSoundStreamHead, SoundStreamHeadBody(SoundFlags(kFormatAdpcm, kRate22k, true, true), kDialogueBlock));
    uint32_t dialogue = 0;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        // Every 24 frames one effect sprite is placed and, 12 frames later, removed, just as its
        // 12 frames have run and it would loop. Frame 30 places sprite 31 at depth 101; frame 42
        // computes the same depth, 101, and removes it. Each turn has a depth of its own, from 100
        // to 399.
        if (frame % 24 == 6) {
            movie.Tag(kTagPlaceObject2, PlaceObject2Body(static_cast<uint16_t>(100 + frame / 24), static_cast<uint16_t>(30 + frame / 24 % 3)));
        } else if (frame % 24 == 18) {
            movie.Tag(kTagRemoveObject2, RemoveObject2Body(static_cast<uint16_t>(100 + frame / 24)));
        }
        if (!InGap(frame)) {
            const std::vector<int16_t> block = [&] {
                std::vector<int16_t> half;
                for (uint32_t i = 0; i < kDialogueBlock; ++i) {
                    // Takes every second frame for 22 kHz and wraps at the end of the music. The
                    // modulo is over frames, and the last factor of 2 turns the frame into the
                    // index of its left sample: block 1 starts at frame 3676, index 7352.
                    const size_t at = (size_t(dialogue) * kDialogueBlock + i) * 2 % (stereo.size() / 2) * 2;
                    half.push_back(stereo[at]);
                    half.push_back(stereo[at + 1]);
                }
                return half;
            }();
            // Counts blocks written, not movie frames, so the dialogue resumes after a gap where
            // it broke off.
            ++dialogue;
            movie.Tag(kTagSoundStreamBlock, AdpcmData(block.data(), kDialogueBlock, true, 4));
        }
        movie.Tag(kTagShowFrame, {});
    }
    return movie.End();
}

// Places one sprite 10,000 times, each instance starting the same sound. The flag decides whether
// they all sit on stage together from the first frame or follow each other one a frame.
SwfWriter CrowdMovie(const std::vector<int16_t>& stereo, bool allAtOnce) {
    using namespace testsupport;
    constexpr uint32_t kFrames = 16000;
    constexpr uint32_t kPlaced = 10000;
    SwfWriter movie;
    movie.FrameRate(0, kFramesPerSecond).FrameCount(kFrames);
    // 5512 samples at 22 kHz last a quarter of a second; the step of 2 halves the 44.1 kHz source.
    movie.Tag(kTagDefineSound, DefineSoundBody(1, SoundFlags(kFormatAdpcm, kRate22k, true, false), 5512,
                                               EncodeAdpcm(MonoAt(stereo, 0, 5512, 2), 1, 4)));
    Bytes sprite;
    // The sprite is two frames long and a sprite's timeline loops, so the sound starts again every
    // second frame for as long as an instance stays on stage.
    Append(sprite, EncodeTag(kTagStartSound, StartSoundBody(1)));
    Append(sprite, Show());
    Append(sprite, Show());
    Append(sprite, EncodeTag(kTagEnd, {}));
    movie.Tag(kTagDefineSprite, DefineSpriteBody(5, 2, sprite));
    Bytes tags;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        if (allAtOnce && frame == 0) {
            for (uint32_t i = 0; i < kPlaced; ++i) Append(tags, EncodeTag(kTagPlaceObject2, PlaceObject2Body(static_cast<uint16_t>(i + 1), 5)));
        } else if (!allAtOnce && frame < kPlaced) {
            Append(tags, EncodeTag(kTagPlaceObject2, PlaceObject2Body(static_cast<uint16_t>(frame + 1), 5)));
            // Frame 24 places depth 25 and removes depth 1, so no more than 24 instances are shown
            // at a time. Removal ends with the placing, so the last 24 stay on stage to the end of
            // the movie.
            if (frame >= 24) Append(tags, EncodeTag(kTagRemoveObject2, RemoveObject2Body(static_cast<uint16_t>(frame + 1 - 24))));
        }
        Append(tags, Show());
    }
    return movie.Raw(tags).End();
}

// Writes event sounds in list order with ids from 1, and after them the stream, wherever it stood
// in the list.
SwfWriter GameMovie(const std::vector<GameSound>& sounds) {
    using Kind = GameSound::Kind;
    SwfWriter movie;
    movie.FrameRate(0, kFramesPerSecond);
    uint16_t id = 1;
    const GameSound* stream = nullptr;
    for (const GameSound& sound : sounds) {
        if (sound.kind == Kind::AdpcmStream || sound.kind == Kind::Mp3Stream) {
            if (stream) throw std::invalid_argument("one stream a movie");
            stream = &sound;
            continue;
        }
        const uint32_t rate = kRates[sound.rateIndex];
        const uint32_t frames = static_cast<uint32_t>(sound.seconds * rate);
        const int channels = sound.stereo ? 2 : 1;
        // Each id moves the start by half a second: sound 1 starts 0.5 s into the signal and sound
        // 2 at 1 s.
        const std::vector<int16_t> samples = GameSignal(frames, channels, rate, uint32_t(id) * rate / 2);
        const uint16_t soundId = id++;
        switch (sound.kind) {
        case Kind::AdpcmEvent:
            movie.Tag(testsupport::kTagDefineSound,
                      testsupport::DefineSoundBody(soundId,
                                                   testsupport::SoundFlags(testsupport::kFormatAdpcm, sound.rateIndex, true, sound.stereo),
                                                   frames, AdpcmData(samples.data(), frames, sound.stereo, 4)));
            break;
        case Kind::PcmEvent:
            movie.Tag(testsupport::kTagDefineSound,
                      testsupport::DefineSoundBody(soundId,
                                                   testsupport::SoundFlags(testsupport::kFormatRawLE, sound.rateIndex, true, sound.stereo),
                                                   frames, testsupport::Pcm16(samples)));
            break;
        // The stream kinds have left the loop body above, so what arrives here is encoded as MP3.
        default:
            movie.Tag(testsupport::kTagDefineSound,
                      testsupport::DefineMp3SoundBody(soundId,
                                                      testsupport::SoundFlags(testsupport::kFormatMp3, sound.rateIndex, true, sound.stereo),
                                                      frames, 0, EncodeMp3(samples, channels, rate, sound.stereo ? 128 : 64)));
            break;
        }
    }
    if (!stream) return movie.End();

    const bool mp3 = stream->kind == Kind::Mp3Stream;
    // An MP3 stream is written as 44.1 kHz stereo whatever its entry says; an ADPCM stream keeps
    // its own rate and channels.
    const uint8_t rateIndex = mp3 ? uint8_t{testsupport::kRate44k} : stream->rateIndex;
    const bool stereo = mp3 || stream->stereo;
    const uint32_t rate = kRates[rateIndex];
    // Rounds down: 3675 frames at 44.1 kHz, but 1837 at 22 kHz, where the exact value is 1837.5.
    // The block count below is taken from the rounded size, so no samples are lost.
    const uint32_t blockFrames = rate / kFramesPerSecond;
    const uint32_t frames = static_cast<uint32_t>(stream->seconds * rate);
    const uint32_t blocks = (frames + blockFrames - 1) / blockFrames;
    if (blocks > 0xFFFF) throw std::length_error("too many frames for one movie");
    movie.FrameCount(static_cast<uint16_t>(blocks));
    const int channels = stereo ? 2 : 1;
    std::vector<int16_t> samples = GameSignal(frames, channels, rate, uint32_t(id) * rate / 2);
    // The ADPCM loop reads blockFrames frames through a raw pointer for every block, so the signal
    // has to be a whole number of blocks long.
    samples.resize(size_t(blocks) * blockFrames * channels, 0);  // the last block padded with silence
    const uint8_t format = mp3 ? testsupport::kFormatMp3 : testsupport::kFormatAdpcm;
    movie.Tag(testsupport::kTagSoundStreamHead2,
              testsupport::SoundStreamHeadBody(testsupport::SoundFlags(format, rateIndex, true, stereo),
                                               static_cast<uint16_t>(blockFrames), mp3, 0));
    if (!mp3) {
        for (uint32_t b = 0; b < blocks; ++b) {
            movie.Tag(testsupport::kTagSoundStreamBlock,
                      AdpcmData(samples.data() + size_t(b) * blockFrames * channels, blockFrames, stereo, 4));
            movie.Tag(testsupport::kTagShowFrame, {});
        }
        return movie.End();
    }
    // Block b carries the MP3 frames that start before the end of movie frame b.
    const Bytes encoded = EncodeMp3(samples, 2, rate, 128);
    const std::vector<Mp3Frame> mp3Frames = SplitMp3Frames(encoded);
    size_t next = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
        const uint64_t blockEnd = uint64_t(b + 1) * blockFrames;
        Bytes data;
        uint16_t sampleCount = 0;
        // The bound must be tested before the element is read. Frames are not repeated here: once
        // they run out, the remaining blocks are written with no data and a count of 0, and MP3
        // frames that start after the last movie frame's end are left out.
        while (next < mp3Frames.size() && uint64_t(next) * mp3Frames[next].samples < blockEnd) {
            const Mp3Frame& f = mp3Frames[next++];
            data.insert(data.end(), encoded.begin() + f.offset, encoded.begin() + f.offset + f.size);
            sampleCount = static_cast<uint16_t>(sampleCount + f.samples);
        }
        movie.Tag(testsupport::kTagSoundStreamBlock, testsupport::Mp3StreamBlockBody(sampleCount, 0, data));
        movie.Tag(testsupport::kTagShowFrame, {});
    }
    return movie.End();
}

}  // namespace bench

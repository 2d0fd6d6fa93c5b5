#include "audio/Mp3Silence.h"

#include <algorithm>

namespace {

// Layer III bit rates in kbit/s by index; 0 is the free format, which a
// frame of known size does not use.
constexpr uint32_t kBitRatesMpeg1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr uint32_t kBitRatesMpeg2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// The rates of MPEG 1 by sampling frequency index; MPEG 2 halves them, 2.5
// quarters them.
constexpr uint32_t kSampleRatesMpeg1[3] = {44100, 48000, 32000};

constexpr uint8_t kHeaderBytes = 4;

}  // namespace

uint32_t Mp3FrameSamples(MpegVersion version) { return version == MpegVersion::Mpeg1 ? 1152 : 576; }

std::vector<uint8_t> SilentMp3Frame(const Mp3SilenceFormat& format) {
    const bool mpeg1 = format.version == MpegVersion::Mpeg1;
    const uint32_t divisor = mpeg1 ? 1 : format.version == MpegVersion::Mpeg2 ? 2 : 4;
    int rateIndex = -1;
    for (int i = 0; i < 3; ++i) {
        if (kSampleRatesMpeg1[i] / divisor == format.sampleRate) rateIndex = i;
    }
    if (rateIndex < 0) return {};

    const bool mono = format.mode == Mp3ChannelMode::Mono;
    const uint32_t sideInfoBytes = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    // Bytes a frame takes: 144 (MPEG 1) or 72 (MPEG 2 and 2.5) times the bit
    // rate over the sample rate, rounded down without a padding byte.
    const uint32_t perKbit = mpeg1 ? 144000 : 72000;
    const uint32_t* bitRates = mpeg1 ? kBitRatesMpeg1 : kBitRatesMpeg2;
    int bitRateIndex = 1;
    while (bitRateIndex < 14 && perKbit * bitRates[bitRateIndex] / format.sampleRate < kHeaderBytes + sideInfoBytes) {
        ++bitRateIndex;
    }
    const uint32_t frameBytes = perKbit * bitRates[bitRateIndex] / format.sampleRate;

    const uint8_t versionBits = mpeg1 ? 3 : format.version == MpegVersion::Mpeg2 ? 2 : 0;
    std::vector<uint8_t> frame(frameBytes, 0);
    frame[0] = 0xFF;                                         // frame sync
    frame[1] = static_cast<uint8_t>(0xE0 | versionBits << 3  // sync, version
                                    | 1 << 1                 // Layer III
                                    | 1);                    // no CRC
    frame[2] = static_cast<uint8_t>(bitRateIndex << 4 | rateIndex << 2);
    frame[3] = static_cast<uint8_t>(static_cast<uint8_t>(format.mode) << 6);
    return frame;
}

CSilenceOwed::CSilenceOwed(uint32_t sampleRate, uint32_t frameRate256, uint32_t pieceFrames)
    : perMovieFrame_(uint64_t{sampleRate} * 256),
      perPiece_(uint64_t{std::max<uint32_t>(pieceFrames, 1)} * std::max<uint32_t>(frameRate256, 1)) {}

uint64_t CSilenceOwed::AddMovieFrames(uint64_t movieFrames) {
    // Whole pieces of the frames added first, so that a long gap cannot
    // overflow what is carried.
    const uint64_t whole = movieFrames / perPiece_;
    const uint64_t rest = movieFrames % perPiece_;
    owed_ += rest * perMovieFrame_;
    const uint64_t pieces = whole * perMovieFrame_ + owed_ / perPiece_;
    owed_ %= perPiece_;
    return pieces;
}

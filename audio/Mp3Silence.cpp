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
constexpr uint8_t kCrcBytes = 2;
// How far back main_data_begin reaches: 9 bits in MPEG 1, 8 in MPEG 2 and 2.5.
constexpr size_t kLongestReservoir = 511;

uint32_t SideInfoBytes(const MpegFrameHeader& header) {
    const bool mono = header.channelMode == MpegChannelMode::Mono;
    return header.version == MpegVersion::Mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
}

// Where a Layer III frame's side information begins.
uint32_t SideInfoAt(const MpegFrameHeader& header) { return kHeaderBytes + (header.hasCrc ? kCrcBytes : 0); }

}  // namespace

uint32_t Mp3FrameSamples(MpegVersion version) { return version == MpegVersion::Mpeg1 ? 1152 : 576; }

std::vector<uint8_t> SilentMp3Frame(const Mp3SilenceFormat& format, std::span<const uint8_t> reservoir) {
    const bool mpeg1 = format.version == MpegVersion::Mpeg1;
    const uint32_t divisor = mpeg1 ? 1 : format.version == MpegVersion::Mpeg2 ? 2 : 4;
    int rateIndex = -1;
    for (int i = 0; i < 3; ++i) {
        if (kSampleRatesMpeg1[i] / divisor == format.sampleRate) rateIndex = i;
    }
    if (rateIndex < 0) return {};

    const bool mono = format.mode == MpegChannelMode::Mono;
    const uint32_t sideInfoBytes = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    // Bytes a frame takes: 144 (MPEG 1) or 72 (MPEG 2 and 2.5) times the bit
    // rate over the sample rate, rounded down without a padding byte.
    const uint32_t perKbit = mpeg1 ? 144000 : 72000;
    const uint32_t* bitRates = mpeg1 ? kBitRatesMpeg1 : kBitRatesMpeg2;
    const size_t needed = kHeaderBytes + sideInfoBytes + reservoir.size();
    int bitRateIndex = 1;
    while (bitRateIndex < 14 && perKbit * bitRates[bitRateIndex] / format.sampleRate < needed) ++bitRateIndex;
    const uint32_t frameBytes = perKbit * bitRates[bitRateIndex] / format.sampleRate;
    if (frameBytes < needed) return {};

    const uint8_t versionBits = mpeg1 ? 3 : format.version == MpegVersion::Mpeg2 ? 2 : 0;
    std::vector<uint8_t> frame(frameBytes, 0);
    frame[0] = 0xFF;                                         // frame sync
    frame[1] = static_cast<uint8_t>(0xE0 | versionBits << 3  // sync, version
                                    | 1 << 1                 // Layer III
                                    | 1);                    // no CRC
    frame[2] = static_cast<uint8_t>(bitRateIndex << 4 | rateIndex << 2);
    frame[3] = static_cast<uint8_t>(static_cast<uint8_t>(format.mode) << 6);
    std::copy(reservoir.begin(), reservoir.end(), frame.end() - static_cast<ptrdiff_t>(reservoir.size()));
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

void CMp3GapFiller::Written(std::span<const uint8_t> frames) {
    for (size_t at = 0; at < frames.size();) {
        const std::optional<MpegFrameHeader> header = ParseMpegFrameHeader(frames.subspan(at));
        if (!header || header->layer != 3 || header->frameSize > frames.size() - at) return;
        const uint32_t mainAt = SideInfoAt(*header) + SideInfoBytes(*header);
        if (header->frameSize > mainAt) {
            const std::span<const uint8_t> main = frames.subspan(at + mainAt, header->frameSize - mainAt);
            mainData_.insert(mainData_.end(), main.begin(), main.end());
            if (mainData_.size() > kLongestReservoir) {
                mainData_.erase(mainData_.begin(), mainData_.end() - static_cast<ptrdiff_t>(kLongestReservoir));
            }
        }
        last_ = header;
        at += header->frameSize;
    }
}

uint64_t CMp3GapFiller::Fill(uint64_t movieFrames, std::span<const uint8_t> next, std::vector<uint8_t>& out) {
    std::optional<MpegFrameHeader> header = ParseMpegFrameHeader(next);
    // The reservoir the next frame reaches back into.
    size_t reach = 0;
    if (header && header->layer == 3 && next.size() > SideInfoAt(*header) + 1) {
        const uint8_t* side = next.data() + SideInfoAt(*header);
        reach = header->version == MpegVersion::Mpeg1 ? (side[0] << 1 | side[1] >> 7) : side[0];
    } else {
        header = last_;
    }
    if (!header || header->layer != 3) return 0;
    const Mp3SilenceFormat format{header->version, header->sampleRate, header->channelMode};
    if (!owed_) owed_.emplace(header->sampleRate, frameRate256_, Mp3FrameSamples(header->version));
    const uint64_t pieces = owed_->AddMovieFrames(movieFrames);
    if (pieces == 0) return 0;
    const std::vector<uint8_t> silent = SilentMp3Frame(format);
    if (silent.empty()) return 0;
    // The reservoir's bytes, with zeros before them where the stream did not
    // hold as many.
    std::vector<uint8_t> reservoir(reach, 0);
    const size_t held = std::min(reach, mainData_.size());
    std::copy(mainData_.end() - static_cast<ptrdiff_t>(held), mainData_.end(), reservoir.end() - static_cast<ptrdiff_t>(held));
    std::vector<uint8_t> carrying = SilentMp3Frame(format, reservoir);
    if (carrying.empty()) carrying = silent;
    out.reserve(out.size() + (pieces - 1) * silent.size() + carrying.size());
    for (uint64_t i = 1; i < pieces; ++i) out.insert(out.end(), silent.begin(), silent.end());
    out.insert(out.end(), carrying.begin(), carrying.end());
    return pieces * Mp3FrameSamples(header->version);
}

// Finding the frames of Speex packets: each frame's bits, whatever the
// frames around it, and damage where a header names no mode or a frame is
// cut short. Packets are built bit by bit from the layout of the format (the
// sizes of each mode), not from the code under test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swf/SpeexFrames.h"

namespace {

using Bits = std::string;  // '0' and '1', first bit first

Bits Number(uint32_t value, int count) {
    Bits bits;
    for (int i = count - 1; i >= 0; --i) bits += ((value >> i) & 1) ? '1' : '0';
    return bits;
}

// Bits of each mode, headers included; the bodies are ones, which read as a
// header would name no mode, so that a frame misread shows.
const size_t kNarrowband[9] = {5, 43, 119, 160, 220, 300, 364, 492, 79};
const size_t kWideband[5] = {4, 36, 112, 192, 352};

Bits Narrowband(int mode) { return "0" + Number(mode, 4) + Bits(kNarrowband[mode] - 5, '1'); }
Bits Wideband(int mode) { return "1" + Number(mode, 3) + Bits(kWideband[mode] - 4, '1'); }
Bits Frame(int narrow, int wide) { return Narrowband(narrow) + (wide >= 0 ? Wideband(wide) : Bits()); }
const Bits kTerminator = "01111";

// Closes a packet as an encoder does: a zero, then ones up to the byte.
Bits Closed(const Bits& bits) {
    if (bits.size() % 8 == 0) return bits;
    Bits closed = bits + "0";
    while (closed.size() % 8 != 0) closed += '1';
    return closed;
}

std::vector<uint8_t> Bytes(const Bits& bits) {
    std::vector<uint8_t> bytes((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == '1') bytes[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
    }
    return bytes;
}

using Spans = std::vector<std::pair<size_t, size_t>>;

struct FramesCase {
    const char* name;
    Bits packet;
    Spans frames;  // begin and end bits
    bool whole;
};

const Bits kFrameA = Frame(5, 3);   // 492 bits
const Bits kFrameB = Frame(8, -1);  // 79 bits, no wideband layer
const Bits kFrameC = Frame(4, 1);   // 256 bits
const Bits kFrameD = Frame(8, 4);   // 431 bits: one bit short of a byte

const FramesCase kCases[] = {
    {"one frame", Closed(kFrameA), {{0, 492}}, true},
    {"frames packed bit after bit", Closed(kFrameA + kFrameB + kFrameC), {{0, 492}, {492, 571}, {571, 827}}, true},
    {"unused frames filled with terminators",
     Closed(kFrameB + kTerminator + kTerminator + kTerminator),
     {{0, 79}},
     true},
    {"in-band requests passed over", Closed("0" + Number(14, 4) + Number(5, 4) + "1010" + "0" + Number(13, 4) +
                                            Number(1, 4) + Bits(13, '1') + kFrameB),
     {{35, 114}},
     true},
    {"a second wideband layer passed over", Closed(Frame(0, 1) + Wideband(1) + Frame(0, 0)),
     {{0, 41}, {77, 86}},
     true},
    {"packets joined, each from a byte",
     Closed(kFrameA) + Closed(kFrameD) + Closed(kFrameC) + Closed(kFrameB + kTerminator),
     {{0, 496 - 4}, {496, 927}, {928, 1184}, {1184, 1263}},
     true},
    {"no such narrowband mode", Closed(kFrameB + "0" + Number(10, 4) + Bits(40, '0')), {{0, 79}}, false},
    {"no such wideband mode", Closed(kFrameB + Narrowband(1) + "1" + Number(6, 3) + Bits(40, '0')), {{0, 79}}, false},
    {"a third wideband layer", Closed(Frame(0, 1) + Wideband(0) + Wideband(0) + Wideband(0) + Frame(0, 0)),
     {{0, 41}},
     false},
    {"a frame cut short", kFrameB + kFrameA.substr(0, 200), {{0, 79}}, false},
    {"a packet of no frame", Closed(kTerminator), {}, true},
    {"empty", "", {}, true},
};

void PrintTo(const FramesCase& c, std::ostream* os) { *os << c.name; }

class SpeexFramesTest : public testing::TestWithParam<FramesCase> {};

TEST_P(SpeexFramesTest, FindsEachFrame) {
    const FramesCase& c = GetParam();
    const std::vector<uint8_t> bytes = Bytes(c.packet);
    std::vector<SpeexFrameBits> frames;
    EXPECT_EQ(FindSpeexFrames(bytes.data(), bytes.size(), frames), c.whole);
    Spans spans;
    for (const SpeexFrameBits& frame : frames) spans.emplace_back(frame.begin, frame.end);
    EXPECT_EQ(spans, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Packets, SpeexFramesTest, testing::ValuesIn(kCases));

// A frame taken out of its packet starts on the first bit and is closed as
// an encoder closes a packet, whatever bit it started on.
TEST(SpeexFrames, AFrameBecomesAPacketOfItsOwn) {
    for (const size_t before : {0, 1, 5, 7, 8, 13}) {
        SCOPED_TRACE(before);
        const Bits frame = "0" + Number(8, 4) + Bits(30, '1') + Bits(30, '0') + Bits(14, '1');  // 79 bits
        const Bits packet = Bits(before, '1') + frame + Bits(20, '1');
        const std::vector<uint8_t> bytes = Bytes(packet);
        std::vector<uint8_t> copy;
        CopySpeexFrame(bytes.data(), SpeexFrameBits{before, before + frame.size()}, copy);
        EXPECT_EQ(copy, Bytes(Closed(frame)));
    }
}

}  // namespace

// Bit reader of CSwfFile over data[pos .. readEnd).
//
// Bit fields are taken most significant bit first, byte after byte. A read
// that runs into readEnd gets zero bits for the missing part, sets `overrun`
// and leaves pos at readEnd; no byte at or past readEnd is ever touched.

#include "swf/SwfFile.h"

namespace {

uint32_t LowBits(uint32_t value, uint32_t count) { return count >= 32 ? value : value & ((1u << count) - 1); }

}  // namespace

void CSwfFile::ResetBits() {
    bitsLeft = 0;
    bitBuffer = 0;
}

uint32_t CSwfFile::GetBits(int n) {
    if (n <= 0) return 0;
    const uint32_t want = n > 32 ? 32u : static_cast<uint32_t>(n);
    if (want <= bitsLeft) {
        bitsLeft -= want;
        uint32_t result = bitBuffer >> bitsLeft;
        bitBuffer = LowBits(bitBuffer, bitsLeft);
        return result;
    }

    // Fetch the whole bytes the rest of the field lies in (at most five with
    // the pending bits), then split off what stays pending.
    const uint32_t bytes = (want - bitsLeft + 7) / 8;
    const uint32_t available = pos < readEnd ? readEnd - pos : 0;
    uint64_t acc = bitBuffer;
    if (bytes <= available) {
        const uint8_t* p = data.get() + pos;
        for (uint32_t i = 0; i < bytes; ++i) acc = (acc << 8) | p[i];
        pos += bytes;
    } else {
        for (uint32_t i = 0; i < bytes; ++i) acc = (acc << 8) | (i < available ? data[pos + i] : 0u);
        pos = readEnd;
        overrun = true;
    }
    bitsLeft = bitsLeft + bytes * 8 - want;
    bitBuffer = static_cast<uint32_t>(acc & ((1ull << bitsLeft) - 1));
    return static_cast<uint32_t>(acc >> bitsLeft);
}

int32_t CSwfFile::GetSBits(int n) {
    if (n <= 0) return 0;
    uint32_t value = GetBits(n);
    if (n < 32 && (value & (1u << (n - 1)))) value |= ~0u << n;
    return static_cast<int32_t>(value);
}

void CSwfFile::ReadRect(SwfRect& rect) {
    ResetBits();
    const int nbits = static_cast<int>(GetBits(5));
    rect.xMin = GetSBits(nbits);
    rect.xMax = GetSBits(nbits);
    rect.yMin = GetSBits(nbits);
    rect.yMax = GetSBits(nbits);
}

uint32_t CSwfFile::ReadU16() {
    ResetBits();
    uint32_t low = GetBits(8);
    uint32_t high = GetBits(8);
    return low | (high << 8);
}

uint32_t CSwfFile::ReadU32() {
    uint32_t low = ReadU16();
    uint32_t high = ReadU16();
    return low | (high << 16);
}

void CSwfFile::Skip(uint32_t bytes) {
    ResetBits();
    const uint32_t available = pos < readEnd ? readEnd - pos : 0;
    if (bytes <= available) {
        pos += bytes;
    } else {
        pos = readEnd;
        overrun = true;
    }
}

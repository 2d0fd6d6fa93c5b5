/*
 * Serves bit fields from the bits left over of the last byte fetched, and fetches further whole
 * bytes only when those run short. GetBits does this work and the signed and rectangle reads build
 * on it, while byte-aligned reads drop the leftover bits first. Every method moves the one shared
 * cursor, whose bitBuffer must hold nothing above its low bitsLeft bits. No method here clears
 * overrun, so a caller can test it once after several reads.
 */
#include "swf/SwfBitReader.h"

#include <cstring>

namespace {

// Shifting a 32-bit value by 32 is undefined, hence the separate case.
uint32_t LowBits(uint32_t value, uint32_t count) { return count >= 32 ? value : value & ((1u << count) - 1); }

}  // namespace

uint32_t CSwfBitReader::GetBits(int n) {
    if (n <= 0) return 0;
    BitCursor& c = cursor_;
    const uint32_t want = n > 32 ? 32u : static_cast<uint32_t>(n);
    if (want <= c.bitsLeft) {
        c.bitsLeft -= want;
        const uint32_t result = c.bitBuffer >> c.bitsLeft;
        c.bitBuffer = LowBits(c.bitBuffer, c.bitsLeft);
        return result;
    }

    // Fetch the whole bytes the rest of the field lies in (at most five with
    // the pending bits), then split off what stays pending.
    const uint32_t bytes = (want - c.bitsLeft + 7) / 8;
    const size_t available = bytes_.size - c.pos;
    // Seven pending bits and four bytes make 39 bits, too many for 32.
    uint64_t acc = c.bitBuffer;
    if (bytes <= available) {
        const uint8_t* p = bytes_.data + c.pos;
        for (uint32_t i = 0; i < bytes; ++i) acc = (acc << 8) | p[i];
        c.pos += bytes;
    } else {
        for (uint32_t i = 0; i < bytes; ++i) acc = (acc << 8) | (i < available ? bytes_.data[c.pos + i] : 0u);
        c.pos = bytes_.size;
        c.overrun = true;
    }
    // With 3 bits pending and 12 wanted, 2 bytes are fetched: 7 of the 19 bits stay pending.
    c.bitsLeft = c.bitsLeft + bytes * 8 - want;
    c.bitBuffer = static_cast<uint32_t>(acc & ((1ull << c.bitsLeft) - 1));
    return static_cast<uint32_t>(acc >> c.bitsLeft);
}

int32_t CSwfBitReader::GetSBits(int n) {
    if (n <= 0) return 0;
    uint32_t value = GetBits(n);
    // Copies the sign bit upwards: 5 bits 11110 become 0xFFFFFFFE, which is -2.
    if (n < 32 && (value & (1u << (n - 1)))) value |= ~0u << n;
    return static_cast<int32_t>(value);
}

SwfRect CSwfBitReader::ReadRect() {
    ResetBits();
    const int nbits = static_cast<int>(GetBits(5));
    SwfRect rect;
    rect.xMin = GetSBits(nbits);
    rect.xMax = GetSBits(nbits);
    rect.yMin = GetSBits(nbits);
    rect.yMax = GetSBits(nbits);
    return rect;
}

uint32_t CSwfBitReader::ReadU8() {
    ResetBits();
    return GetBits(8);
}

uint32_t CSwfBitReader::ReadU16() {
    ResetBits();
    BitCursor& c = cursor_;
    if (bytes_.size - c.pos >= 2) {
        const uint32_t value = bytes_.data[c.pos] | (static_cast<uint32_t>(bytes_.data[c.pos + 1]) << 8);
        c.pos += 2;
        return value;
    }
    // With one byte left, 0x34 gives 0x0034 and GetBits sets overrun.
    const uint32_t low = GetBits(8);
    const uint32_t high = GetBits(8);
    return low | (high << 8);
}

uint32_t CSwfBitReader::ReadU32() {
    // Separate statements fix the order of the two reads.
    const uint32_t low = ReadU16();
    const uint32_t high = ReadU16();
    return low | (high << 16);
}

void CSwfBitReader::Skip(size_t bytes) {
    ResetBits();
    // Comparing with the remainder cannot wrap, as pos + bytes could.
    if (bytes <= bytes_.size - cursor_.pos) {
        cursor_.pos += bytes;
    } else {
        cursor_.pos = bytes_.size;
        cursor_.overrun = true;
    }
}

std::optional<std::string_view> CSwfBitReader::ReadString() {
    ResetBits();
    const ByteSpan rest = Rest();
    const auto* zero = rest.empty() ? nullptr : static_cast<const uint8_t*>(std::memchr(rest.data, 0, rest.size));
    if (zero == nullptr) {
        cursor_.pos = bytes_.size;
        cursor_.overrun = true;
        return std::nullopt;
    }
    cursor_.pos += static_cast<size_t>(zero - rest.data) + 1;
    // The view points into the span's own bytes, so it lasts only as long as they do.
    return std::string_view(reinterpret_cast<const char*>(rest.data), static_cast<size_t>(zero - rest.data));
}

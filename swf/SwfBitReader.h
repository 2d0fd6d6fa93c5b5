#pragma once

// The bit reader of movie data: bit fields most significant bit first, byte
// after byte, and byte-aligned little-endian integers, over one span of
// bytes. A read that runs past the span's end gets zero bits for the
// missing part, sets the overrun flag and leaves the position at the end: no
// byte outside the span is ever touched.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "swf/ByteSpan.h"

struct SwfRect {
    int32_t xMin = 0;
    int32_t xMax = 0;
    int32_t yMin = 0;
    int32_t yMax = 0;

    bool operator==(const SwfRect&) const = default;
};

// Where a reader stands: the next byte, and the low bits of the byte last
// fetched that are not taken yet. A decoder that reads its bits faster on
// its own starts from this and hands back where it ended.
struct BitCursor {
    size_t pos = 0;
    uint32_t bitBuffer = 0;
    uint32_t bitsLeft = 0;  // 0 to 8
    bool overrun = false;
};

class CSwfBitReader {
public:
    CSwfBitReader() = default;
    explicit CSwfBitReader(ByteSpan bytes) : bytes_(bytes) {}

    // The next n bits (0 to 32) as an unsigned value; GetSBits the same
    // bits as a two's complement value.
    uint32_t GetBits(int n);
    int32_t GetSBits(int n);
    // Nbits (5 bits), then Xmin, Xmax, Ymin, Ymax of Nbits each.
    SwfRect ReadRect();
    // Byte-aligned reads: pending bits are dropped first.
    uint32_t ReadU8();
    uint32_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadS16() { return static_cast<int16_t>(static_cast<uint16_t>(ReadU16())); }
    void Skip(size_t bytes);
    // The bytes up to the next zero byte, which is stepped over too; none
    // (and the position at the end, overrun) when no zero byte follows.
    std::optional<std::string_view> ReadString();
    // Drops the bits pending from a bit field.
    void ResetBits() { cursor_.bitsLeft = 0, cursor_.bitBuffer = 0; }

    // The bytes from the next byte-aligned position to the end.
    ByteSpan Rest() const { return bytes_.Sub(cursor_.pos); }
    size_t Position() const { return cursor_.pos; }
    size_t Remaining() const { return bytes_.size - cursor_.pos; }
    // A read ran past the end.
    bool Overrun() const { return cursor_.overrun; }

    ByteSpan Bytes() const { return bytes_; }
    const BitCursor& Cursor() const { return cursor_; }
    // Goes on from where a decoder reading on its own left off.
    void MoveTo(const BitCursor& cursor) { cursor_ = cursor; }

private:
    ByteSpan bytes_;
    BitCursor cursor_;
};

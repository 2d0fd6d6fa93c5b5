#pragma once

// A run of bytes inside a movie image, [data, data + size): a view that owns
// nothing. Two spans are equal when they hold the same bytes, as two
// string_views are, so that records holding them compare by what they say.

#include <algorithm>
#include <cstddef>
#include <cstdint>

struct ByteSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;

    ByteSpan() = default;
    ByteSpan(const uint8_t* bytes, size_t count) : data(bytes), size(count) {}
    template <typename Container>
    explicit ByteSpan(const Container& bytes) : data(bytes.data()), size(bytes.size()) {}

    const uint8_t* begin() const { return data; }
    const uint8_t* end() const { return data + size; }
    bool empty() const { return size == 0; }
    uint8_t operator[](size_t at) const { return data[at]; }

    // The bytes from offset on, at most count of them; empty past the end.
    ByteSpan Sub(size_t offset, size_t count = SIZE_MAX) const {
        if (offset >= size) return {data + size, 0};
        return {data + offset, std::min(count, size - offset)};
    }

    bool operator==(const ByteSpan& other) const {
        return size == other.size && (size == 0 || std::equal(begin(), end(), other.begin()));
    }
};

/*
 * Turns an export name into a piece of a file name. FileNamePartOf decodes the bytes to UTF-8
 * first, because the later steps read whole characters; it then picks the last dotted part,
 * replaces unsuitable characters and cuts the result to length.
 */
#include "swf/FileNamePart.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The bytes as UTF-8, decoded from the character set named (UTF-8 itself
// is decoded too, so that invalid sequences are replaced).
std::string ToUtf8(std::string_view bytes, const char* charset) {
    std::string out;
    iconv_t converter = iconv_open("UTF-8", charset);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        for (const char c : bytes) out += (static_cast<unsigned char>(c) < 0x80) ? std::string(1, c) : kReplacement;
        return out;
    }
    std::vector<char> input(bytes.begin(), bytes.end());
    char* in = input.data();
    size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outAt = buffer;
        size_t outLeft = sizeof buffer;
        const size_t converted = iconv(converter, &in, &inLeft, &outAt, &outLeft);
        out.append(buffer, static_cast<size_t>(outAt - buffer));
        if (converted != static_cast<size_t>(-1)) continue;
        // The output buffer is full, which is no fault of the input: the next round goes on from
        // where iconv stopped.
        if (errno == E2BIG) continue;
        out += kReplacement;  // a byte that begins no character, or one cut short at the end
        if (errno == EILSEQ) {
            ++in;
            --inLeft;
        } else {
            break;
        }
    }
    iconv_close(converter);
    return out;
}

// The code point of the UTF-8 character at text[at] and its length.
char32_t CodePointAt(const std::string& text, size_t at, size_t& length) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + length > text.size()) length = text.size() - at;
    if (length == 1) return lead;
    // Keeps the payload bits of the lead byte: for C3 A9, C3 & 1F gives 3, then 3 << 6 | 29 gives
    // E9.
    char32_t point = lead & (0x3F >> (length - 1));
    for (size_t i = 1; i < length; ++i) point = point << 6 | (byte(i) & 0x3F);
    return point;
}

bool Unsafe(char32_t point) {
    if (point < 0x20 || point == 0x7F || (point >= 0x80 && point < 0xA0)) return true;
    // The range test has to come first: cast to char, U+012F would become 2F and pass for '/'.
    return point < 0x80 && std::strchr("/\\:*?\"<>|", static_cast<char>(point)) != nullptr;
}

}  // namespace

std::string CutAtCharacter(std::string text, size_t bytes) {
    if (text.size() <= bytes) return text;
    // text[cut] is the first byte dropped; while it is a continuation byte, the cut would split a
    // character. With 34 three-byte characters and a limit of 100, the cut moves back to 99.
    size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text;
}

std::string FileNamePartOf(std::string_view exportName, uint8_t swfVersion) {
    const std::string text = ToUtf8(exportName, swfVersion >= 6 ? "UTF-8" : "CP936");
    // Trailing dots go first: "a.b.." leaves end at 3, the last dot at 1 and "b" as the part; a
    // name of dots alone gives an empty part.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '.') --end;
    const size_t dot = text.rfind('.', end == 0 ? 0 : end - 1);
    const size_t begin = dot == std::string::npos || end == 0 ? 0 : dot + 1;
    std::string part;
    for (size_t at = begin; at < end;) {
        size_t length = 1;
        const char32_t point = CodePointAt(text, at, length);
        if (Unsafe(point)) {
            part += '_';
        } else {
            part.append(text, at, length);
        }
        at += length;
    }
    return CutAtCharacter(std::move(part), kMaxNamePartBytes);
}

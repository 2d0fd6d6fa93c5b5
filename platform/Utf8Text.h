#pragma once

#include <cstddef>
#include <string>

#include <QByteArray>

// The first bytes of a UTF-8 text, at most limit of them, never ending
// inside a character (the fixed text buffers of the original platform cut
// texts to a byte count).
inline std::string CutUtf8(const QByteArray& utf8, size_t limit) {
    if (static_cast<size_t>(utf8.size()) <= limit) return utf8.toStdString();
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(utf8[static_cast<qsizetype>(end)]) & 0xC0) == 0x80) --end;
    return std::string(utf8.constData(), end);
}

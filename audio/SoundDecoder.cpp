/*
 * Chooses a decoder by a file's content, not by its name. OpenSoundFile reads the first bytes,
 * closes its descriptor and lets SoundFileKindOf judge them; the matching decoder then opens the
 * path anew. Failure is a null result, with the reason stored if the caller gave a place for it.
 */
#include "audio/SoundDecoder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "audio/FlacDecoder.h"
#include "audio/Mp3Decoder.h"
#include "audio/WavDecoder.h"
#include "files/PosixFiles.h"

SoundFileKind SoundFileKindOf(const uint8_t* head, size_t size) {
    // Bytes 4 to 7 hold the RIFF size, which differs from file to file, so they are not compared.
    if (size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return SoundFileKind::Wav;
    if (size >= 4 && std::memcmp(head, "fLaC", 4) == 0) return SoundFileKind::Flac;
    // An ID3 tag stands before the first MPEG frame, so the sync test below would miss such a
    // file.
    if (size >= 3 && std::memcmp(head, "ID3", 3) == 0) return SoundFileKind::Mp3;
    // An MPEG audio frame: 11 bits of sync, a version and a layer that exist.
    if (size >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x18) != 0x08 && (head[1] & 0x06) != 0)
        return SoundFileKind::Mp3;
    return SoundFileKind::Unknown;
}

std::unique_ptr<CSoundDecoder> OpenSoundFile(const std::string& path, Reason* reason) {
    Reason why;
    const int fd = OpenRegularFile(path, &why);
    if (fd < 0) {
        if (reason) *reason = why;
        return nullptr;
    }
    uint8_t head[12] = {};
    const ssize_t got = read(fd, head, sizeof head);
    close(fd);
    // A failed read counts as zero bytes, which gives Unknown; got then tells a read error from an
    // unrecognised file.
    switch (SoundFileKindOf(head, got > 0 ? static_cast<size_t>(got) : 0)) {
        case SoundFileKind::Wav: {
            auto decoder = std::make_unique<CWavDecoder>();
            if (decoder->Open(path, reason)) return decoder;
            return nullptr;
        }
        case SoundFileKind::Mp3: {
            auto decoder = std::make_unique<CMp3Decoder>();
            if (decoder->Open(path, reason)) return decoder;
            return nullptr;
        }
        case SoundFileKind::Flac: {
            auto decoder = std::make_unique<CFlacDecoder>();
            if (decoder->Open(path, reason)) return decoder;
            return nullptr;
        }
        case SoundFileKind::Unknown: break;
    }
    if (reason) *reason = got < 0 ? Reason::System(ReasonCode::CannotRead, errno) : Reason(ReasonCode::NotASoundFile);
    return nullptr;
}

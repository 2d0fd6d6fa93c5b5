#include "swf/OutputNames.h"

#include <cerrno>
#include <cstdio>

#include "files/PosixFiles.h"

namespace {

const char* ExtensionOf(SoundFileFormat format) {
    switch (format) {
    case SoundFileFormat::Mp3: return ".mp3";
    case SoundFileFormat::Flac: return ".flac";
    case SoundFileFormat::Wave: break;
    }
    return ".wav";
}

template <typename... Args>
std::string Formatted(const char* format, Args... args) {
    const int length = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

}  // namespace

// With the conversion to MP3 asked for, a number is taken only when both its
// .wav and its .mp3 names are free: a WAV output's conversion would
// otherwise find its name taken (a second movie of the same name extracted
// into one folder), and an MP3 output could take the name that another
// extraction's WAV file is to be converted to. A FLAC file is converted to
// nothing (FLAC and MP3 are never asked for together): its name is free on
// its own, as are all names without the conversion.
template <typename NameOf>
OutputName COutputNames::NextFree(SoundFileFormat format, uint32_t& number, NameOf nameOf) {
    const char* extension = ExtensionOf(format);
    const char* twinExtension = format == SoundFileFormat::Mp3 ? ".wav" : ".mp3";
    const bool paired = paired_ && format != SoundFileFormat::Flac;
    for (;;) {
        const std::string base = nameOf(number++);
        std::string name = base + extension;
        int lookError = 0;
        if (NameIsReserved(name)) continue;
        if (!NameIsFree(name, &lookError)) {
            if (lookError == EEXIST) continue;
            return {std::move(name), false, lookError};
        }
        if (paired) {
            const std::string twin = base + twinExtension;
            if (NameIsReserved(twin) || (!NameIsFree(twin, &lookError) && lookError == EEXIST)) continue;
        }
        if (!ReserveName(name)) continue;
        return {std::move(name), true, 0};
    }
}

OutputName COutputNames::Next(SoundFileFormat format) {
    return NextFree(format, nextNumber_, [this](uint32_t n) { return Formatted("%s_%03d", stem_.c_str(), static_cast<int>(n)); });
}

OutputName COutputNames::NextSoundtrack(SoundFileFormat format) {
    return NextFree(format, nextSoundtrackNumber_, [this](uint32_t n) {
        return n == 1 ? stem_ + "_soundtrack" : Formatted("%s_soundtrack_%d", stem_.c_str(), static_cast<int>(n));
    });
}

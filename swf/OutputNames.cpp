#include "swf/OutputNames.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "files/PosixFiles.h"

CHeldName::CHeldName(CHeldName&& other) noexcept
    : path_(std::move(other.path_)), held_(std::exchange(other.held_, false)) {}

CHeldName& CHeldName::operator=(CHeldName&& other) noexcept {
    if (this != &other) {
        Release();
        path_ = std::move(other.path_);
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

void CHeldName::Release() {
    if (held_) ReleaseName(path_);
    held_ = false;
}

// With the conversion to MP3 asked for, a number is taken only when both its
// .wav and its .mp3 names are free: a WAV output's conversion would
// otherwise find its name taken (a second movie of the same name extracted
// into one folder), and an MP3 output could take the name that another
// extraction's WAV file is to be converted to.
CHeldName COutputNames::Next(bool isMp3, int& error) {
    const char* extension = isMp3 ? ".mp3" : ".wav";
    const char* otherExtension = isMp3 ? ".wav" : ".mp3";
    std::string name;
    for (;;) {
        const int number = static_cast<int>(nextNumber_++);
        const int length = std::snprintf(nullptr, 0, "%s_%03d%s", stem_.c_str(), number, extension);
        name.resize(static_cast<size_t>(length));
        std::snprintf(name.data(), name.size() + 1, "%s_%03d%s", stem_.c_str(), number, extension);
        int lookError = 0;
        if (NameIsReserved(name)) continue;
        if (!NameIsFree(name, &lookError)) {
            if (lookError == EEXIST) continue;
            error = lookError;
            return CHeldName(name, false);
        }
        if (paired_) {
            const std::string other = name.substr(0, name.size() - 4) + otherExtension;
            if (NameIsReserved(other) || (!NameIsFree(other, &lookError) && lookError == EEXIST)) continue;
        }
        if (!ReserveName(name)) continue;
        error = 0;
        return CHeldName(name, true);
    }
}

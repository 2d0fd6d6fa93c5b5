#include "swf/OutputNames.h"

#include <cerrno>
#include <cstdio>

#include "files/PosixFiles.h"

// With the conversion to MP3 asked for, a number is taken only when both its
// .wav and its .mp3 names are free: a WAV output's conversion would
// otherwise find its name taken (a second movie of the same name extracted
// into one folder), and an MP3 output could take the name that another
// extraction's WAV file is to be converted to.
OutputName COutputNames::Next(bool isMp3) {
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
            return {std::move(name), false, lookError};
        }
        if (paired_) {
            const std::string other = name.substr(0, name.size() - 4) + otherExtension;
            if (NameIsReserved(other) || (!NameIsFree(other, &lookError) && lookError == EEXIST)) continue;
        }
        if (!ReserveName(name)) continue;
        return {std::move(name), true, 0};
    }
}

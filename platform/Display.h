#pragma once

#include <cstdlib>

// True when a graphical session is there to show windows on: DISPLAY or
// WAYLAND_DISPLAY is set, or QT_QPA_PLATFORM names a platform (such as
// offscreen) explicitly. Header only, so that scoopa, which links nothing of
// sonfex, checks the same way.
inline bool DisplayAvailable() {
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

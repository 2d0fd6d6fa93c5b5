#pragma once

// True when a graphical session is there to show windows on: DISPLAY or
// WAYLAND_DISPLAY is set, or QT_QPA_PLATFORM names a platform (such as
// offscreen) explicitly.
bool DisplayAvailable();

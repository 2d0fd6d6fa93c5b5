#include <cstdio>

#include "app/SonfexApp.h"
#include "platform/Display.h"

int main(int argc, char** argv) {
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "sonfex: no display to show the window on (set DISPLAY or WAYLAND_DISPLAY)\n");
        return 1;
    }
    CSonfexApp app(argc, argv);
    app.InitInstance();
    return 0;
}

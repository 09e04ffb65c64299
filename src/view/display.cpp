#include "view/display.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <thread>

std::unique_ptr<DisplayConnection> DisplayConnection::open() {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!x11) {
        return nullptr;
    }
    using Open = void* (*)(const char*);
    const auto openDisplay = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<Close>(dlsym(x11, "XCloseDisplay"));
    void* display = openDisplay && closeDisplay ? openDisplay(nullptr) : nullptr;
    // A server that its last client has just left resets and refuses for a
    // moment: a display that is named is asked again for up to a second.
    const char* named = std::getenv("DISPLAY");
    for (int tries = 0; !display && openDisplay && closeDisplay && named && *named && tries < 20;
         ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        display = openDisplay(nullptr);
    }
    if (!display) {
        dlclose(x11);
        return nullptr;
    }
    return std::unique_ptr<DisplayConnection>(new DisplayConnection(x11, display, closeDisplay));
}

DisplayConnection::~DisplayConnection() {
    close(display);
    dlclose(library);
}

#pragma once

#include <memory>

// A connection to the X display that stays open while the window is up.
// SFML aborts when it cannot open the display, so the program asks first,
// through the X library SFML loads anyway. The connection is kept, not
// closed after the question: a server whose last client leaves resets, and
// SFML's own connection made right after would find it resetting and abort.
class DisplayConnection {
  public:
    // Nothing when no display answers, at once when none is named.
    static std::unique_ptr<DisplayConnection> open();
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

  private:
    using Close = int (*)(void*);
    DisplayConnection(void* library, void* display, Close close)
        : library(library), display(display), close(close) {}

    void* library;
    void* display;
    Close close;
};

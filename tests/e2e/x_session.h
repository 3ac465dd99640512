// A virtual X server of the test's own, and real input through its XTest extension: what a
// window manager and a player do to the game's window, without either.
#pragma once

#include <memory>
#include <string>

namespace cellora::testing {

struct WindowBox
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class XSession
{
public:
    // Starts Xvfb with one screen of the given size on a free display; null when it cannot.
    static std::unique_ptr<XSession> start(int width, int height);
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // ":N", for the game's DISPLAY.
    const std::string &display() const { return m_name; }

    // The shown top-level window of process `pid` (its _NET_WM_PID), 0 while there is none.
    unsigned long windowOf(long pid) const;
    WindowBox box(unsigned long window) const;

    // What a window manager does: moves and resizes the window, or asks it to close (the
    // WM_DELETE_WINDOW client message, which the client answers by closing itself).
    void moveResize(unsigned long window, int x, int y, int width, int height);
    void requestClose(unsigned long window);
    void focus(unsigned long window);

    // A player's input, in screen coordinates.
    void moveTo(int x, int y);
    void button(int number, bool down);
    void click(int x, int y, int number = 1);
    // A drag with the button held, in `steps` moves `stepMs` apart.
    void drag(int fromX, int fromY, int toX, int toY, int number = 1, int steps = 20, int stepMs = 15);
    // Wheel notches: up (zoom in) when positive.
    void wheel(int x, int y, int notches);
    // A key by its keysym name ("Escape", "1", "q"), optionally with Control held.
    void key(const char *keysym, bool control = false);

private:
    XSession() = default;
    void flush();

    struct Private;
    std::unique_ptr<Private> d;
    std::string m_name;
};

} // namespace cellora::testing

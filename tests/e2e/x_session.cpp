/*
 * Runs a private Xvfb process and drives it over one Xlib connection, so that a test can find a
 * client's window, place it, close it and send it input. start() forks the server, reads its
 * display number from a pipe and opens the connection; the later calls share the Display and the
 * atoms kept in Private. Pointer, button and key input goes through XTest, while the window calls
 * are plain Xlib requests. Xlib buffers requests, so an action has to end in flush() to take
 * effect.
 */
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cellora::testing {

struct XSession::Private
{
    // Stays -1 until a child exists. The destructor signals only a positive pid, because kill()
    // with -1 reaches every process the caller may signal.
    pid_t server = -1;
    Display *display = nullptr;
    Atom pidAtom = 0;
    Atom protocols = 0;
    Atom deleteWindow = 0;
};

namespace {

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

std::unique_ptr<XSession> XSession::start(int width, int height)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return nullptr;
    // Width, height and colour depth in Xvfb's notation: 1280 and 720 give "1280x720x24".
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // pipe() sets no close-on-exec flag, so the write end survives exec under this same number.
    const std::string displayFd = std::to_string(fds[1]);
    const pid_t child = ::fork();
    if (child < 0)
        return nullptr;
    if (child == 0) {
        ::close(fds[0]);
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", screen.c_str(),
                 "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // From here the session owns the child: an early return below destroys it, which stops and
    // reaps the server.
    std::unique_ptr<XSession> session(new XSession);
    session->d = std::make_unique<Private>();
    session->d->server = child;
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    // The ten seconds apply to each byte, not to the whole number. If exec fails, the child's exit
    // closes the last write end, read() returns 0 and number stays empty.
    while (::poll(&wait, 1, 10000) > 0) {
        char c;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty())
        return nullptr;
    session->m_name = ":" + number;
    session->d->display = XOpenDisplay(session->m_name.c_str());
    if (!session->d->display)
        return nullptr;
    int event, error, major, minor;
    if (!XTestQueryExtension(session->d->display, &event, &error, &major, &minor))
        return nullptr;
    // False creates an atom that does not exist yet, so these are valid before any client has used
    // the names.
    session->d->pidAtom = XInternAtom(session->d->display, "_NET_WM_PID", False);
    session->d->protocols = XInternAtom(session->d->display, "WM_PROTOCOLS", False);
    session->d->deleteWindow = XInternAtom(session->d->display, "WM_DELETE_WINDOW", False);
    return session;
}

XSession::~XSession()
{
    if (!d)
        return;
    // Closed while the server still runs, since Xlib's default answer to a lost connection is to
    // end the process.
    if (d->display)
        XCloseDisplay(d->display);
    if (d->server > 0) {
        ::kill(d->server, SIGTERM);
        ::waitpid(d->server, nullptr, 0);
    }
}

void XSession::flush()
{
    XFlush(d->display);
}

unsigned long XSession::windowOf(long pid) const
{
    Display *dpy = d->display;
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Waits until the server has handled the requests sent so far, so the tree reflects them.
    XSync(dpy, False);
    if (!XQueryTree(dpy, root, &root, &parent, &children, &count))
        return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        // Skips unmapped windows and those narrower than 50 pixels.
        if (!XGetWindowAttributes(dpy, children[i], &attributes) || attributes.map_state != IsViewable
            || attributes.width < 50)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        // Xlib returns 32-bit property items as unsigned long, even where long has 64 bits, hence
        // the cast.
        if (XGetWindowProperty(dpy, children[i], d->pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data)
                == Success
            && data && items == 1 && static_cast<long>(*reinterpret_cast<unsigned long *>(data)) == pid)
            found = children[i];
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

WindowBox XSession::box(unsigned long window) const
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d->display, window, &attributes))
        return {};
    return {attributes.x, attributes.y, attributes.width, attributes.height};
}

void XSession::moveResize(unsigned long window, int x, int y, int width, int height)
{
    XMoveResizeWindow(d->display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    flush();
}

void XSession::requestClose(unsigned long window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = d->protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(d->deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(d->display, window, False, NoEventMask, &event);
    flush();
}

void XSession::focus(unsigned long window)
{
    XSetInputFocus(d->display, window, RevertToPointerRoot, CurrentTime);
    flush();
}

void XSession::moveTo(int x, int y)
{
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent(d->display, -1, x, y, CurrentTime);
    flush();
}

void XSession::button(int number, bool down)
{
    XTestFakeButtonEvent(d->display, static_cast<unsigned>(number), down ? True : False, CurrentTime);
    flush();
}

void XSession::click(int x, int y, int number)
{
    // A button event carries no position and lands where the pointer is, so the move comes first.
    moveTo(x, y);
    pause(30);
    button(number, true);
    pause(40);
    button(number, false);
}

void XSession::drag(int fromX, int fromY, int toX, int toY, int number, int steps, int stepMs)
{
    moveTo(fromX, fromY);
    pause(30);
    button(number, true);
    for (int i = 1; i <= steps; ++i) {
        pause(stepMs);
        // Multiplying before dividing keeps the integer steps even: from 10 to 110 in 20 steps,
        // the first move goes to 15 and the last exactly to 110.
        moveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    }
    pause(30);
    button(number, false);
}

void XSession::wheel(int x, int y, int notches)
{
    moveTo(x, y);
    // X reports wheel notches as buttons 4 (up) and 5 (down). With 0 notches only the pointer
    // moves.
    const int number = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i) {
        pause(60);
        button(number, true);
        button(number, false);
    }
}

void XSession::key(const char *keysym, bool control)
{
    Display *dpy = d->display;
    const KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(keysym));
    const KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L);
    // Control goes down before the key and up after it, so both key events carry the modifier.
    if (control)
        XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    flush();
    pause(30);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    if (control)
        XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
    flush();
}

} // namespace cellora::testing

/*
 * Turns Unix signals into an ordinary quit of the Qt event loop. The handler writes the signal's
 * number as one byte into a process-wide socket pair; a notifier on the other end wakes the loop,
 * where readPipe() emits received() and then quits. The detour is needed because a handler may
 * call only async-signal-safe functions, such as write().
 */
#include "app/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cellora {

namespace {

// One pair for the process: a signal handler can reach nothing else.
int pipeEnds[2] = {-1, -1};

extern "C" void writeSignal(int signal)
{
    // write() may change errno while the interrupted code is about to read its own value.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = saved;
}

} // namespace

QuitOnSignals::QuitOnSignals(std::initializer_list<int> numbers, QObject *parent)
    : QObject(parent), m_signals(numbers)
{
    if (pipeEnds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        std::perror("cellora: no pipe for the quit signals");
        return;
    }
    m_notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignals::readPipe);
    for (const int signal : m_signals) {
        struct sigaction action = {};
        action.sa_handler = writeSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART resumes many interrupted system calls instead of failing them with EINTR;
        // SA_RESETHAND restores the default action on entry to the handler.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

QuitOnSignals::~QuitOnSignals()
{
    for (const int signal : m_signals)
        std::signal(signal, SIG_DFL);
}

void QuitOnSignals::readPipe()
{
    unsigned char byte = 0;
    bool any = false;
    // The ends are non-blocking, so a drained pipe ends the loop instead of stalling the
    // application.
    while (::read(pipeEnds[1], &byte, 1) == 1) {
        any = true;
        Q_EMIT received(byte);
    }
    if (any)
        QCoreApplication::quit();
}

} // namespace cellora

// Ending the game from outside (a desktop logout's SIGTERM or SIGHUP, a terminal's Ctrl+C) quits
// it the ordinary way, so that the state file is written first and the status is 0.
#pragma once

#include <QObject>

#include <initializer_list>
#include <vector>

class QSocketNotifier;

namespace cellora {

// While it lives, each of the signals `numbers` makes the application quit from its event loop. The handler
// only writes a byte to a pipe; the loop reads it. A second signal of the same kind, should the
// quitting hang, ends the process the default way.
class QuitOnSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitOnSignals(std::initializer_list<int> numbers, QObject *parent = nullptr);
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals &) = delete;
    QuitOnSignals &operator=(const QuitOnSignals &) = delete;

Q_SIGNALS:
    // Before the application quits; the number of the signal that came.
    void received(int signal);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
    std::vector<int> m_signals;
};

} // namespace cellora

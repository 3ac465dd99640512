// Today's day key, moved on by a one-shot timer 50 ms after local midnight and by refresh()
// when the game comes back to the foreground.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>

namespace cellora {

class CurrentDay : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString key READ keyText NOTIFY changed)

public:
    using TimeSource = std::function<QDateTime()>;

    // Reads the local time of the system clock.
    explicit CurrentDay(QObject *parent = nullptr);
    // Reads the time from `now` (tests move it by hand).
    explicit CurrentDay(TimeSource now, QObject *parent = nullptr);

    const std::string &key() const { return m_key; }
    QString keyText() const { return QString::fromStdString(m_key); }

    // Takes today's key again and re-arms the timer; emits changed() when the day moved on.
    Q_INVOKABLE void refresh();

    // Milliseconds from `now` to 50 ms after the start of the next calendar day in now's time
    // zone; days of 23 or 25 hours and midnights skipped by a clock change included.
    static qint64 msUntilNextDay(const QDateTime &now);

    // The day key of a moment, in the moment's own time zone.
    static std::string keyOf(const QDateTime &moment);

    const QTimer &timer() const { return m_timer; }

Q_SIGNALS:
    void changed();

private:
    void schedule(const QDateTime &now);

    TimeSource m_now;
    std::string m_key;
    QTimer m_timer;
};

} // namespace cellora

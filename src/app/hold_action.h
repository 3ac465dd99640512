// A press-and-hold action: it fires only after the press has lasted its whole duration, so a
// child's quick tap never triggers what is meant for grown-ups.
#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace cellora {

class HoldAction : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int duration READ duration CONSTANT)
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)

public:
    static constexpr int kDurationMs = 2000;

    explicit HoldAction(QObject *parent = nullptr);

    int duration() const { return kDurationMs; }
    bool holding() const { return m_timer.isActive(); }

    Q_INVOKABLE void press();
    // Ends the hold; before the duration is over nothing happens.
    Q_INVOKABLE void release();

Q_SIGNALS:
    void holdingChanged();
    void activated();

private:
    QTimer m_timer;
};

} // namespace cellora

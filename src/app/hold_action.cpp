/*
 * Drives a hold from one single-shot timer whose running state is the hold itself, so releasing
 * early cancels it.
 */
#include "app/hold_action.h"

namespace cellora {

HoldAction::HoldAction(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kDurationMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The timer is already inactive when timeout arrives, so listeners read holding as false
        // here.
        Q_EMIT holdingChanged();
        Q_EMIT activated();
    });
}

void HoldAction::press()
{
    if (m_timer.isActive())
        return;
    m_timer.start();
    Q_EMIT holdingChanged();
}

void HoldAction::release()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    Q_EMIT holdingChanged();
}

} // namespace cellora

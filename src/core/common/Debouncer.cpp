/*
 * Delays an action on a single-shot timer. Each run replaces the stored action and restarts the
 * timer, so only the last action of a burst fires.
 */
#include "common/Debouncer.h"

Debouncer::Debouncer(QObject *parent, int delayMs) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Take the action out first: it may call run() again.
        auto action = std::move(m_action);
        m_action = nullptr;
        if (action)
            action();
    });
}

void Debouncer::run(std::function<void()> action)
{
    m_action = std::move(action);
    m_timer.start();
}

void Debouncer::cancel()
{
    m_timer.stop();
    m_action = nullptr;
}

#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Runs an action one second after the last of a burst of calls: each run()
// cancels the pending action and schedules the new one.
class Debouncer : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultDelayMs = 1000;

    explicit Debouncer(QObject *parent = nullptr, int delayMs = DefaultDelayMs);

    void run(std::function<void()> action);
    void cancel();
    bool isPending() const { return m_timer.isActive(); }
    int delayMs() const { return m_timer.interval(); }

private:
    QTimer m_timer;
    std::function<void()> m_action;
};

#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <coroutine>
#include <memory>
#include <optional>

// A result made on the worker thread and awaited on the thread that asked for it.
// resolve() may be called from any thread; the value is stored and the waiting
// coroutine resumed on the asking thread, so no state is shared between threads.
template <class T>
class SshPromise {
public:
    SshPromise() : m_state(std::make_shared<State>())
    {
        m_state->home = QAbstractEventDispatcher::instance(QThread::currentThread());
        if (!m_state->home)
            m_state->home = QCoreApplication::instance();
    }

    void resolve(T value) const
    {
        auto st = m_state;
        if (st->resolved.exchange(true))
            return;
        QMetaObject::invokeMethod(
            st->home,
            [st, v = std::move(value)]() mutable {
                st->value = std::move(v);
                if (auto h = std::exchange(st->handle, {}))
                    h.resume();
            },
            Qt::QueuedConnection);
    }

    bool await_ready() const { return m_state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> h) const { m_state->handle = h; }
    T await_resume() const { return std::move(*m_state->value); }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> handle;
        QObject *home = nullptr;
        std::atomic<bool> resolved{false};
    };
    std::shared_ptr<State> m_state;
};

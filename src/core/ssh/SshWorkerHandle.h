#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <mutex>

// Lets objects on the caller's thread post work to a connection's worker even
// after the connection is gone: posting to a finished worker does nothing.
struct SshWorkerHandle {
    std::mutex mutex;
    QObject *worker = nullptr; // the connection's SshWorker
    QObject *home = nullptr; // an object living on the caller's thread

    // Runs f on the worker thread; false when the worker is gone.
    template <class F>
    bool post(F &&f)
    {
        std::lock_guard lock(mutex);
        if (!worker)
            return false;
        QMetaObject::invokeMethod(worker, std::forward<F>(f), Qt::QueuedConnection);
        return true;
    }

    // Runs f on the caller's thread.
    template <class F>
    void toHome(F &&f)
    {
        QMetaObject::invokeMethod(home, std::forward<F>(f), Qt::QueuedConnection);
    }
};

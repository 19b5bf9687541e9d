#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <optional>

class QSocketNotifier;
class QTimer;

// One ICMP echo request on a socket of its own, answered through finished().
// The socket is non-blocking and watched from the event loop; a timer ends
// the wait. The object can be deleted at any time.
class IcmpEcho : public QObject {
    Q_OBJECT
public:
    enum class Kind { Datagram, Raw };

    IcmpEcho(Kind kind, QHostAddress target, QObject *parent = nullptr);
    ~IcmpEcho() override;

    // Opens a socket of that kind for the family and closes it again.
    static bool canOpen(Kind kind, bool ipv6);

    // Sends the request. Returns false (and never emits) when the socket
    // cannot be opened or the request cannot be sent; otherwise finished()
    // follows later from the event loop.
    bool start(int timeoutMs);

signals:
    // Round trip in whole milliseconds, or -1 on time-out.
    void finished(int milliseconds);

private:
    void onReadable();
    void finish(int milliseconds);
    bool matches(const unsigned char *packet, qsizetype length) const;

    Kind m_kind;
    QHostAddress m_target;
    bool m_v6 = false;
    int m_fd = -1;
    quint16 m_id = 0;
    quint16 m_sequence = 0;
    quint64 m_token = 0;
    QElapsedTimer m_clock;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
    bool m_done = false;
};

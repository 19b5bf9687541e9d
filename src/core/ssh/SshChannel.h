#pragma once

#include "SshTypes.h"

#include <QObject>
#include <memory>

struct SshChannelLink;
struct SshWorkerHandle;

// A byte stream over one SSH channel (shell, direct-tcpip or forwarded).
// Output is read from the server only as fast as the consumer acknowledges it
// with consumed(): while more than a backlog limit is unacknowledged the worker
// stops reading and the SSH window pushes back on the server. Writes never wait
// behind that backlog.
class SshChannel : public QObject {
    Q_OBJECT
public:
    // Made by SshConnection and SshRemoteForward, not by callers.
    SshChannel(std::shared_ptr<SshWorkerHandle> handle, std::shared_ptr<SshChannelLink> link);
    ~SshChannel() override;

    static constexpr qint64 kBacklogLimit = 1024 * 1024;

    void write(const QByteArray &data);
    // Acknowledges bytes delivered through dataReceived().
    void consumed(qint64 bytes);
    // Acknowledge every block as soon as it is delivered.
    void setAutoConsume(bool on);
    // Sends EOF: nothing more will be written.
    void sendEof();
    void close();
    // Pseudo-terminal size of a shell channel.
    void resizePty(int columns, int rows, int pixelWidth = 0, int pixelHeight = 0);

    bool isOpen() const { return m_open; }
    int exitStatus() const { return m_exitStatus; }

signals:
    void dataReceived(const QByteArray &data);
    void stderrReceived(const QByteArray &data);
    // The server sent EOF; the channel may still be written to.
    void eof();
    // The channel is gone: error.ok() for an orderly close.
    void closed(SshError error);

private:
    friend class SshWorker;
    friend class SshConnection;
    friend class SshRemoteForward;
    void deliver(const QByteArray &data, bool isStderr);
    void deliverEof();
    void deliverClosed(SshError error, int exitStatus);

    std::shared_ptr<SshWorkerHandle> m_handle;
    std::shared_ptr<SshChannelLink> m_link;
    bool m_open = true;
    bool m_autoConsume = false;
    int m_exitStatus = -1;
};

#pragma once

#include "SshTypes.h"

#include <QObject>
#include <memory>

class SshChannel;
struct SshWorkerHandle;

// A port the server listens on for us. Every connection the server forwards
// arrives as a new channel.
class SshRemoteForward : public QObject {
    Q_OBJECT
public:
    ~SshRemoteForward() override;

    quint16 boundPort() const { return m_port; }
    // Stops taking new connections ("cancel-tcpip-forward"); open channels stay.
    void close();

signals:
    // A forwarded connection; the receiver owns the channel.
    void newChannel(SshChannel *channel, QString originHost, quint16 originPort);
    void closed(SshError error);

private:
    friend class SshWorker;
    friend class SshConnection;
    SshRemoteForward(std::shared_ptr<SshWorkerHandle> handle, QString bindAddress, quint16 port);

    std::shared_ptr<SshWorkerHandle> m_handle;
    QString m_bindAddress;
    quint16 m_port = 0;
    bool m_open = true;
};

#pragma once

#include "SshTypes.h"

#include <QObject>
#include <memory>

class QThread;
class SshChannel;
class SshRemoteForward;
class SftpClient;
class SshWorker;
struct SshWorkerHandle;

// One SSH connection. Its libssh session lives on a worker thread of its own;
// this object lives on the caller's thread and every operation is an awaitable
// task whose result comes back there. Destroying it closes the connection and
// stops the thread; tasks still waiting complete with a Closed error.
class SshConnection : public QObject {
    Q_OBJECT
public:
    explicit SshConnection(SshConfig config, QObject *parent = nullptr);
    ~SshConnection() override;

    const SshConfig &config() const { return m_config; }

    // TCP connect, handshake, host key check and authentication.
    QCoro::Task<SshError> connectToHost();

    // An interactive shell with a pseudo-terminal.
    QCoro::Task<SshResult<SshChannel *>> openShell(SshPtyRequest pty = {});
    // Runs one command on a channel of its own and collects its standard output.
    QCoro::Task<SshResult<SshExecResult>> exec(QString command);
    // A "direct-tcpip" channel to host:port as seen from the server.
    QCoro::Task<SshResult<SshChannel *>> openDirectTcpip(QString host, quint16 port,
                                                          QString originHost = QStringLiteral("127.0.0.1"),
                                                          quint16 originPort = 0);
    // Asks the server to listen ("tcpip-forward"); port 0 lets the server choose.
    QCoro::Task<SshResult<SshRemoteForward *>> listenRemote(QString bindAddress, quint16 port);
    // The SFTP subsystem on this connection. serverCommand, when given, is run
    // on the server instead and speaks SFTP on its standard input and output
    // (a server program outside the sshd configuration, as with "sftp -s").
    QCoro::Task<SshResult<SftpClient *>> openSftp(QString serverCommand = {});

    // Cipher and MAC in use for data from the server, as "aes128-ctr hmac-sha1";
    // empty when not connected.
    QCoro::Task<QString> inboundAlgorithms();

    bool isConnected() const { return m_connected; }
    // Ends the connection; closed() follows with Kind::Closed.
    void close();

signals:
    void connected();
    // The connection ended: error.ok() after close() or a normal end, else why it broke.
    void closed(SshError error);

private:
    void onWorkerClosed(SshError error);

    SshConfig m_config;
    QThread *m_thread = nullptr;
    std::shared_ptr<SshWorkerHandle> m_handle;
    bool m_connected = false;
    bool m_closedEmitted = false;
};

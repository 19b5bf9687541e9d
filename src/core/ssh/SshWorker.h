#pragma once

#include "SshChannelOp.h"
#include "SshPromise.h"
#include "SshTypes.h"
#include "SshWorkerHandle.h"

#include <QObject>
#include <deque>
#include <functional>
#include <libssh/libssh.h>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;
class SftpSession;

// Owns one libssh session on the connection's thread. Everything here runs on
// that thread, driven by the session socket's notifiers and timers: each event
// runs pump(), which advances every pending step with non-blocking calls.
class SshWorker : public QObject {
    Q_OBJECT
public:
    SshWorker(SshConfig config, std::shared_ptr<SshWorkerHandle> handle);
    ~SshWorker() override;

    static SshWorker *from(const std::shared_ptr<SshWorkerHandle> &h) { return static_cast<SshWorker *>(h->worker); }

    // Called on the caller's thread when the connection ends (once).
    std::function<void(SshError)> onClosed;
    // Asks the caller's thread for keyboard-interactive answers; reply() gets them here.
    std::function<void(QString name, QString instruction, QList<SshKeyboardPrompt> prompts,
                       std::function<void(std::optional<QStringList>)> reply)>
        onKeyboard;
    // A connection forwarded by the server (worker thread; the op is registered already).
    std::function<void(std::shared_ptr<SshChannelLink> link, quint16 port, QString originHost, quint16 originPort)> onForwarded;

    void start(SshPromise<SshError> done);
    bool isReady() const { return m_state == State::Ready; }
    // "cipher mac" for data from the server; empty before the handshake.
    QString inboundAlgorithms() const;
    SshError closeReason() const { return m_closeReason; }

    // Channels. The op's onOpened is called when it is usable or has failed.
    int nextId() { return ++m_lastId; }
    void openChannel(std::unique_ptr<SshChannelOp> op);
    SshChannelOp *channel(int id);
    void attach(int id, bool autoAck);
    void ack(int id, qint64 bytes);
    void setAutoAck(int id, bool on);
    void write(int id, QByteArray data);
    void sendEof(int id);
    void closeChannel(int id);
    void resize(int id, SshPtyRequest size);
    // Remaining room before bulk writes should wait (bytes queued on the channel).
    qint64 queuedBytes(int id);

    // Remote forwarding.
    void listenForward(QString address, quint16 port, std::function<void(SshResult<quint16>)> done);
    void cancelForward(QString address, quint16 port);

    // SFTP sessions by id.
    void addSftp(int id, std::unique_ptr<SftpSession> s);
    SftpSession *sftp(int id);
    void removeSftp(int id);

    // Ends everything; pending work completes with why.
    void shutdown(SshError why);
    void schedule();

private:
    enum class State { Idle, Connecting, Authenticating, Ready, Closed };
    enum class AuthStep { Start, Pending, WaitingAnswers };
    struct AuthMethod {
        enum Kind { Keyboard, Key, Password, None } kind;
        int keyIndex = -1;
    };
    struct GlobalRequest {
        bool listen = true;
        QByteArray address;
        int port = 0;
        std::function<void(SshResult<quint16>)> done;
    };

    void pump();
    bool applyOptions();
    void stepConnect();
    bool checkHostKey();
    void stepAuth();
    void nextAuthMethod();
    bool stepChannel(SshChannelOp &op);
    bool stepOpening(SshChannelOp &op);
    bool readChannel(SshChannelOp &op);
    void finishChannel(SshChannelOp &op, SshError why);
    void stepGlobalRequests();
    void acceptForwarded();
    void watchSocket();
    void updateWriteNotifier(bool wantWrite);
    void failConnect(SshError why);
    void deliver(SshChannelOp &op, QByteArrayView data, bool isStderr);

    SshConfig m_config;
    std::shared_ptr<SshWorkerHandle> m_handle;
    ssh_session m_session = nullptr;
    ssh_event m_event = nullptr; // reads the socket whatever the channels wait for
    State m_state = State::Idle;
    std::optional<SshPromise<SshError>> m_connectDone;
    SshError m_closeReason;
    bool m_closedReported = false;

    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_pumpTimer = nullptr;
    QTimer *m_connectTimer = nullptr;
    QTimer *m_keepAlive = nullptr;
    bool m_tcpUp = false;
    bool m_outputPending = false;
    bool m_inPump = false;

    std::vector<AuthMethod> m_methods;
    size_t m_methodIndex = 0;
    AuthStep m_authStep = AuthStep::Start;
    ssh_key m_key = nullptr;
    QStringList m_kbdAnswers;
    bool m_kbdAnswered = false;
    bool m_kbdGaveUp = false;

    int m_lastId = 0;
    std::map<int, std::unique_ptr<SshChannelOp>> m_channels;
    std::deque<GlobalRequest> m_globalRequests;
    int m_forwardCount = 0;
    std::map<int, std::unique_ptr<SftpSession>> m_sftp;
};

#pragma once

#include "app/Observable.h"
#include "records/SSHAccount.h"
#include "session/TermSession.h"
#include "ssh/SshTypes.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class HostStorage;
class LocalPty;
class OutputPump;
class QTimer;
class SftpClient;
class SshChannel;
class SshConnection;
class TerminalEmulator;
class ZmodemHandlers;
class ZmodemIncomingFile;
class ZmodemMultiplexer;
struct ZmodemOutgoingFile;

// One terminal session: an SSH login or a shell on this machine.
//
// Construction starts the connection and does not wait for it. The session
// owns its terminal emulator (80 x 24, 1000 lines of scrollback), the SSH
// connection with its shell and SFTP channels or the local pseudo-terminal,
// and the status polling timer. changed() fires once per batch of SSH shell
// output taken in by the terminal.
//
// Output reaches the emulator through an OutputPump: the shell channel is
// only read as fast as the emulator consumes (consumed bytes are acknowledged
// to the channel, so the SSH window pushes back on the server), and the
// emulator is fed in bounded slices so typing and repainting are never stuck
// behind a flood of output.
class MyTerm : public Observable {
    Q_OBJECT
public:
    MyTerm(SSHAccountPtr account, QString tabName, bool isLocal, QObject *parent = nullptr);
    // Ends the connection or the shell process.
    ~MyTerm() override;

    // The stand-in host record of a local session.
    static SSHAccountPtr localAccount();

    const SSHAccountPtr &account() const { return m_account; }
    const QString &tabName() const { return m_tabName; }
    bool isLocal() const { return m_isLocal; }
    TerminalEmulator *terminal() const { return m_terminal; }

    // True once the SSH shell and the SFTP channel are open.
    Rx<bool> ready;

    // Set while connected; nullptr before and after.
    SshConnection *sshClient() const { return m_client; }
    SshChannel *sshSession() const { return m_shell; }
    SftpClient *sshFtp() const { return m_sftp; }
    LocalPty *pty() const { return m_pty; }
    QTimer *statusTimer() const { return m_statusTimer; }

    // The workspace's per-tab information map (tab name -> object).
    void setSessionInfo(RxMap *sessionInfo) { m_sessionInfo = sessionInfo; }
    RxMap *sessionInfo() const { return m_sessionInfo; }

    // The SSH connect sequence; also the reconnect action (same object, the
    // terminal and its scrollback stay, the previous connection is ended).
    QCoro::Task<TermSession> initTerm();
    // Starts the local shell under a pseudo-terminal.
    void initLocalTerm();
    // Asks for new credentials after an authentication failure and connects again.
    QCoro::Task<void> pwdDialog();
    // Removes this tab's entry from the workspace's information map.
    void closeTermInfo();
    // ZMODEM: the remote side sends files / asks for files.
    QCoro::Task<void> _handleFileOffer(ZmodemIncomingFile *offer);
    QCoro::Task<QList<ZmodemOutgoingFile>> _handleFileRequest();
    // The ZMODEM multiplexer of the current connection; nullptr when none.
    ZmodemMultiplexer *zmodem() const { return m_zmodem; }

    // One status poll; does nothing until the session is ready.
    QCoro::Task<void> getSystemInfo();
    // Stops the status polling timer.
    void stopStatusTimer();
    // Ends the SSH connection or the local shell (hang-up, then kill when it lingers).
    void close();

    // Answers a keyboard-interactive request: prompts containing "Password"
    // are asked through a hidden text dialog, the others answered with empty
    // text. A cancelled dialog gives no answers, so the next method is tried.
    static QCoro::Task<std::optional<QStringList>> answerKeyboardInteractive(QString name, QString instruction,
                                                                           QList<SshKeyboardPrompt> prompts);

signals:
    // The connect sequence ended: ok, or the error shown after "Connect fail: ".
    void connectFinished(bool ok);
    // The local shell exited; its message is on the screen.
    void processExited(int exitCode);

private:
    std::optional<SshConfig> buildConfig(QString *error) const;
    void dropConnection();
    void startStatusTimer();
    void onShellOutput(const QByteArray &bytes);
    void onConnectionClosed(const SshError &error);
    void deliverShellOutput(const QByteArray &bytes);
    // Writes a message of the session after the output still queued.
    void writeText(const QString &text);
    // Runs fn once the output queued so far is on the screen.
    void afterOutput(std::function<void()> fn);
    void fail(const QString &message);
    void onLocalExit(int exitCode);

    SSHAccountPtr m_account;
    QString m_tabName;
    bool m_isLocal = false;
    TerminalEmulator *m_terminal = nullptr;
    HostStorage *m_hostStorage = nullptr;
    QPointer<RxMap> m_sessionInfo;

    SshConnection *m_client = nullptr;
    SshChannel *m_shell = nullptr;
    SftpClient *m_sftp = nullptr;
    ZmodemMultiplexer *m_zmodem = nullptr;
    ZmodemHandlers *m_zmodemHandlers = nullptr;
    OutputPump *m_pump = nullptr;
    QTimer *m_statusTimer = nullptr;
    LocalPty *m_pty = nullptr;
    // Raised by every connect attempt and by close(); a sequence whose number
    // is no longer current stops at its next step.
    quint64 m_attempt = 0;
    bool m_established = false;
    // A shell was shown before: a reconnect keeps the scrollback.
    bool m_shownShell = false;
    QList<std::function<void()>> m_afterOutput;
};

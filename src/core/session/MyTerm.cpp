/*
 * Drives one terminal tab, either a local shell on a LocalPty or an SSH session, and feeds its
 * output to a TerminalEmulator. All output passes through an OutputPump, whose drained signal runs
 * the work queued by afterOutput, so status text appears after earlier output. For SSH, initTerm
 * connects, opens a shell channel and an SFTP channel, and routes bytes through a
 * ZmodemMultiplexer. Each connect attempt, close or destruction bumps m_attempt, so a coroutine
 * resuming afterwards gives up. dropConnection releases channel, multiplexer, SFTP client and
 * connection, and a status timer calls getSystemInfo while the session is ready.
 */
#include "session/MyTerm.h"

#include "app/DialogService.h"
#include "app/I18n.h"
#include "app/Log.h"
#include "app/Paths.h"
#include "app/Registry.h"
#include "session/LocalPty.h"
#include "session/OutputPump.h"
#include "ssh/SftpClient.h"
#include "ssh/SshChannel.h"
#include "ssh/SshConnection.h"
#include "store/HostStorage.h"
#include "terminal/TerminalEmulator.h"
#include "zmodem/ZmodemHandlers.h"
#include "zmodem/ZmodemMultiplexer.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTimer>

namespace {
// Milliseconds. The first is the status poll period; the other two go into every SshConfig that
// buildConfig makes.
constexpr int kStatusIntervalMs = 2000;
constexpr int kConnectTimeoutMs = 10000;
constexpr int kKeepAliveMs = 10000;
} // namespace

// A null account is replaced by a local one, so m_account is never null afterwards. consumed
// passes the counts of bytes the pump has handed on back to the SSH shell channel. fed emits
// changed only for remote tabs.
MyTerm::MyTerm(SSHAccountPtr account, QString tabName, bool isLocal, QObject *parent)
    : Observable(parent), ready(false), m_account(std::move(account)), m_tabName(std::move(tabName)), m_isLocal(isLocal)
{
    if (!m_account)
        m_account = localAccount();
    m_terminal = new TerminalEmulator(80, 24, 1000, this);
    m_hostStorage = Registry::instance().find<HostStorage>();
    m_zmodemHandlers = new ZmodemHandlers([this](const QString &text) { m_terminal->write(text); }, this);
    m_pump = new OutputPump([this](const QByteArray &bytes) { deliverShellOutput(bytes); }, this);
    connect(m_pump, &OutputPump::consumed, this, [this](qint64 bytes) {
        if (m_shell)
            m_shell->consumed(bytes);
    });
    connect(m_pump, &OutputPump::fed, this, [this] {
        if (!m_isLocal)
            emit changed();
    });
    connect(m_pump, &OutputPump::drained, this, [this] {
        // std::exchange empties the queue before it runs. A callback that queues more work
        // therefore adds to a fresh list instead of the one being walked.
        const auto pending = std::exchange(m_afterOutput, {});
        for (const auto &fn : pending)
            fn();
    });

    if (m_isLocal)
        initLocalTerm();
    else
        initTerm();
}

// Bumping m_attempt makes any suspended initTerm return when it resumes. The hooks are cleared and
// the pump deleted first, so no callback reaches them during teardown. The pty, a child object, is
// asked to end here; its own destructor later hands a surviving process to a reaper.
MyTerm::~MyTerm()
{
    ++m_attempt;
    m_terminal->setOutputHook({});
    m_terminal->setResizeHook({});
    delete m_pump;
    m_pump = nullptr;
    stopStatusTimer();
    dropConnection();
    if (m_pty)
        m_pty->terminate();
}

SSHAccountPtr MyTerm::localAccount()
{
    // Account given to local tabs. initLocalTerm never reads its host, port or username.
    return std::make_shared<SSHAccount>(QStringLiteral("host"), 0, QStringLiteral("username"));
}

void MyTerm::writeText(const QString &text)
{
    afterOutput([this, text] { m_terminal->write(text); });
}

void MyTerm::afterOutput(std::function<void()> fn)
{
    // fn runs at once when nothing is queued in the pump, or when there is no pump during
    // destruction. Otherwise it waits for the next drain.
    if (m_pump && m_pump->backlog() > 0)
        m_afterOutput.append(std::move(fn));
    else
        fn();
}

void MyTerm::fail(const QString &message)
{
    writeText(QStringLiteral("Connect fail: ") + message);
    emit connectFinished(false);
}

void MyTerm::deliverShellOutput(const QByteArray &bytes)
{
    // While a multiplexer exists, it sees every byte first so it can spot a ZMODEM transfer.
    // Before an SSH session is ready, and for local tabs, bytes go straight to the emulator.
    if (m_zmodem)
        m_zmodem->feedRemote(bytes);
    else
        m_terminal->write(bytes);
}

QCoro::Task<void> MyTerm::_handleFileOffer(ZmodemIncomingFile *offer)
{
    co_await m_zmodemHandlers->_handleFileOffer(offer);
}

QCoro::Task<QList<ZmodemOutgoingFile>> MyTerm::_handleFileRequest()
{
    co_return co_await m_zmodemHandlers->_handleFileRequest();
}

// ---- SSH ------------------------------------------------------------------

std::optional<SshConfig> MyTerm::buildConfig(QString *error) const
{
    // Picks exactly one method: keyboard-interactive (with the saved password also passed on),
    // else the stored key whose uuid is keyPath, else the password. A missing key, or no
    // HostStorage, fails with a message in *error, so error must be non-null on that path.
    const SSHAccount &acc = *m_account;
    SshConfig config;
    config.host = acc.host;
    config.port = quint16(qBound(0, acc.port, 65535));
    config.user = acc.username;
    config.knownHostsPath = QDir(Paths::dataDir()).filePath(QStringLiteral("known_hosts"));
    config.connectTimeoutMs = kConnectTimeoutMs;
    config.keepAliveMs = kKeepAliveMs;

    const QString keyPath = acc.keyPath.value_or(QString()).trimmed();
    if (acc.keyBoard) {
        config.keyboardInteractive = &MyTerm::answerKeyboardInteractive;
        config.password = acc.password;
    } else if (!keyPath.isEmpty()) {
        const SecureItemPtr item = m_hostStorage ? m_hostStorage->getSecureOneByUID(keyPath) : nullptr;
        if (!item) {
            *error = QStringLiteral("no stored private key with id ") + keyPath;
            return std::nullopt;
        }
        // The stored text is trimmed and CRLF becomes LF, so a key saved with Windows line endings
        // still parses as one block per line.
        QString text = item->privateKey.trimmed();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        config.keys = {SshPrivateKey{text, item->privateKeyPassword}};
    } else {
        config.password = acc.password;
    }
    return config;
}

QCoro::Task<TermSession> MyTerm::initTerm()
{
    QPointer<MyTerm> self(this);
    // Every await below is followed by a check of self and attempt. A newer initTerm, close or the
    // destructor bumps m_attempt, and the stale run returns, deleting any channel it has just
    // received.
    const quint64 attempt = ++m_attempt;
    stopStatusTimer();
    dropConnection();
    writeText(QStringLiteral("Connecting....\r\n"));

    QString configError;
    std::optional<SshConfig> config = buildConfig(&configError);
    if (!config) {
        qCWarning(lcSsh) << "connect to" << m_account->host << "failed:" << configError;
        fail(configError);
        co_return TermSession{};
    }

    auto *client = new SshConnection(std::move(*config), this);
    m_client = client;
    // Only the current client counts, and only after it has connected. A failure during connect is
    // reported through connectToHost's result instead.
    connect(client, &SshConnection::closed, this, [this, client](const SshError &error) {
        if (client == m_client && m_established)
            onConnectionClosed(error);
    });
    qCInfo(lcSsh) << "connecting to" << m_account->host << m_account->port << "as" << m_account->username;

    const SshError connectError = co_await client->connectToHost();
    if (!self || attempt != m_attempt)
        co_return TermSession{};
    if (!connectError.ok()) {
        qCWarning(lcSsh) << "connect to" << m_account->host << m_account->port << "failed:" << connectError.message;
        fail(connectError.message);
        // Not awaited: initTerm returns while the credentials dialog is open. An answer there
        // starts a new attempt.
        if (connectError.kind == SshError::Kind::Auth)
            pwdDialog();
        co_return TermSession{};
    }
    m_established = true;
    writeText(QStringLiteral("Connected\r\n"));

    SshPtyRequest pty;
    pty.columns = m_terminal->columns();
    pty.rows = m_terminal->rows();
    SshResult<SshChannel *> shell = co_await client->openShell(pty);
    if (!self || attempt != m_attempt) {
        if (shell.value)
            shell.value->deleteLater();
        co_return TermSession{};
    }
    if (!shell.ok() || !shell.value) {
        fail(shell.error.message);
        co_return TermSession{};
    }
    m_shell = shell.value;
    // Output that arrives while the SFTP channel opens waits here, unacknowledged.
    auto early = std::make_shared<QByteArray>();
    // The early link is replaced by a direct link to the pump on both the SFTP failure and success
    // paths. The buffered bytes are pushed first, so order is kept.
    auto earlyLink = connect(m_shell, &SshChannel::dataReceived, this,
                             [early](const QByteArray &bytes) { *early += bytes; });

    SshResult<SftpClient *> sftp = co_await client->openSftp();
    if (!self || attempt != m_attempt) {
        if (sftp.value)
            sftp.value->deleteLater();
        co_return TermSession{};
    }
    // Without SFTP, the shell output still reaches the pump. But no multiplexer, resize hook or
    // output hook is set, ready stays false, and connectFinished(false) is emitted.
    if (!sftp.ok() || !sftp.value) {
        disconnect(earlyLink);
        m_pump->push(*early);
        connect(m_shell, &SshChannel::dataReceived, m_pump, &OutputPump::push);
        fail(sftp.error.message);
        co_return TermSession{};
    }
    m_sftp = sftp.value;

    if (m_shownShell) {
        // A reconnect keeps what the earlier connection showed: leave any
        // full-screen program's modes, move the screen up into the scrollback
        // and start the new shell on a blank screen.
        const int rows = m_terminal->rows();
        // Leaves the alternate screen, turns off mouse modes 1000/1002/1003/1006 and bracketed
        // paste, and resets attributes. It then moves to the last row and prints one newline per
        // row, so 24 rows push all 24 visible lines into scrollback.
        m_terminal->write(QByteArray("\x1b[?1049l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?2004l\x1b[0m\x1b[")
                          + QByteArray::number(rows) + ";1H" + QByteArray(rows, '\n'));
    } else {
        m_terminal->clearBuffer();
    }
    m_terminal->setCursorPosition(0, 0);
    m_shownShell = true;

    m_terminal->setResizeHook([this](int cols, int rows, int pixelWidth, int pixelHeight) {
        if (m_shell)
            m_shell->resizePty(cols, rows, pixelWidth, pixelHeight);
    });

    // ready must be set before polling starts, because getSystemInfo returns at once while ready
    // is false.
    ready.set(true);
    getSystemInfo();
    startStatusTimer();

    // Byte flow: shell output -> pump -> ZMODEM multiplexer -> terminal;
    // keystrokes -> multiplexer (dropped during a transfer) -> shell.
    m_zmodem = new ZmodemMultiplexer(this);
    m_zmodem->setFileOfferHandler(m_zmodemHandlers->offerHandler());
    m_zmodem->setFileRequestHandler(m_zmodemHandlers->requestHandler());
    connect(m_zmodem, &ZmodemMultiplexer::toTerminal, m_terminal,
            [this](const QByteArray &bytes) { m_terminal->write(bytes); });
    connect(m_zmodem, &ZmodemMultiplexer::toRemote, m_shell, &SshChannel::write);
    // The early buffer is unhooked before its bytes are pushed and the direct link is made, so no
    // chunk is both buffered and pushed.
    disconnect(earlyLink);
    m_pump->push(*early);
    connect(m_shell, &SshChannel::dataReceived, m_pump, &OutputPump::push);
    SshChannel *channel = m_shell;
    // The captured channel lets a closed signal from an earlier shell be ignored. Closing the
    // client cleanly here then leads to onConnectionClosed through the client's closed link.
    connect(m_shell, &SshChannel::closed, this, [this, channel](const SshError &error) {
        if (channel != m_shell)
            return;
        // The remote shell ended: end the connection with it, as a terminal does.
        if (error.ok() && m_client)
            m_client->close();
    });
    m_terminal->setOutputHook([this](const QByteArray &bytes) {
        if (m_zmodem)
            m_zmodem->writeFromTerminal(bytes);
    });

    qCInfo(lcSsh) << "session ready" << m_tabName;
    emit connectFinished(true);
    co_return TermSession{};
}

void MyTerm::onConnectionClosed(const SshError &error)
{
    // The emulator and its contents are kept. Only readiness, polling and m_established are reset,
    // and a clean or Closed-kind end prints just the closing line.
    qCInfo(lcSsh) << "connection of" << m_tabName << "ended:" << error.message;
    ready.set(false);
    stopStatusTimer();
    m_established = false;
    QString text;
    if (!error.ok() && error.kind != SshError::Kind::Closed)
        text = QStringLiteral("Connection closed with error: ") + error.message;
    writeText(text + QStringLiteral("Connection closed"));
}

void MyTerm::dropConnection()
{
    // Safe to call repeatedly: each part is checked before release. Links from the shell and
    // client to this object and the pump are cut before deleteLater, so no late signal reaches
    // them. Local tabs keep their pump contents. Remote tabs drop queued output along with the
    // afterOutput work waiting behind it.
    ready.set(false);
    m_established = false;
    m_terminal->setOutputHook({});
    if (m_pump && !m_isLocal) {
        m_pump->clear();
        m_afterOutput.clear();
    }
    if (m_shell) {
        disconnect(m_shell, nullptr, this, nullptr);
        if (m_pump)
            disconnect(m_shell, nullptr, m_pump, nullptr);
        m_shell->deleteLater();
        m_shell = nullptr;
    }
    if (m_zmodem) {
        m_zmodem->cancel();
        m_zmodem->deleteLater();
        m_zmodem = nullptr;
    }
    if (m_sftp) {
        m_sftp->deleteLater();
        m_sftp = nullptr;
    }
    if (m_client) {
        disconnect(m_client, nullptr, this, nullptr);
        m_client->close();
        m_client->deleteLater();
        m_client = nullptr;
    }
}

QCoro::Task<void> MyTerm::pwdDialog()
{
    // Cancelling the dialog, closing the tab meanwhile, or having no DialogService leaves the
    // account unchanged. Otherwise the shared account is edited in place and a new initTerm
    // starts.
    QPointer<MyTerm> self(this);
    DialogService *dialogs = DialogService::get();
    if (!dialogs)
        co_return;
    const std::optional<DialogService::Credentials> answer =
        co_await dialogs->askCredentials(I18n::t(QStringLiteral("验证失败")), I18n::t(QStringLiteral("请检查凭证后重新输入")),
                                         m_account->username);
    if (!self || !answer)
        co_return;
    // The host record itself changes; a later save of the host list keeps it.
    m_account->username = answer->username;
    m_account->password = answer->password;
    co_await initTerm();
}

QCoro::Task<std::optional<QStringList>> MyTerm::answerKeyboardInteractive(QString name, QString instruction,
                                                                        QList<SshKeyboardPrompt> prompts)
{
    // Prompts are answered in order. A prompt whose text contains "Password" asks the user, and
    // any other gets an empty string. A cancel, or no dialog service, returns nullopt for the
    // whole round.
    qCInfo(lcSsh) << "Keyboard-Interactive Authentication";
    qCInfo(lcSsh) << "Name: " << name;
    qCInfo(lcSsh) << "Instruction: " << instruction;
    QStringList answers;
    for (const SshKeyboardPrompt &prompt : prompts) {
        qCInfo(lcSsh) << "prompt" << prompt.text << "echo" << prompt.echo;
        if (!prompt.text.contains(QStringLiteral("Password"))) {
            answers << QString();
            continue;
        }
        DialogService *dialogs = DialogService::get();
        if (!dialogs)
            co_return std::nullopt;
        std::optional<QString> entered = co_await dialogs->askText(
            I18n::t(QStringLiteral("Authentication")), I18n::t(QStringLiteral("请输入密码")), QStringLiteral("Password"), true);
        if (!entered)
            co_return std::nullopt;
        answers << *entered;
    }
    co_return answers;
}

// ---- status polling ---------------------------------------------------------

void MyTerm::startStatusTimer()
{
    // Any running timer is replaced first, so repeated starts never stack polls.
    stopStatusTimer();
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(kStatusIntervalMs);
    connect(m_statusTimer, &QTimer::timeout, this, [this] { getSystemInfo(); });
    m_statusTimer->start();
}

void MyTerm::stopStatusTimer()
{
    if (m_statusTimer) {
        // Stopped before deleteLater so it cannot fire again before deletion.
        m_statusTimer->stop();
        m_statusTimer->deleteLater();
        m_statusTimer = nullptr;
    }
}

QCoro::Task<void> MyTerm::getSystemInfo()
{
    if (!ready())
        co_return;
    co_return;
}

void MyTerm::closeTermInfo()
{
    // Removes this tab's entry, keyed by m_tabName, and refreshes; nothing happens when
    // m_sessionInfo is unset.
    if (!m_sessionInfo)
        return;
    m_sessionInfo->edit().remove(m_tabName);
    m_sessionInfo->refresh();
}

void MyTerm::close()
{
    // Bumping m_attempt cancels any connect in progress. A local tab only asks its shell to end,
    // and the rest follows through finished and onLocalExit. A remote tab is torn down at once.
    ++m_attempt;
    stopStatusTimer();
    if (m_isLocal) {
        if (m_pty)
            m_pty->terminate();
    } else {
        dropConnection();
    }
}

// ---- local shell ------------------------------------------------------------

void MyTerm::initLocalTerm()
{
    // Runs once per tab. If the shell cannot start, the error is written to the terminal and no
    // hooks are set, so keystrokes go nowhere.
    if (m_pty)
        return;
    m_pty = new LocalPty(this);
    const QString program = LocalPty::defaultShell();
    const QStringList env = LocalPty::shellEnvironment(QProcessEnvironment::systemEnvironment());
    if (!m_pty->start(program, {}, env, m_terminal->columns(), m_terminal->rows())) {
        qCWarning(lcTerm) << "cannot start" << program << m_pty->errorString();
        m_terminal->write(QStringLiteral("cannot start ") + program + QStringLiteral(": ") + m_pty->errorString());
        return;
    }
    connect(m_pty, &LocalPty::output, this, [this](const QByteArray &bytes) {
        m_pump->push(bytes);
        // Back-pressure: once the pump is full, reading from the pty stops until spaceAvailable
        // resumes it. Further shell output waits in the kernel buffer meanwhile.
        if (m_pump->full())
            m_pty->pauseReading();
    });
    connect(m_pump, &OutputPump::spaceAvailable, m_pty, &LocalPty::resumeReading);
    connect(m_pty, &LocalPty::finished, this, &MyTerm::onLocalExit);
    m_terminal->setOutputHook([this](const QByteArray &bytes) { m_pty->write(bytes); });
    // LocalPty::resize takes rows first, so the arguments are swapped here.
    m_terminal->setResizeHook([this](int cols, int rows, int, int) { m_pty->resize(rows, cols); });
}

void MyTerm::onLocalExit(int exitCode)
{
    // Keystrokes stop reaching the ended shell. The exit message and processExited wait until
    // earlier output has drained, so they appear after the shell's last output.
    m_terminal->setOutputHook({});
    afterOutput([this, exitCode] {
        m_terminal->write(QStringLiteral("the process exited with exit code ") + QString::number(exitCode));
        emit processExited(exitCode);
    });
}

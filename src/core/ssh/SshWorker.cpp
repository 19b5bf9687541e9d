/*
 * Runs one SSH connection as a non-blocking libssh state machine on the thread that owns this
 * object. start() creates the timers and session, and pump() drives everything after that. pump()
 * is woken by socket notifiers, by schedule()'s zero-interval timer, or by the keep-alive, and it
 * moves the connection from Connecting through the host-key check and authentication to Ready. In
 * Ready each pump flushes output, runs queued port-forward requests, accepts forwarded channels,
 * steps every channel op through opening, writing, reading and closing, and lets SFTP sessions
 * run. shutdown() is the common teardown that fails every pending promise, request, SFTP session
 * and channel before freeing the session.
 */
#include "SshWorker.h"

#include "SftpSession.h"
#include "SshChannel.h"
#include "app/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <vector>

namespace {

// Preferences, strongest first. libssh drops names it does not implement.
constexpr const char *kKex =
    "curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp521,ecdh-sha2-nistp384,"
    "ecdh-sha2-nistp256,diffie-hellman-group-exchange-sha256,diffie-hellman-group14-sha256,"
    "diffie-hellman-group14-sha1,diffie-hellman-group-exchange-sha1,diffie-hellman-group1-sha1";
constexpr const char *kHostKeys =
    "ssh-ed25519,rsa-sha2-512,rsa-sha2-256,ssh-rsa,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,"
    "ecdsa-sha2-nistp256";
// Applied to both directions in applyOptions, so client-to-server and server-to-client traffic
// negotiate from the same cipher and MAC lists.
constexpr const char *kCiphers = "aes128-ctr,aes128-cbc,aes256-ctr,aes256-cbc";
constexpr const char *kMacs = "hmac-sha1,hmac-sha2-256,hmac-sha2-512";

// A read of more than is buffered makes libssh widen the channel's receive
// window to that size. Streams shown to the user keep it at 2 MiB so that an
// interrupted flood stops soon; bulk channels (SFTP, exec) get more room, so
// the server keeps sending while this thread is busy elsewhere.
constexpr qint64 kStreamWindow = 2 * 1024 * 1024;
constexpr qint64 kBulkWindow = 8 * 1024 * 1024;
// The shared read buffer takes the larger window, 8 MiB, because readChannel may ask for a whole
// window in one ssh_channel_read when it widens, and count must never exceed the buffer.
constexpr qint64 kReadCount = std::max(kStreamWindow, kBulkWindow);
// Bytes one channel may deliver in one pump before others get a turn.
constexpr qint64 kPumpBudget = 4 * 1024 * 1024;

// Falls back to a fixed text when there is no session (ssh_new failed) or libssh has no message,
// so every error string built with it has a readable tail.
QString sessionError(ssh_session s)
{
    const char *e = s ? ssh_get_error(s) : nullptr;
    return e && *e ? QString::fromUtf8(e) : QStringLiteral("unknown error");
}

// One buffer per thread, allocated on first use and reused by every readChannel call on that
// thread, so channel reads do not allocate per packet.
std::vector<char> &readBuffer()
{
    thread_local std::vector<char> buf(kReadCount);
    return buf;
}

// Returns the SHA-256 fingerprint text of the server key for logs and error messages, or a
// placeholder when the key or its hash cannot be had. The key, the hash and the fingerprint string
// are each freed on the path that obtained them.
QString fingerprint(ssh_session s)
{
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(s, &key) != SSH_OK)
        return QStringLiteral("(no key)");
    unsigned char *hash = nullptr;
    size_t len = 0;
    QString out = QStringLiteral("(no fingerprint)");
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) == 0) {
        if (char *fp = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len)) {
            out = QString::fromLatin1(fp);
            ssh_string_free_char(fp);
        }
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);
    return out;
}

} // namespace

// Only stores the config and the handle; no session, timer or notifier exists until start().
SshWorker::SshWorker(SshConfig config, std::shared_ptr<SshWorkerHandle> handle)
    : m_config(std::move(config)), m_handle(std::move(handle))
{
}

SshWorker::~SshWorker()
{
    // Does nothing if a shutdown already closed the session; otherwise pending promises, requests
    // and channels are failed with a Closed error.
    shutdown(SshError::make(SshError::Kind::Closed, QStringLiteral("Connection closed")));
}

void SshWorker::schedule()
{
    // Coalesces wake-ups: the single-shot zero-interval timer runs pump() once from the event
    // loop, however often this is called before it fires. Before start() there is no timer, and
    // after Closed nothing is started.
    if (m_pumpTimer && !m_pumpTimer->isActive() && m_state != State::Closed)
        m_pumpTimer->start();
}

QString SshWorker::inboundAlgorithms() const
{
    // Names the negotiated inbound cipher and MAC separated by a space, e.g. "aes128-ctr
    // hmac-sha2-256", or returns an empty string until authentication has succeeded.
    if (m_state != State::Ready || !m_session)
        return {};
    const char *cipher = ssh_get_cipher_in(m_session);
    const char *mac = ssh_get_hmac_in(m_session);
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(cipher ? cipher : "none"),
                                       QString::fromLatin1(mac ? mac : "none"));
}

void SshWorker::start(SshPromise<SshError> done)
{
    // Only one start per worker; a repeated call reports through its own promise and leaves the
    // first attempt's promise untouched.
    if (m_state != State::Idle) {
        done.resolve(SshError::make(SshError::Kind::Protocol, QStringLiteral("Already connected")));
        return;
    }
    // Held until authentication succeeds or the connection fails, and resolved exactly once by
    // stepAuth, failConnect or shutdown.
    m_connectDone = done;
    m_pumpTimer = new QTimer(this);
    m_pumpTimer->setSingleShot(true);
    m_pumpTimer->setInterval(0);
    connect(m_pumpTimer, &QTimer::timeout, this, &SshWorker::pump);

    // Covers TCP connect, key exchange and the host-key check; stepConnect stops it before
    // authentication begins, so waiting on keyboard-interactive answers is not time-limited.
    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        // The limit is shown in seconds as a fraction, e.g. 15000 ms gives "after 15 s" and 2500
        // ms gives "after 2.5 s".
        failConnect(SshError::make(SshError::Kind::Timeout,
                                   QStringLiteral("Connection to %1:%2 timed out after %3 s")
                                       .arg(m_config.host)
                                       .arg(m_config.port)
                                       .arg(m_config.connectTimeoutMs / 1000.0)));
    });
    m_connectTimer->start(m_config.connectTimeoutMs);

    m_session = ssh_new();
    // If ssh_new fails, sessionError gets a null session and the message ends in "unknown error".
    if (!m_session || !applyOptions()) {
        failConnect(SshError::make(SshError::Kind::Protocol,
                                   QStringLiteral("Cannot set up the SSH session: ") + sessionError(m_session)));
        return;
    }
    // From here every libssh call may return SSH_AGAIN; each step then returns, and the next pump
    // repeats the same call.
    ssh_set_blocking(m_session, 0);
    m_state = State::Connecting;
    qCInfo(lcSsh) << "connecting to" << m_config.host << m_config.port << "as" << m_config.user;
    // The first ssh_connect usually returns SSH_AGAIN; it also creates the socket, which lets
    // watchSocket install the notifiers.
    stepConnect();
}

bool SshWorker::applyOptions()
{
    const QByteArray host = m_config.host.toUtf8();
    const QByteArray user = m_config.user.toUtf8();
    unsigned int port = m_config.port;
    int nodelay = 1;
    // Zero turns off reading of ssh config files, so only the options set here apply.
    int noConfig = 0;
    // libssh takes whole seconds, with at least 1: 1500 ms becomes 1 s and 500 ms becomes 0, then
    // 1.
    long timeoutSec = std::max(1, m_config.connectTimeoutMs / 1000);
    QByteArray knownHosts = QFile::encodeName(m_config.knownHostsPath);
    // The directory of the known-hosts file is created first, so ssh_session_update_known_hosts
    // can write the file on first contact.
    if (!m_config.knownHostsPath.isEmpty())
        QDir().mkpath(QFileInfo(m_config.knownHostsPath).absolutePath());
    // Options are set in a chain and the first failure stops it. The global known-hosts file is
    // pointed at /dev/null so that only the configured file is consulted.
    bool ok = ssh_options_set(m_session, SSH_OPTIONS_HOST, host.constData()) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_PORT, &port) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_PROCESS_CONFIG, &noConfig) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_NODELAY, &nodelay) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_TIMEOUT, &timeoutSec) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_KEY_EXCHANGE, kKex) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_HOSTKEYS, kHostKeys) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_CIPHERS_C_S, kCiphers) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_CIPHERS_S_C, kCiphers) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_HMAC_C_S, kMacs) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_HMAC_S_C, kMacs) == SSH_OK
        && ssh_options_set(m_session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null") == SSH_OK;
    // An empty user leaves libssh's own default user in place.
    if (ok && !user.isEmpty())
        ok = ssh_options_set(m_session, SSH_OPTIONS_USER, user.constData()) == SSH_OK;
    // An empty known-hosts path points libssh at /dev/null instead of its default file.
    if (ok)
        ok = ssh_options_set(m_session, SSH_OPTIONS_KNOWNHOSTS,
                             knownHosts.isEmpty() ? "/dev/null" : knownHosts.constData())
            == SSH_OK;
    return ok;
}

void SshWorker::watchSocket()
{
    // The fd exists only after ssh_connect has made the socket, so this runs after every connect
    // attempt; the guard keeps a single pair of notifiers.
    if (m_readNotifier)
        return;
    const socket_t fd = ssh_get_fd(m_session);
    if (fd == SSH_INVALID_SOCKET)
        return;
    // Both notifiers call pump(). The write notifier is enabled only while a TCP connect is
    // pending or output is left unsent, because an idle socket is nearly always writable and would
    // wake the thread without end.
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &SshWorker::pump);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &SshWorker::pump);
}

void SshWorker::updateWriteNotifier(bool wantWrite)
{
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(wantWrite);
}

// Called from start() and then from each pump while Connecting, until ssh_connect stops returning
// SSH_AGAIN.
void SshWorker::stepConnect()
{
    const int rc = ssh_connect(m_session);
    watchSocket();
    if (rc == SSH_AGAIN) {
        // Until the TCP connect completes the socket's writability is the event to wait for.
        if (!m_tcpUp && m_readNotifier) {
            sockaddr_storage peer{};
            socklen_t len = sizeof peer;
            // getpeername succeeds only once the TCP handshake has completed. After that the write
            // notifier goes off, and key-exchange progress arrives as read events.
            m_tcpUp = ::getpeername(ssh_get_fd(m_session), reinterpret_cast<sockaddr *>(&peer), &len) == 0;
        }
        updateWriteNotifier(!m_tcpUp);
        return;
    }
    if (rc != SSH_OK) {
        failConnect(SshError::make(SshError::Kind::Network,
                                   QStringLiteral("Cannot connect to %1:%2: %3")
                                       .arg(m_config.host)
                                       .arg(m_config.port)
                                       .arg(sessionError(m_session))));
        return;
    }
    m_tcpUp = true;
    updateWriteNotifier(false);
    // checkHostKey has already failed the connection when it returns false.
    if (!checkHostKey())
        return;
    m_connectTimer->stop();
    m_state = State::Authenticating;
    // Builds the order in which methods are tried: keyboard-interactive if enabled, each
    // configured key in order, the password if set, and none last. For example, two keys and a
    // password with keyboard-interactive off give Key 0, Key 1, Password, None.
    for (const auto kind : {AuthMethod::Keyboard, AuthMethod::Key, AuthMethod::Password, AuthMethod::None}) {
        if (kind == AuthMethod::Keyboard && m_config.keyboardInteractive)
            m_methods.push_back({kind});
        if (kind == AuthMethod::Key)
            for (int i = 0; i < m_config.keys.size(); ++i)
                m_methods.push_back({kind, i});
        if (kind == AuthMethod::Password && m_config.password)
            m_methods.push_back({kind});
        if (kind == AuthMethod::None)
            m_methods.push_back({kind});
    }
    m_methodIndex = 0;
    m_authStep = AuthStep::Start;
    // Once authenticating, a positive interval sends an SSH ignore message at that period, and
    // schedule() lets the pump flush it.
    if (m_config.keepAliveMs > 0) {
        m_keepAlive = new QTimer(this);
        connect(m_keepAlive, &QTimer::timeout, this, [this] {
            if (m_session && ssh_is_connected(m_session)) {
                ssh_send_ignore(m_session, "keepalive");
                schedule();
            }
        });
        m_keepAlive->start(m_config.keepAliveMs);
    }
    stepAuth();
}

bool SshWorker::checkHostKey()
{
    // Host in known-hosts notation: port 22 gives "host", and any other port gives "[host]:2222"
    // style.
    const auto where = m_config.port == 22 ? m_config.host
                                           : QStringLiteral("[%1]:%2").arg(m_config.host).arg(m_config.port);
    const auto state = ssh_session_is_known_server(m_session);
    switch (state) {
    case SSH_KNOWN_HOSTS_OK:
        return true;
    // An unknown host or a missing file is trusted on first contact: its key is written and the
    // connection goes on. Only a failed write refuses the connection.
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        if (ssh_session_update_known_hosts(m_session) != SSH_OK) {
            failConnect(SshError::make(SshError::Kind::HostKeyUnusable,
                                       QStringLiteral("Cannot remember the host key of %1: %2")
                                           .arg(where, sessionError(m_session))));
            return false;
        }
        qCInfo(lcSsh) << "remembered host key of" << where << fingerprint(m_session);
        return true;
    case SSH_KNOWN_HOSTS_CHANGED:
    // A different remembered key, or a remembered key of another type, refuses the connection. The
    // message carries the new fingerprint and the file to edit.
    case SSH_KNOWN_HOSTS_OTHER:
        failConnect(SshError::make(
            SshError::Kind::HostKeyChanged,
            QStringLiteral("WARNING: the host key of %1 has changed%2; the server now offers %3. "
                           "The connection was refused. Remove the old key from %4 if the change is expected.")
                .arg(where,
                     state == SSH_KNOWN_HOSTS_OTHER ? QStringLiteral(" (a key of another type was remembered)")
                                                    : QString(),
                     fingerprint(m_session), m_config.knownHostsPath)));
        return false;
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        failConnect(SshError::make(SshError::Kind::HostKeyUnusable,
                                   QStringLiteral("Cannot check the host key of %1: %2")
                                       .arg(where, sessionError(m_session))));
        return false;
    }
}

// Frees the key imported for the method just refused, so the next Key entry imports its own, and
// restarts the step machine at Start.
void SshWorker::nextAuthMethod()
{
    if (m_key) {
        ssh_key_free(m_key);
        m_key = nullptr;
    }
    ++m_methodIndex;
    m_authStep = AuthStep::Start;
}

// Loops through m_methods until one succeeds, all are refused, or libssh needs more I/O. Each
// method moves from Start to Pending, and keyboard-interactive can also reach WaitingAnswers. On
// SSH_AUTH_AGAIN it returns with the step unchanged, so the next pump repeats the same libssh
// call, as non-blocking libssh requires.
void SshWorker::stepAuth()
{
    while (m_state == State::Authenticating) {
        if (m_methodIndex >= m_methods.size()) {
            failConnect(SshError::make(SshError::Kind::Auth,
                                       QStringLiteral("Authentication failed for %1@%2: every method was refused")
                                           .arg(m_config.user, m_config.host)));
            return;
        }
        const AuthMethod &m = m_methods[m_methodIndex];
        int rc = SSH_AUTH_ERROR;
        switch (m.kind) {
        case AuthMethod::Keyboard: {
            if (m_authStep == AuthStep::WaitingAnswers) {
                // No answers yet: return without calling libssh; the posted reply lambda calls
                // stepAuth again when they arrive.
                if (!m_kbdAnswered)
                    return;
                if (m_kbdGaveUp) {
                    qCInfo(lcSsh) << "keyboard-interactive cancelled; trying the next method";
                    nextAuthMethod();
                    continue;
                }
                // Answers are set by index in prompt order; calling ssh_userauth_kbdint again then
                // sends them, and the server may reply with another round of prompts.
                for (int i = 0; i < m_kbdAnswers.size(); ++i)
                    ssh_userauth_kbdint_setanswer(m_session, unsigned(i), m_kbdAnswers[i].toUtf8().constData());
                m_kbdAnswers.clear();
                m_authStep = AuthStep::Pending;
            } else if (m_authStep == AuthStep::Start) {
                qCDebug(lcSsh) << "trying keyboard-interactive";
                m_authStep = AuthStep::Pending;
            }
            // Each round returns SSH_AUTH_INFO. An empty answer list still reaches here via
            // continue with step Pending.
            rc = ssh_userauth_kbdint(m_session, nullptr, nullptr);
            if (rc == SSH_AUTH_INFO) {
                const int n = ssh_userauth_kbdint_getnprompts(m_session);
                const QString name = QString::fromUtf8(ssh_userauth_kbdint_getname(m_session));
                const QString instruction = QString::fromUtf8(ssh_userauth_kbdint_getinstruction(m_session));
                QList<SshKeyboardPrompt> prompts;
                for (int i = 0; i < n; ++i) {
                    char echo = 0;
                    const char *p = ssh_userauth_kbdint_getprompt(m_session, unsigned(i), &echo);
                    prompts.append({QString::fromUtf8(p), echo != 0});
                }
                // The prompt list built above is discarded. The loop calls ssh_userauth_kbdint
                // again with no answers set.
                if (n == 0)
                    continue; // nothing to answer: send the empty reply at once
                m_authStep = AuthStep::WaitingAnswers;
                m_kbdAnswered = false;
                m_kbdGaveUp = false;
                // The reply captures the handle rather than this and posts back to the worker, so
                // it may be called from any thread. The state check drops answers that arrive
                // after the method was abandoned or the connection closed.
                auto h = m_handle;
                auto reply = [h](std::optional<QStringList> answers) {
                    h->post([h, answers = std::move(answers)] {
                        auto *w = SshWorker::from(h);
                        if (w->m_state != State::Authenticating || w->m_authStep != AuthStep::WaitingAnswers)
                            return;
                        w->m_kbdAnswered = true;
                        // A missing answer list means the user cancelled; stepAuth then moves on
                        // to the next method.
                        w->m_kbdGaveUp = !answers.has_value();
                        if (answers)
                            w->m_kbdAnswers = *answers;
                        w->stepAuth();
                        w->schedule();
                    });
                };
                // Without a handler, the prompt is answered at once as cancelled.
                if (onKeyboard)
                    onKeyboard(name, instruction, prompts, reply);
                else
                    reply(std::nullopt);
                return;
            }
            break;
        }
        case AuthMethod::Key: {
            if (m_authStep == AuthStep::Start) {
                // The key is imported once per method, at Start. Surrounding whitespace is
                // trimmed, CRLF line ends are normalised, and an empty passphrase is passed as
                // null.
                const SshPrivateKey &k = m_config.keys[m.keyIndex];
                QByteArray text = k.text.trimmed().toUtf8();
                text.replace("\r\n", "\n");
                QByteArray pass = k.passphrase.toUtf8();
                const int irc = ssh_pki_import_privkey_base64(text.constData(), pass.isEmpty() ? nullptr : pass.constData(),
                                                              nullptr, nullptr, &m_key);
                // Overwrites the local copies of the key text and the passphrase once libssh has
                // parsed them.
                text.fill('\0');
                pass.fill('\0');
                // An unreadable key fails the whole connection instead of moving on to the next
                // method.
                if (irc != SSH_OK) {
                    m_key = nullptr;
                    failConnect(SshError::make(SshError::Kind::Key,
                                               QStringLiteral("The private key cannot be read (wrong passphrase or unsupported format)")));
                    return;
                }
                qCDebug(lcSsh) << "trying public key" << m.keyIndex << ssh_key_type_to_char(ssh_key_type(m_key));
                m_authStep = AuthStep::Pending;
            }
            // Repeated with the same imported m_key while libssh answers SSH_AUTH_AGAIN.
            rc = ssh_userauth_publickey(m_session, nullptr, m_key);
            break;
        }
        case AuthMethod::Password: {
            if (m_authStep == AuthStep::Start) {
                qCDebug(lcSsh) << "trying password";
                m_authStep = AuthStep::Pending;
            }
            // The optional is engaged here, because a Password entry is added only when a password
            // is configured.
            rc = ssh_userauth_password(m_session, nullptr, m_config.password->toUtf8().constData());
            break;
        }
        case AuthMethod::None:
            if (m_authStep == AuthStep::Start) {
                qCDebug(lcSsh) << "trying none";
                m_authStep = AuthStep::Pending;
            }
            rc = ssh_userauth_none(m_session, nullptr);
            break;
        }

        if (rc == SSH_AUTH_AGAIN)
            return;
        // Success frees any imported key, enters Ready and resolves the connect promise.
        // schedule() gets the first Ready pump running.
        if (rc == SSH_AUTH_SUCCESS) {
            if (m_key) {
                ssh_key_free(m_key);
                m_key = nullptr;
            }
            m_state = State::Ready;
            qCInfo(lcSsh) << "authenticated to" << m_config.host << m_config.port;
            if (m_connectDone) {
                m_connectDone->resolve(SshError::none());
                m_connectDone.reset();
            }
            schedule();
            return;
        }
        // A partial success is treated like a refusal: the next method in the list is tried.
        if (rc == SSH_AUTH_DENIED || rc == SSH_AUTH_PARTIAL) {
            qCInfo(lcSsh) << "authentication method refused; trying the next";
            nextAuthMethod();
            continue;
        }
        // Anything else, such as SSH_AUTH_ERROR, ends the connection instead of trying more
        // methods.
        failConnect(SshError::make(SshError::Kind::Network,
                                   QStringLiteral("Authentication error: ") + sessionError(m_session)));
        return;
    }
}

// Resolves the connect promise with the specific reason before shutdown, so shutdown finds the
// promise already consumed. It does nothing once Closed.
void SshWorker::failConnect(SshError why)
{
    if (m_state == State::Closed)
        return;
    qCWarning(lcSsh) << "connect failed:" << why.message;
    if (m_connectDone) {
        m_connectDone->resolve(why);
        m_connectDone.reset();
    }
    shutdown(why);
}

void SshWorker::shutdown(SshError why)
{
    // Idempotent: after the first shutdown the state is Closed and the session null, so later
    // calls, such as the destructor's, return here.
    if (m_state == State::Closed && !m_session)
        return;
    m_state = State::Closed;
    // Keeps the first reason; later shutdown or failure reasons do not overwrite it, and
    // openChannel reports it.
    if (m_closeReason.ok())
        m_closeReason = why;
    if (m_connectTimer)
        m_connectTimer->stop();
    if (m_keepAlive)
        m_keepAlive->stop();
    if (m_pumpTimer)
        m_pumpTimer->stop();
    delete m_readNotifier;
    delete m_writeNotifier;
    m_readNotifier = m_writeNotifier = nullptr;
    if (m_connectDone) {
        m_connectDone->resolve(why);
        m_connectDone.reset();
    }
    // Each container is moved out and cleared before callbacks run. A callback that re-enters,
    // such as openChannel or listenForward, then sees empty members and the Closed state.
    auto reqs = std::move(m_globalRequests);
    m_globalRequests.clear();
    for (auto &r : reqs)
        if (r.done)
            r.done({0, why});
    auto sftps = std::move(m_sftp);
    m_sftp.clear();
    for (auto &[id, s] : sftps)
        s->fail(why);
    sftps.clear();
    auto channels = std::move(m_channels);
    m_channels.clear();
    for (auto &[id, op] : channels)
        finishChannel(*op, why);
    channels.clear();
    if (m_key) {
        ssh_key_free(m_key);
        m_key = nullptr;
    }
    // The session is taken out of the event before either is freed.
    if (m_event) {
        if (m_session)
            ssh_event_remove_session(m_event, m_session);
        ssh_event_free(m_event);
        m_event = nullptr;
    }
    if (m_session) {
        if (ssh_is_connected(m_session))
            ssh_disconnect(m_session);
        ssh_free(m_session);
        m_session = nullptr;
    }
    // onClosed fires at most once for the worker's lifetime.
    if (!m_closedReported) {
        m_closedReported = true;
        if (onClosed)
            onClosed(why);
    }
}

void SshWorker::pump()
{
    // m_inPump blocks nested pumps started from callbacks called during this one. Reset clears it
    // on every return path.
    if (m_state == State::Closed || !m_session || m_inPump)
        return;
    m_inPump = true;
    struct Reset {
        bool &b;
        ~Reset() { b = false; }
    } reset{m_inPump};

    if (m_state == State::Connecting) {
        stepConnect();
        return;
    }
    // Sends what is buffered and takes in what has arrived.
    int frc = ssh_blocking_flush(m_session, 0);
    if (frc == SSH_ERROR || !ssh_is_connected(m_session)) {
        const int status = ssh_get_status(m_session);
        // A socket error or a failed flush counts as a lost connection; otherwise the server
        // closed it. During authentication this goes through failConnect so the connect promise
        // gets the reason.
        SshError why = (status & SSH_CLOSED_ERROR) || frc == SSH_ERROR
            ? SshError::make(SshError::Kind::Network, QStringLiteral("Connection lost: ") + sessionError(m_session))
            : SshError::make(SshError::Kind::Closed, QStringLiteral("Server closed the connection: ") + sessionError(m_session));
        if (m_state == State::Authenticating)
            failConnect(why);
        else
            shutdown(why);
        return;
    }
    m_outputPending = frc == SSH_AGAIN;

    if (m_state == State::Authenticating) {
        stepAuth();
    } else if (m_state == State::Ready) {
        // Channel calls read the socket only while they wait for data: once
        // every channel has seen EOF, a packet such as CHANNEL_CLOSE would stay
        // unread (and the socket keep waking this thread). Take it in here.
        if (!m_event) {
            m_event = ssh_event_new();
            if (m_event && ssh_event_add_session(m_event, m_session) != SSH_OK) {
                ssh_event_free(m_event);
                m_event = nullptr;
            }
        }
        // Timeout 0 takes in whatever packets are waiting without blocking the thread.
        if (m_event)
            ssh_event_dopoll(m_event, 0);
        bool progressed = false;
        stepGlobalRequests();
        if (m_forwardCount > 0)
            acceptForwarded();
        // Ids are copied first, because callbacks run by stepChannel can add or remove channels
        // and invalidate iteration over the map.
        std::vector<int> ids;
        ids.reserve(m_channels.size());
        for (auto &[id, op] : m_channels)
            ids.push_back(id);
        for (int id : ids) {
            auto it = m_channels.find(id);
            if (it == m_channels.end())
                continue;
            if (stepChannel(*it->second))
                progressed = true;
            // The entry is looked up again after stepping, since a callback may have changed the
            // map. Finished ops are erased here.
            it = m_channels.find(id);
            if (it != m_channels.end() && it->second->stage == SshChannelOp::Stage::Done)
                m_channels.erase(it);
        }
        for (auto &[id, s] : m_sftp)
            s->pump();
        // libssh may already hold more data with no new socket event coming, so progress asks for
        // another round.
        if (progressed)
            schedule();
    }
    // A channel step or callback may have shut the session down.
    if (m_state == State::Closed || !m_session)
        return;
    // The second flush sends what the channel steps wrote. The write notifier stays on only if
    // some of it is still buffered.
    frc = ssh_blocking_flush(m_session, 0);
    m_outputPending = frc == SSH_AGAIN;
    updateWriteNotifier(m_outputPending);
}

void SshWorker::openChannel(std::unique_ptr<SshChannelOp> op)
{
    // Outside Ready the op is rejected through onOpened: with the stored close reason if Closed,
    // else with "Not connected".
    if (m_state != State::Ready) {
        if (op->onOpened)
            op->onOpened(m_state == State::Closed
                             ? (m_closeReason.ok() ? SshError::make(SshError::Kind::Closed, QStringLiteral("Connection closed"))
                                                   : m_closeReason)
                             : SshError::make(SshError::Kind::Protocol, QStringLiteral("Not connected")));
        return;
    }
    if (!op->channel)
        op->channel = ssh_channel_new(m_session);
    if (!op->channel) {
        if (op->onOpened)
            op->onOpened(SshError::make(SshError::Kind::Protocol, sessionError(m_session)));
        return;
    }
    // The callback struct lives inside the op and its userdata points at the op. The op stays at
    // one heap address while owned by m_channels, which keeps both valid.
    ssh_callbacks_init(&op->callbacks);
    op->callbacks.userdata = op.get();
    // Records the exit status sent by the server, which finishChannel passes on with the close.
    op->callbacks.channel_exit_status_function = [](ssh_session, ssh_channel, int status, void *ud) {
        static_cast<SshChannelOp *>(ud)->exitStatus = status;
    };
    ssh_set_channel_callbacks(op->channel, &op->callbacks);
    const int id = op->id;
    m_channels[id] = std::move(op);
    // The open request itself is sent by stepOpening in the next pump.
    schedule();
}

SshChannelOp *SshWorker::channel(int id)
{
    // Returns null for unknown ids and for finished ops that the pump has already erased.
    auto it = m_channels.find(id);
    return it == m_channels.end() ? nullptr : it->second.get();
}

void SshWorker::attach(int id, bool autoAck)
{
    if (auto *op = channel(id)) {
        // Reading starts only once a channel is attached; until then incoming data waits in
        // libssh.
        op->attached = true;
        op->autoAck = autoAck;
        schedule();
    }
}

void SshWorker::ack(int id, qint64 bytes)
{
    if (auto *op = channel(id)) {
        // Reading stops while unacked is at or above kSshBacklogLimit. A pump is scheduled only
        // when this ack brings it back under the limit, and the count is clamped at zero so an
        // over-ack builds no credit.
        const bool wasBlocked = op->unacked >= kSshBacklogLimit;
        op->unacked = std::max<qint64>(0, op->unacked - bytes);
        if (wasBlocked && op->unacked < kSshBacklogLimit)
            schedule();
    }
}

void SshWorker::setAutoAck(int id, bool on)
{
    if (auto *op = channel(id)) {
        op->autoAck = on;
        // Turning auto-ack on drops the backlog, so reading can resume at once.
        if (on)
            op->unacked = 0;
        schedule();
    }
}

void SshWorker::write(int id, QByteArray data)
{
    if (auto *op = channel(id)) {
        // Data written after EOF or close has been queued is dropped.
        if (op->eofQueued || op->closeQueued)
            return;
        op->out.append(data);
        // Interactive input goes out at once, ahead of any pending output work.
        if (op->stage == SshChannelOp::Stage::Open && m_state == State::Ready && !m_inPump) {
            const int n = ssh_channel_write(op->channel, op->out.constData(), uint32_t(op->out.size()));
            if (n > 0)
                op->out.remove(0, n);
        }
        schedule();
    }
}

qint64 SshWorker::queuedBytes(int id)
{
    auto *op = channel(id);
    // Bytes still waiting in out, not yet accepted by libssh.
    return op ? op->out.size() : 0;
}

void SshWorker::sendEof(int id)
{
    if (auto *op = channel(id)) {
        op->eofQueued = true;
        schedule();
    }
}

void SshWorker::closeChannel(int id)
{
    if (auto *op = channel(id)) {
        op->closeQueued = true;
        schedule();
    }
}

void SshWorker::resize(int id, SshPtyRequest size)
{
    if (auto *op = channel(id)) {
        op->pty = size;
        op->resizeQueued = true;
        schedule();
    }
}

// Moves a channel through its stages: Shell goes Opening, Pty, Request, Open; direct-tcpip goes
// Opening then Open; other types go Opening, Request, Open. A stage that returns SSH_AGAIN is
// kept, so the same request is repeated on the next pump. Returns true once the channel is open or
// has failed.
bool SshWorker::stepOpening(SshChannelOp &op)
{
    int rc = SSH_OK;
    while (op.stage != SshChannelOp::Stage::Open) {
        switch (op.stage) {
        case SshChannelOp::Stage::Opening:
            rc = op.type == SshChannelOp::Type::DirectTcpip
                ? ssh_channel_open_forward(op.channel, op.remoteHost.constData(), op.remotePort,
                                           op.originHost.constData(), op.originPort)
                : ssh_channel_open_session(op.channel);
            if (rc == SSH_OK)
                op.stage = op.type == SshChannelOp::Type::Shell    ? SshChannelOp::Stage::Pty
                    : op.type == SshChannelOp::Type::DirectTcpip ? SshChannelOp::Stage::Open
                                                                  : SshChannelOp::Stage::Request;
            break;
        case SshChannelOp::Stage::Pty:
            rc = ssh_channel_request_pty_size(op.channel, op.pty.term.toUtf8().constData(), op.pty.columns, op.pty.rows);
            if (rc == SSH_OK)
                op.stage = SshChannelOp::Stage::Request;
            break;
        case SshChannelOp::Stage::Request:
            if (op.type == SshChannelOp::Type::Shell)
                rc = ssh_channel_request_shell(op.channel);
            else if (op.type == SshChannelOp::Type::Exec)
                rc = ssh_channel_request_exec(op.channel, op.command.constData());
            else
                rc = ssh_channel_request_subsystem(op.channel, op.command.constData());
            if (rc == SSH_OK)
                op.stage = SshChannelOp::Stage::Open;
            break;
        // Done and any other stage take no action here.
        default:
            return false;
        }
        if (rc == SSH_AGAIN)
            return false;
        if (rc != SSH_OK) {
            const QString what = op.type == SshChannelOp::Type::DirectTcpip
                ? QStringLiteral("The server refused the channel to %1:%2: ").arg(QString::fromUtf8(op.remoteHost)).arg(op.remotePort)
                : QStringLiteral("The server refused the channel: ");
            SshError why = SshError::make(SshError::Kind::Refused, what + sessionError(m_session));
            // On refusal onClosed is cleared, so the caller hears only through onOpened; it is
            // moved out first so finishChannel cannot call it with a generic reason.
            auto opened = std::move(op.onOpened);
            op.onClosed = {};
            finishChannel(op, why);
            if (opened)
                opened(why);
            return true;
        }
    }
    // onOpened is moved out, so it fires only once.
    if (auto opened = std::move(op.onOpened))
        opened(SshError::none());
    return true;
}

void SshWorker::deliver(SshChannelOp &op, QByteArrayView data, bool isStderr)
{
    // A sink channel receives stdout bytes directly and is not subject to the unacked limit; its
    // stderr is dropped.
    if (op.sink) {
        if (!isStderr)
            op.sink(data);
        return;
    }
    if (!op.autoAck)
        op.unacked += data.size();
    auto link = op.link;
    // The bytes are copied into the posted closure. The GUI object may be gone by the time the
    // closure runs, so it is looked up through the link.
    m_handle->toHome([link, bytes = data.toByteArray(), isStderr] {
        if (auto *c = link->gui.data())
            c->deliver(bytes, isStderr);
    });
}

// Reads stdout (err 0) and then stderr (err 1) while the byte budget lasts and flow control
// allows. Returns whether any data or EOF was seen; an exhausted budget schedules another pump.
bool SshWorker::readChannel(SshChannelOp &op)
{
    bool progressed = false;
    qint64 budget = kPumpBudget;
    auto &buf = readBuffer();
    const qint64 window = op.sink ? kBulkWindow : kStreamWindow;
    const socket_t fd = ssh_get_fd(m_session);
    // Socket reads that brought nothing for this channel (other channels'
    // packets, or the start of one): bounded like the bytes delivered.
    qint64 idleReads = kPumpBudget / 4096;
    for (int err = 0; err < 2; ++err) {
        int socketBytes = -1; // what the socket held when last asked
        int socketReads = 0;  // libssh reads (4 KiB each) that this covers
        while (budget > 0 && (op.sink || op.autoAck || op.unacked < kSshBacklogLimit)) {
            const int avail = ssh_channel_poll(op.channel, err);
            // EOF is reported once, for stdout only, and only to non-sink channels.
            if (avail == SSH_EOF && err == 0 && !op.eofSeen) {
                op.eofSeen = true;
                progressed = true;
                if (!op.sink) {
                    auto link = op.link;
                    m_handle->toHome([link] {
                        if (auto *c = link->gui.data())
                            c->deliverEof();
                    });
                }
            }
            if (avail < 0)
                break;
            if (avail == 0) {
                // libssh takes at most 4 KiB from the socket per call, so a
                // packet may be half in: go on while the socket holds more.
                if (err != 0)
                    break;
                if (--idleReads <= 0) {
                    budget = 0;
                    break;
                }
                // After FIONREAD shows N bytes, N/4096 more empty polls are allowed before asking
                // again; e.g. 10000 bytes pending allows 2. If the socket still holds the same
                // count as last time, libssh is not consuming it and the loop stops.
                if (socketReads-- > 0)
                    continue;
                int pending = 0;
                if (fd == SSH_INVALID_SOCKET || ::ioctl(fd, FIONREAD, &pending) != 0 || pending <= 0
                    || pending == socketBytes)
                    break;
                socketBytes = pending;
                socketReads = pending / 4096;
                continue;
            }
            // Widen the window only once it has run down to half, rather than
            // sending the server an adjustment for every packet.
            qint64 count = std::min<qint64>(avail, kReadCount);
            // windowLeft is this code's count of the receive window left. Example with a 2 MiB
            // window: windowLeft 1.2 MiB and avail 300 KiB give 0.9 MiB, under 1 MiB, so count
            // becomes 2 MiB and windowLeft becomes 2 MiB minus the bytes read.
            const bool widen = op.windowLeft - avail < window / 2;
            if (widen)
                count = window;
            const int n = ssh_channel_read(op.channel, buf.data(), uint32_t(count), err);
            if (n <= 0)
                break;
            op.windowLeft = (widen ? window : op.windowLeft) - n;
            budget -= n;
            progressed = true;
            deliver(op, QByteArrayView(buf.data(), n), err == 1);
        }
    }
    if (budget <= 0)
        schedule();
    return progressed;
}

// Handles one open channel per pump in a fixed order: queued close, resize, pending writes, EOF,
// reads, then a check for a remote close.
bool SshWorker::stepChannel(SshChannelOp &op)
{
    if (op.stage == SshChannelOp::Stage::Done)
        return false;
    if (op.stage != SshChannelOp::Stage::Open)
        return stepOpening(op);
    // A queued close finishes the channel at once, even if out still holds data.
    if (op.closeQueued) {
        finishChannel(op, SshError::none());
        return true;
    }
    bool progressed = false;
    if (op.resizeQueued) {
        // A resize that gets SSH_AGAIN stays queued and is retried on the next pump.
        if (ssh_channel_change_pty_size(op.channel, op.pty.columns, op.pty.rows) != SSH_AGAIN)
            op.resizeQueued = false;
    }
    if (!op.out.isEmpty()) {
        // Bulk types wait while session output is backed up, so interactive Shell and Exec input
        // is not queued behind their data.
        const bool bulk = op.type != SshChannelOp::Type::Shell && op.type != SshChannelOp::Type::Exec;
        if (!bulk || !m_outputPending) {
            const int n = ssh_channel_write(op.channel, op.out.constData(), uint32_t(op.out.size()));
            if (n == SSH_ERROR) {
                finishChannel(op, SshError::make(SshError::Kind::Protocol, QStringLiteral("Write failed: ") + sessionError(m_session)));
                return true;
            }
            if (n > 0) {
                op.out.remove(0, n);
                progressed = true;
            }
        }
    }
    // EOF is sent only after all queued output has been accepted by libssh, and only once.
    if (op.out.isEmpty() && op.eofQueued && !op.eofSent) {
        if (ssh_channel_send_eof(op.channel) != SSH_AGAIN)
            op.eofSent = true;
    }
    if (op.attached && readChannel(op))
        progressed = true;
    // A remotely closed channel is finished only after both streams hold nothing more to read, so
    // trailing data is not lost.
    const bool drained = ssh_channel_poll(op.channel, 0) <= 0 && ssh_channel_poll(op.channel, 1) <= 0;
    if (ssh_channel_is_closed(op.channel) && drained) {
        finishChannel(op, SshError::none());
        return true;
    }
    return progressed;
}

// Idempotent through the Done stage. It closes and frees the libssh channel, then notifies each
// party still listening.
void SshWorker::finishChannel(SshChannelOp &op, SshError why)
{
    if (op.stage == SshChannelOp::Stage::Done)
        return;
    op.stage = SshChannelOp::Stage::Done;
    if (op.channel) {
        if (m_session && ssh_is_connected(m_session) && !ssh_channel_is_closed(op.channel))
            ssh_channel_close(op.channel);
        ssh_channel_free(op.channel);
        op.channel = nullptr;
    }
    // A channel that never finished opening reports through onOpened: a clean close becomes a
    // Refused "Channel closed" error.
    if (auto opened = std::move(op.onOpened))
        opened(why.ok() ? SshError::make(SshError::Kind::Refused, QStringLiteral("Channel closed")) : why);
    if (auto closed = std::move(op.onClosed))
        closed(why);
    // Non-sink channels also tell the GUI object, with the reason and the recorded exit status.
    if (!op.sink && op.link) {
        auto link = op.link;
        const int status = op.exitStatus;
        m_handle->toHome([link, why, status] {
            if (auto *c = link->gui.data())
                c->deliverClosed(why, status);
        });
    }
}

// Queued and sent by stepGlobalRequests during a pump. done receives the bound port or an error.
void SshWorker::listenForward(QString address, quint16 port, std::function<void(SshResult<quint16>)> done)
{
    if (m_state != State::Ready) {
        done({0, SshError::make(SshError::Kind::Closed, QStringLiteral("Not connected"))});
        return;
    }
    m_globalRequests.push_back({true, address.toUtf8(), port, std::move(done)});
    schedule();
}

void SshWorker::cancelForward(QString address, quint16 port)
{
    if (m_state != State::Ready)
        return;
    m_globalRequests.push_back({false, address.toUtf8(), port, {}});
    schedule();
}

void SshWorker::stepGlobalRequests()
{
    while (!m_globalRequests.empty()) {
        GlobalRequest &r = m_globalRequests.front();
        // An empty address is passed as null to libssh.
        const char *addr = r.address.isEmpty() ? nullptr : r.address.constData();
        int bound = 0;
        const int rc = r.listen ? ssh_channel_listen_forward(m_session, addr, r.port, &bound)
                                : ssh_channel_cancel_forward(m_session, addr, r.port);
        if (rc == SSH_AGAIN)
            return;
        // Moved out before pop_front, because r refers to the deque element being removed.
        auto done = std::move(r.done);
        const bool listen = r.listen;
        const int port = r.port;
        m_globalRequests.pop_front();
        // m_forwardCount counts successful listens minus cancels, never below zero;
        // acceptForwarded runs only while it is positive.
        if (listen && rc == SSH_OK)
            ++m_forwardCount;
        else if (!listen && rc == SSH_OK)
            m_forwardCount = std::max(0, m_forwardCount - 1);
        if (done) {
            if (rc == SSH_OK)
                done({quint16(bound > 0 ? bound : port), SshError::none()});
            else
                done({0, SshError::make(SshError::Kind::Refused,
                                        QStringLiteral("The server refused to listen on port %1: %2").arg(port).arg(sessionError(m_session)))});
        }
    }
}

// Takes every forwarded connection waiting, polling with timeout 0 until none is left. Each
// becomes an op already in the Open stage with a new id and link. Its callbacks are only
// initialised, so no exit status is recorded.
void SshWorker::acceptForwarded()
{
    for (;;) {
        int destPort = 0;
        int originPort = 0;
        char *origin = nullptr;
        ssh_channel ch = ssh_channel_open_forward_port(m_session, 0, &destPort, &origin, &originPort);
        if (!ch)
            return;
        const QString originHost = origin ? QString::fromUtf8(origin) : QString();
        if (origin)
            ssh_string_free_char(origin);
        auto op = std::make_unique<SshChannelOp>();
        op->id = nextId();
        op->type = SshChannelOp::Type::Forwarded;
        op->stage = SshChannelOp::Stage::Open;
        op->channel = ch;
        op->link = std::make_shared<SshChannelLink>();
        op->link->id = op->id;
        const int id = op->id;
        auto link = op->link;
        ssh_callbacks_init(&op->callbacks);
        m_channels[id] = std::move(op);
        qCDebug(lcSsh) << "forwarded connection to port" << destPort << "from" << originHost << originPort;
        if (onForwarded)
            onForwarded(link, quint16(destPort), originHost, quint16(originPort));
        else
            closeChannel(id);
    }
}

void SshWorker::addSftp(int id, std::unique_ptr<SftpSession> s)
{
    // SFTP sessions are keyed by id and pumped on every Ready pump. shutdown fails them all.
    m_sftp[id] = std::move(s);
    schedule();
}

SftpSession *SshWorker::sftp(int id)
{
    auto it = m_sftp.find(id);
    return it == m_sftp.end() ? nullptr : it->second.get();
}

void SshWorker::removeSftp(int id)
{
    // Erasing destroys the session object the map owns.
    m_sftp.erase(id);
}

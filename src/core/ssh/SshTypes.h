#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QCoroTask>
#include <functional>
#include <optional>

// Why an SSH operation failed. Kind tells the caller what to do next: an
// authentication failure opens the credential dialog, a network error does not.
struct SshError {
    enum class Kind {
        None,            // success
        Network,         // name lookup, refused or broken TCP connection
        Timeout,         // the connect limit passed
        HostKeyChanged,  // the server's key differs from the remembered one
        HostKeyUnusable, // the known_hosts file cannot be read or written
        Auth,            // every offered authentication method was refused
        Key,             // a private key could not be read (bad text or passphrase)
        Refused,         // the server refused a channel, subsystem or request
        Protocol,        // SSH or SFTP protocol error, or an SFTP status
        Closed,          // the connection ended (normally or by close())
    };
    Kind kind = Kind::None;
    QString message;

    bool ok() const { return kind == Kind::None; }
    static SshError none() { return {}; }
    static SshError make(Kind k, QString m) { return {k, std::move(m)}; }
};
Q_DECLARE_METATYPE(SshError)

// A value or the reason there is none.
template <class T>
struct SshResult {
    T value{};
    SshError error;
    bool ok() const { return error.ok(); }
};

struct SshKeyboardPrompt {
    QString text;
    bool echo = false;
};

// Answers one keyboard-interactive request on the caller's thread: one answer per
// prompt, or nothing to give up on this method (the next one is tried).
using SshKeyboardHandler = std::function<QCoro::Task<std::optional<QStringList>>(
    QString name, QString instruction, QList<SshKeyboardPrompt> prompts)>;

// A private key in PEM or OpenSSH text form. Secret: never logged.
struct SshPrivateKey {
    QString text;       // "\r\n" line ends are accepted
    QString passphrase; // empty when the key is not encrypted
};

// Everything a connection needs. Authentication methods are tried in this
// order, each only when given: keyboard-interactive, each key, password, "none".
struct SshConfig {
    QString host;
    quint16 port = 22;
    QString user;
    std::optional<QString> password;
    QList<SshPrivateKey> keys;
    SshKeyboardHandler keyboardInteractive;
    QString knownHostsPath;        // OpenSSH format; created when missing
    int connectTimeoutMs = 10000;  // TCP connect plus handshake
    int keepAliveMs = 10000;       // 0 turns keep-alive off
};

struct SshPtyRequest {
    QString term = QStringLiteral("xterm-256color");
    int columns = 80;
    int rows = 24;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

struct SshExecResult {
    QByteArray output; // standard output
    int exitStatus = -1;
};

struct SftpEntry {
    enum class Kind { File, Directory, Symlink, Other };
    QString name;
    Kind kind = Kind::Other;
    quint64 size = 0;
    QDateTime modified;
    quint32 permissions = 0; // mode bits including the file type bits
};

// Progress of a transfer: bytes done and the total (-1 when unknown).
using SftpProgress = std::function<void(qint64 done, qint64 total)>;

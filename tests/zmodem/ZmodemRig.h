#pragma once

#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "zmodem/ZmodemHandlers.h"
#include "zmodem/ZmodemMultiplexer.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

// A multiplexer with the real handlers wired to a peer process through a
// pipe pair (the peer's stdin and stdout), the way a session wires it to a
// shell channel. Everything the terminal would get is collected.
class ZmodemRig : public QObject {
    Q_OBJECT
public:
    ZmodemMultiplexer mux;
    ZmodemHandlers handlers{[this](const QString &text) { terminal += text.toUtf8(); }};
    QProcess peer;
    QByteArray terminal;
    // Optional change of the peer's output before the multiplexer sees it.
    std::function<void(QByteArray &)> tamper;

    explicit ZmodemRig(ZmodemTimeouts timeouts = {})
    {
        mux.setTimeouts(timeouts);
        mux.setFileOfferHandler(handlers.offerHandler());
        mux.setFileRequestHandler(handlers.requestHandler());
        mux.setRemoteBacklog([this] { return peer.bytesToWrite(); });
        connect(&mux, &ZmodemMultiplexer::toTerminal, this, [this](const QByteArray &b) { terminal += b; });
        connect(&mux, &ZmodemMultiplexer::toRemote, this, [this](const QByteArray &b) {
            if (peer.state() != QProcess::NotRunning)
                peer.write(b);
        });
        connect(&peer, &QProcess::bytesWritten, &mux, &ZmodemMultiplexer::remoteWritten);
        connect(&peer, &QProcess::readyReadStandardOutput, this, [this] {
            QByteArray b = peer.readAllStandardOutput();
            if (tamper)
                tamper(b);
            mux.feedRemote(b);
        });
        peer.setProcessChannelMode(QProcess::SeparateChannels);
    }

    void start(const QString &program, const QStringList &args, const QString &dir)
    {
        peer.setWorkingDirectory(dir);
        peer.start(program, args);
        QVERIFY2(peer.waitForStarted(), qPrintable(program));
    }

    // The peer exited and the terminal has the stream back.
    bool waitDone(int ms = 30000)
    {
        return QTest::qWaitFor([this] { return peer.state() == QProcess::NotRunning && !mux.transferActive(); }, ms);
    }
    bool peerOk() const { return peer.exitStatus() == QProcess::NormalExit && peer.exitCode() == 0; }
};

inline ScriptedDialogs *scriptedDialogs()
{
    if (!Registry::instance().isRegistered<DialogService>())
        Registry::instance().put<DialogService>(new ScriptedDialogs);
    return static_cast<ScriptedDialogs *>(DialogService::get());
}

inline QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray data(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32 *>(data.data()), n / 4);
    for (qsizetype i = n / 4 * 4; i < n; ++i)
        data[i] = char(gen.generate());
    return data;
}

// Every byte value, five CAN in a row, a start sequence and CR-@-CR.
inline QByteArray trickyBytes()
{
    QByteArray data;
    for (int i = 0; i < 256; ++i)
        data.append(char(i));
    data.append(QByteArray(5, '\x18'));
    data.append("**\x18" "B00000000000000\r\x8a\x11");
    data.append("\r@\r\x8d\xc0\x8d");
    for (int i = 255; i >= 0; --i)
        data.append(char(i));
    return data;
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

#pragma once

#include "zmodem/ZmodemHandlerTypes.h"
#include "zmodem/ZmodemStartScanner.h"
#include "zmodem/ZmodemTimeouts.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class ZmodemSession;

// Sits between a shell channel and its terminal. Shell output goes on to
// toTerminal() unchanged until a ZMODEM start sequence ("**\x18B00" from a
// remote sender, "**\x18B01" from a remote receiver) shows up; the bytes from
// there on go to a ZMODEM session that calls the offer or request handler.
// When the session ends the stream returns to the terminal. Keystrokes are
// sent to toRemote() except while a transfer runs, when they are dropped
// (Ctrl-C then cancels the transfer).
class ZmodemMultiplexer : public QObject {
    Q_OBJECT
public:
    explicit ZmodemMultiplexer(QObject *parent = nullptr);
    ~ZmodemMultiplexer() override;

    void setFileOfferHandler(ZmodemOfferHandler handler) { m_offerHandler = std::move(handler); }
    void setFileRequestHandler(ZmodemRequestHandler handler) { m_requestHandler = std::move(handler); }
    // Bytes the transport has not written yet (keeps a running send small).
    void setRemoteBacklog(std::function<qint64()> backlog) { m_backlog = std::move(backlog); }
    void setTimeouts(const ZmodemTimeouts &timeouts) { m_timeouts = timeouts; }

    bool transferActive() const { return m_session != nullptr; }

public slots:
    // Output of the shell.
    void feedRemote(const QByteArray &bytes);
    // Keystrokes and pastes from the terminal (already encoded).
    void writeFromTerminal(const QByteArray &bytes);
    // The same as text; sent as UTF-8.
    void writeText(const QString &text) { writeFromTerminal(text.toUtf8()); }
    // The transport wrote some of its backlog.
    void remoteWritten();
    // Cancels the running transfer, if any.
    void cancel();

signals:
    void toTerminal(const QByteArray &bytes);
    void toRemote(const QByteArray &bytes);
    void transferActiveChanged(bool active);

private:
    void scan(const QByteArray &bytes);
    void startSession(bool remoteSends, const QByteArray &rest);
    void flushHeld();

    ZmodemOfferHandler m_offerHandler;
    ZmodemRequestHandler m_requestHandler;
    std::function<qint64()> m_backlog;
    ZmodemTimeouts m_timeouts;
    ZmodemStartScanner m_scanner;
    ZmodemSession *m_session = nullptr;
    QTimer m_heldTimer;
    bool m_cancelling = false;
};

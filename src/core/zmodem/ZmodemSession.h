#pragma once

#include "zmodem/ZmodemDecoder.h"
#include "zmodem/ZmodemEncoder.h"
#include "zmodem/ZmodemHandlerTypes.h"
#include "zmodem/ZmodemTimeouts.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>

// One ZMODEM session over a byte stream, event driven: feed() takes what the
// remote side sent, toRemote() carries what must be sent back, and
// finished() hands back the bytes that followed the session's end (they
// belong to the terminal again). Never blocks; every wait is bounded by a
// timer. ZmodemReceiver and ZmodemSender implement the two directions.
class ZmodemSession : public QObject, protected ZmodemDecoder::Listener {
    Q_OBJECT
public:
    explicit ZmodemSession(ZmodemTimeouts timeouts, QObject *parent = nullptr);
    ~ZmodemSession() override;

    void setOfferHandler(ZmodemOfferHandler handler) { m_offerHandler = std::move(handler); }
    void setRequestHandler(ZmodemRequestHandler handler) { m_requestHandler = std::move(handler); }
    // Bytes given to toRemote() that the transport has not written yet; the
    // sender keeps this small. Without it the sender keeps at most a window
    // of bytes the receiver has not acknowledged (ZCRCQ/ZACK) in flight.
    void setRemoteBacklog(std::function<qint64()> backlog) { m_backlog = std::move(backlog); }

    // Bytes from the remote side; the first call starts with the start sequence.
    void feed(QByteArrayView bytes);
    // The transport wrote some of its backlog.
    void remoteWritten();
    // The user cancels: abort sequence to the remote side, session ends.
    void cancel();

    bool isFinished() const { return m_finished; }
    // True when the remote side answered at least once (not a false start).
    bool peerSeen() const { return m_peerSeen; }

signals:
    void toRemote(const QByteArray &bytes);
    // ok: the session ended normally. trailing: bytes after its end; after
    // a false start (no peer ever answered) everything that was fed.
    void finished(bool ok, const QByteArray &trailing);

protected:
    // Called once before the first byte is decoded.
    virtual void start() = 0;
    // The wait armed with waitFor() ran out.
    virtual void onTimeout() = 0;
    // The session ends now (normally, aborted or timed out); release files.
    virtual void onEnd(bool ok) = 0;
    // The transport can take more bytes.
    virtual void onWritable() {}

    void onAbortSequence() override;

    void send(const QByteArray &bytes);
    void sendHexHeader(const ZmodemHeader &header);
    bool backlogFull() const;
    bool hasBacklogHook() const;
    void waitFor(int ms);
    void stopWaiting();
    void markPeerSeen() { m_peerSeen = true; }
    // Ends after the closing bytes: expectOO skips an "OO", else only the
    // rest of a hex header's line end is skipped.
    void endGracefully(bool expectOO);
    void endNow(bool ok);
    void abortWithCancel();
    bool inFeed() const { return m_inFeed; }

    ZmodemDecoder m_decoder;
    ZmodemEncoder m_encoder;
    ZmodemTimeouts m_timeouts;
    ZmodemOfferHandler m_offerHandler;
    ZmodemRequestHandler m_requestHandler;
    int m_tries = 0;

private:
    void feedEnding(QByteArrayView bytes);
    void finishEnding();

    std::function<qint64()> m_backlog;
    QTimer m_timer;
    QTimer m_endTimer;
    QByteArray m_startBytes; // everything fed before the peer answered
    bool m_started = false;
    bool m_peerSeen = false;
    bool m_ending = false;
    bool m_endOk = false;
    int m_endOs = 0;      // 'O's still to skip
    int m_endTrailer = 0; // line-end bytes still to skip
    bool m_finished = false;
    bool m_inFeed = false;
    bool m_endPending = false; // endNow() inside feed(): finish after the decoder returns
    bool m_trailerDone = false;
};

/*
 * Sits between the remote byte stream and the terminal. With no session, remote bytes pass through
 * the start scanner: text goes to the terminal, and a detected start creates a receiver or sender
 * that gets the rest. While a session runs, all remote bytes go to it, and terminal input is
 * dropped except for Ctrl-C, which cancels. A partial start held back by the scanner is flushed
 * after heldFlushMs if nothing more arrives. When a session finishes, its trailing bytes are
 * scanned again.
 */
#include "zmodem/ZmodemMultiplexer.h"

#include "app/Log.h"
#include "zmodem/ZmodemReceiver.h"
#include "zmodem/ZmodemSender.h"

namespace {
// A held-back "*" or "**" goes to the terminal when no more output follows.
constexpr int heldFlushMs = 200;
} // namespace

ZmodemMultiplexer::ZmodemMultiplexer(QObject *parent)
    : QObject(parent)
{
    m_heldTimer.setSingleShot(true);
    m_heldTimer.setInterval(heldFlushMs);
    connect(&m_heldTimer, &QTimer::timeout, this, &ZmodemMultiplexer::flushHeld);
}

ZmodemMultiplexer::~ZmodemMultiplexer()
{
    delete m_session;
}

void ZmodemMultiplexer::feedRemote(const QByteArray &bytes)
{
    if (m_session) {
        m_session->feed(bytes);
        return;
    }
    // New output stops the timer, so held bytes are scanned with what follows instead of being
    // flushed as text.
    m_heldTimer.stop();
    scan(bytes);
}

void ZmodemMultiplexer::scan(const QByteArray &bytes)
{
    ZmodemStartScanner::Result r = m_scanner.scan(bytes);
    if (!r.text.isEmpty())
        emit toTerminal(r.text);
    if (r.start != ZmodemStartScanner::Start::None) {
        startSession(r.start == ZmodemStartScanner::Start::RemoteSends, r.rest);
        return;
    }
    if (m_scanner.holding())
        m_heldTimer.start();
}

void ZmodemMultiplexer::flushHeld()
{
    if (m_session)
        return;
    const QByteArray held = m_scanner.takeHeld();
    if (!held.isEmpty())
        emit toTerminal(held);
}

void ZmodemMultiplexer::startSession(bool remoteSends, const QByteArray &rest)
{
    qCInfo(lcZmodem) << (remoteSends ? "remote side sends files" : "remote side asks for files");
    // RemoteSends creates a receiver; otherwise the remote side asks for files and a sender is
    // created.
    ZmodemSession *session = remoteSends ? static_cast<ZmodemSession *>(new ZmodemReceiver(m_timeouts, this))
                                         : static_cast<ZmodemSession *>(new ZmodemSender(m_timeouts, this));
    session->setOfferHandler(m_offerHandler);
    session->setRequestHandler(m_requestHandler);
    session->setRemoteBacklog(m_backlog);
    connect(session, &ZmodemSession::toRemote, this, &ZmodemMultiplexer::toRemote);
    connect(session, &ZmodemSession::finished, this,
            [this, session](bool ok, const QByteArray &trailing) {
                // A finish from a session that is no longer current is ignored.
                if (session != m_session)
                    return;
                qCInfo(lcZmodem) << "transfer ended" << (ok ? "normally" : "early");
                m_session = nullptr;
                session->deleteLater();
                emit transferActiveChanged(false);
                QByteArray rest = trailing;
                // A session that never heard its peer was a false start. Its sequence is passed on
                // as text and removed, so scanning the rest cannot start again on the same bytes.
                if (!session->peerSeen() && rest.startsWith(QByteArrayView(ZmodemStartScanner::sequence))) {
                    // A false start: its sequence is plain output this time.
                    emit toTerminal(rest.left(ZmodemStartScanner::sequenceLength));
                    rest.remove(0, ZmodemStartScanner::sequenceLength);
                }
                if (rest.isEmpty())
                    return;
                if (m_cancelling)
                    emit toTerminal(rest); // the user stopped it: no new start from these bytes
                else
                    scan(rest);
            });
    // m_session is set before feed, because feed may finish the session at once and the handler
    // ignores any session that is not current.
    m_session = session;
    emit transferActiveChanged(true);
    session->feed(rest);
}

void ZmodemMultiplexer::writeFromTerminal(const QByteArray &bytes)
{
    if (!m_session) {
        emit toRemote(bytes);
        return;
    }
    // Keystrokes would corrupt the transfer; Ctrl-C cancels it.
    if (bytes.contains('\x03'))
        cancel();
}

void ZmodemMultiplexer::remoteWritten()
{
    if (m_session)
        m_session->remoteWritten();
}

void ZmodemMultiplexer::cancel()
{
    if (!m_session)
        return;
    // The flag is set only during the call, so a session that finishes inside cancel() sends its
    // trailing bytes to the terminal instead of rescanning them.
    m_cancelling = true;
    m_session->cancel();
    m_cancelling = false;
}

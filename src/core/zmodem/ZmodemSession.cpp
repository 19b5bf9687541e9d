/*
 * Shared base for the ZMODEM sender and receiver. feed() runs the subclass's start() on the first
 * bytes and passes input to the decoder built on this session, while the subclass paces itself
 * with waitFor, stopWaiting and send. Until the peer is seen, raw input is kept so that a false
 * start can be handed back to the terminal. A session ends through endNow, either at once or after
 * the current feed, or through endGracefully, which first consumes the closing trailer and "OO".
 * Both emit finished with the bytes that belong to the terminal.
 */
#include "zmodem/ZmodemSession.h"

#include "app/Log.h"
#include "zmodem/ZmodemProtocol.h"

namespace {
// At most 1 MiB of start bytes is kept for a false start.
constexpr qsizetype maxStartBytes = 1 << 20;
constexpr qint64 backlogHighWater = 256 * 1024;
} // namespace

ZmodemSession::ZmodemSession(ZmodemTimeouts timeouts, QObject *parent)
    : QObject(parent)
    , m_decoder(this)
    , m_timeouts(timeouts)
{
    m_timer.setSingleShot(true);
    m_endTimer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_finished && !m_ending)
            onTimeout();
    });
    connect(&m_endTimer, &QTimer::timeout, this, [this] { finishEnding(); });
}

ZmodemSession::~ZmodemSession() = default;

void ZmodemSession::feed(QByteArrayView bytes)
{
    if (m_finished)
        return;
    m_inFeed = true;
    if (!m_started) {
        m_started = true;
        start();
    }
    // Until the peer is seen, a copy of the input is kept, so it can be given back if nobody
    // answers.
    if (!m_peerSeen && m_startBytes.size() < maxStartBytes)
        m_startBytes.append(bytes.first(std::min(bytes.size(), maxStartBytes - m_startBytes.size())));
    qsizetype used = 0;
    if (!m_ending && !m_endPending) {
        used = m_decoder.feed(bytes);
        if (m_timer.isActive())
            m_timer.start(); // the peer is alive: the wait starts again
    }
    m_inFeed = false;
    if (m_endPending) {
        // Ended by a frame inside this block: the rest is the terminal's.
        // Leading CAN and backspaces belong to an abort sequence.
        QByteArrayView rest = bytes.sliced(used);
        if (!m_endOk) {
            while (!rest.isEmpty() && (rest.front() == char(zm::CAN) || rest.front() == '\b'))
                rest = rest.sliced(1);
        }
        m_endPending = false;
        m_finished = true;
        // If the peer never answered, all the kept input goes back instead of just the rest.
        emit finished(m_endOk, m_peerSeen ? rest.toByteArray() : m_startBytes);
        return;
    }
    // A graceful end begun inside this block checks the unused rest for the trailer and "OO".
    if (m_ending)
        feedEnding(bytes.sliced(used));
}

void ZmodemSession::remoteWritten()
{
    if (!m_finished && !m_ending)
        onWritable();
}

void ZmodemSession::cancel()
{
    if (m_finished)
        return;
    abortWithCancel();
}

void ZmodemSession::onAbortSequence()
{
    qCInfo(lcZmodem) << "remote side aborted the transfer";
    endNow(false);
}

void ZmodemSession::send(const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        emit toRemote(bytes);
}

void ZmodemSession::sendHexHeader(const ZmodemHeader &header)
{
    send(ZmodemEncoder::hexHeader(header));
}

bool ZmodemSession::backlogFull() const
{
    return m_backlog && m_backlog() >= backlogHighWater;
}

bool ZmodemSession::hasBacklogHook() const
{
    return bool(m_backlog);
}

void ZmodemSession::waitFor(int ms)
{
    m_timer.start(ms);
}

void ZmodemSession::stopWaiting()
{
    m_timer.stop();
}

void ZmodemSession::endGracefully(bool expectOO)
{
    if (m_finished || m_ending)
        return;
    m_timer.stop();
    m_decoder.stop();
    m_ending = true;
    m_endOk = true;
    // After its ZFIN, the receiver expects the sender's two 'O's. m_trailerDone is false while the
    // decoder is still inside a hex header's line ending. With nothing to wait for, the session
    // finishes now; otherwise endTimer bounds the wait.
    m_endOs = expectOO ? 2 : 0;
    m_trailerDone = !m_decoder.inHexTrailer();
    onEnd(true);
    if (m_trailerDone && m_endOs == 0) {
        finishEnding();
        return;
    }
    m_endTimer.start(m_timeouts.endMs);
}

void ZmodemSession::feedEnding(QByteArrayView bytes)
{
    // Consumes XON, the trailer's CR and LF (with or without the high bit; LF completes the
    // trailer) and the expected 'O's, stopping at the first other byte. Expecting "OO", the input
    // "\r\nOO$ " consumes four bytes and hands "$ " to the terminal.
    qsizetype i = 0;
    while (i < bytes.size() && m_ending) {
        const char c = bytes[i];
        if (c == char(zm::XON)) {
            ++i;
        } else if (!m_trailerDone && (c == '\r' || c == '\n' || c == char(0x8a) || c == char(0x8d))) {
            ++i;
            if (c != '\r' && c != char(0x8d))
                m_trailerDone = true;
        } else if (m_endOs > 0 && c == 'O') {
            ++i;
            m_trailerDone = true;
            --m_endOs;
        } else {
            break;
        }
        if (m_trailerDone && m_endOs == 0)
            break;
    }
    // If no foreign byte has come yet and something is still expected, the session keeps waiting
    // for more input or for the end timer.
    if (i < bytes.size() || (m_trailerDone && m_endOs == 0)) {
        m_ending = false;
        m_endTimer.stop();
        m_finished = true;
        emit finished(m_endOk, bytes.sliced(i).toByteArray());
    }
}

void ZmodemSession::finishEnding()
{
    if (!m_ending)
        return;
    m_ending = false;
    m_endTimer.stop();
    m_finished = true;
    emit finished(m_endOk, {});
}

void ZmodemSession::endNow(bool ok)
{
    if (m_finished || m_endPending)
        return;
    m_timer.stop();
    m_endTimer.stop();
    m_decoder.stop();
    // onEnd has already run if endGracefully started the end.
    const bool wasEnding = m_ending;
    m_ending = false;
    m_endOk = ok;
    if (!wasEnding)
        onEnd(ok);
    // Inside feed() the end is deferred, so that feed can hand over the bytes after the consumed
    // frame.
    if (m_inFeed) {
        m_endPending = true;
        return;
    }
    m_finished = true;
    // Nobody ever answered: what looked like a start was just output.
    emit finished(ok, m_peerSeen ? QByteArray() : m_startBytes);
}

void ZmodemSession::abortWithCancel()
{
    // Eight CAN abort the peer; the backspaces erase them if a shell echoes them.
    send(QByteArray(8, char(zm::CAN)) + QByteArray(8, '\b'));
    endNow(false);
}

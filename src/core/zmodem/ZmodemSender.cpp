/*
 * Sends files to a remote ZMODEM receiver. The first ZRINIT sets the encoding from the receiver's
 * flags and runs the request handler once. nextFile then offers each returned file with ZFILE; a
 * ZRPOS makes startAt open or seek the file and pump stream it in ZDATA subpackets. The file ends
 * with ZEOF, and the next ZRINIT confirms it and moves on, until ZFIN closes the session. pump is
 * paced by the receiver's buffer size (ZCRCW, then wait for ZACK), by m_txWindow of unacknowledged
 * bytes (ZCRCQ and ZACKs), and by the transport backlog, whose drain calls onWritable.
 */
#include "zmodem/ZmodemSender.h"

#include "app/Log.h"
#include "zmodem/ZmodemCrc.h"
#include "zmodem/ZmodemProtocol.h"

#include <QPointer>
#include <QTimer>

namespace {
// Encoded bytes handed to the transport before yielding to the event loop,
// so that a ZRPOS from the receiver is seen while streaming.
constexpr qsizetype bytesPerTurn = 64 * 1024;
// Bytes read from the device per step; each read is cut into subpackets of subpacketLength.
constexpr qsizetype readLength = 16 * 1024;
// A ZRPOS for the same position within this many milliseconds of the last restart is taken as a
// repeat.
constexpr qint64 repeatWindowMs = 2000;
constexpr qint64 errorWindow = 16 * 1024;
// Without a view of the transport's backlog (an SSH channel queues whatever
// it is given) the receiver's ZACKs pace the stream: at most this much is
// unacknowledged, with a ZCRCQ every quarter of it.
constexpr qint64 pacedWindow = 512 * 1024;
} // namespace

ZmodemSender::~ZmodemSender() = default;

void ZmodemSender::start()
{
    m_phase = Phase::Asking;
    // With no backlog hook, the transport queues everything it is given, so ZACKs pace the stream.
    if (!hasBacklogHook())
        m_txWindow = pacedWindow;
    // Until the start sequence decodes as a whole ZRINIT.
    waitFor(m_timeouts.handshakeMs);
}

void ZmodemSender::takeCapabilities(const ZmodemHeader &zrinit)
{
    const uint8_t flags = zrinit.flag(zm::ZF0);
    m_encoder.setCrc32(flags & zm::CANFC32);
    m_encoder.setEscapeAll(flags & zm::ESCCTL);
    // The receiver's buffer size is little endian in P0 and P1: bytes 0x00 and 0x04 give 1024.
    // Zero without CANOVIO falls back to one subpacket, so each subpacket except a file's last
    // ends with ZCRCW.
    m_window = qint64(zrinit.bytes[zm::ZP0]) | qint64(zrinit.bytes[zm::ZP1]) << 8;
    if (m_window == 0 && !(flags & zm::CANOVIO))
        m_window = subpacketLength;
    qCDebug(lcZmodem) << "receiver flags" << Qt::hex << flags << Qt::dec << "buffer" << m_window;
}

QCoro::Task<void> ZmodemSender::runRequestHandler()
{
    // The sender may be destroyed or ended while the handler waits on the user, hence the QPointer
    // and the check afterwards. With no handler the list is empty, and nextFile sends ZFIN at
    // once.
    QPointer<ZmodemSender> self(this);
    QList<ZmodemOutgoingFile> files;
    if (m_requestHandler) {
        ZmodemRequestHandler handler = m_requestHandler;
        files = co_await handler();
    }
    if (!self || isFinished())
        co_return;
    m_files = std::move(files);
    m_index = -1;
    nextFile();
}

void ZmodemSender::nextFile()
{
    m_device.reset();
    // m_index starts at -1, so the first call offers file 0; after the last file comes ZFIN.
    ++m_index;
    m_tries = 0;
    if (m_index >= m_files.size()) {
        sendFin();
        return;
    }
    m_offset = 0;
    m_position = 0;
    m_phase = Phase::Offering;
    qCInfo(lcZmodem) << "offering" << m_files[m_index].info.name;
    sendFileHeader();
    waitFor(m_timeouts.responseMs);
}

void ZmodemSender::sendFileHeader()
{
    QByteArray out;
    m_encoder.appendBinaryHeader(out, ZmodemHeader::withFlags(zm::ZFILE, zm::ZCBIN));
    m_encoder.appendSubpacket(out, m_files[m_index].info.toSubpacket(), zm::ZCRCW);
    send(out);
}

void ZmodemSender::onHeader(const ZmodemHeader &header, bool)
{
    switch (header.type) {
    case zm::ZRINIT:
        takeCapabilities(header);
        // Asking: the request handler runs on the first ZRINIT only. Offering: a ZRINIT means the
        // ZFILE was lost, so it is repeated up to m_timeouts.retries times. Eof: a ZRINIT confirms
        // the file, which is reported done. Fin: ZFIN is repeated.
        if (m_phase == Phase::Asking) {
            if (!m_asked) {
                m_asked = true;
                stopWaiting(); // the user takes the time they need
                runRequestHandler();
            }
        } else if (m_phase == Phase::Offering) {
            markPeerSeen();
            if (m_tries++ < m_timeouts.retries)
                sendFileHeader();
        } else if (m_phase == Phase::Eof) {
            markPeerSeen();
            fileDone(true);
            nextFile();
        } else if (m_phase == Phase::Fin) {
            sendFin();
        }
        break;
    case zm::ZRPOS:
        markPeerSeen();
        if (m_phase == Phase::Offering || m_phase == Phase::Streaming || m_phase == Phase::WaitAck
            || m_phase == Phase::Eof) {
            // While the receiver reads through what was already in flight it
            // repeats its request; answering each repeat would only send
            // more stale data. A request lost for real comes again later.
            if (m_phase != Phase::Offering && header.position() == quint32(m_restartAt)
                && m_sinceRestart.isValid() && m_sinceRestart.elapsed() < repeatWindowMs)
                break;
            // Each real restart is remembered for the repeat check above; a ZRPOS during Offering
            // is the normal start of a file.
            if (m_phase != Phase::Offering) {
                m_restartAt = header.position();
                m_sinceRestart.start();
                // The line loses data: from now on keep little in flight,
                // so that a restart has little stale data to wade through.
                m_txWindow = errorWindow;
            }
            startAt(header.position());
        }
        break;
    case zm::ZSKIP:
        markPeerSeen();
        if (m_phase == Phase::Offering || m_phase == Phase::Streaming || m_phase == Phase::WaitAck
            || m_phase == Phase::Eof) {
            qCInfo(lcZmodem) << "receiver skipped" << m_files[m_index].info.name;
            m_device.reset();
            if (m_files[m_index].rejected)
                m_files[m_index].rejected();
            nextFile();
        }
        break;
    case zm::ZACK:
        markPeerSeen();
        // Only acks that move forward and do not pass what was sent count. With 0 acked and 300000
        // sent, a ZACK at 131072 sets m_acked to 131072 and resumes a pump that had stopped on a
        // full window.
        if (m_phase == Phase::Streaming && qint64(header.position()) > m_acked
            && qint64(header.position()) <= m_position) {
            m_acked = header.position();
            if (m_windowFull && !windowFull()) {
                m_windowFull = false;
                stopWaiting();
                pump();
            }
        } else if (m_phase == Phase::WaitAck && header.position() == quint32(m_position)) {
            // This is the ZACK for the ZCRCW that ended the last subpacket, so the receiver's
            // buffer is empty again.
            m_sinceAck = 0;
            m_phase = Phase::Streaming;
            stopWaiting();
            pump();
        }
        break;
    case zm::ZCRC:
        markPeerSeen();
        if (m_phase == Phase::Offering)
            sendFileCrc(header.position());
        break;
    case zm::ZFIN:
        markPeerSeen();
        send(QByteArrayLiteral("OO"));
        endGracefully(false);
        break;
    case zm::ZNAK:
        if (m_phase == Phase::Offering)
            sendFileHeader();
        else if (m_phase == Phase::Eof)
            sendEof();
        else if (m_phase == Phase::Fin)
            sendFin();
        break;
    case zm::ZABORT:
    case zm::ZFERR:
    case zm::ZCAN:
        markPeerSeen();
        endNow(false);
        break;
    default:
        break;
    }
}

void ZmodemSender::onSubpacket(QByteArrayView, uint8_t)
{
    // A receiver sends no data we use.
}

void ZmodemSender::onGarbled(bool)
{
    // Waits are bounded by the timer; the receiver repeats what matters.
}

// Opens a separate device at offset 0, leaving the streaming device as it is. A length of 0 means
// the whole file. The CRC-32 starts from all ones and is complemented at the end.
void ZmodemSender::sendFileCrc(quint32 length)
{
    const ZmodemOutgoingFile &file = m_files[m_index];
    std::unique_ptr<QIODevice> device = file.open ? file.open(0) : nullptr;
    uint32_t crc = 0xFFFFFFFFu;
    if (device) {
        qint64 left = length ? qint64(length) : std::numeric_limits<qint64>::max();
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        while (left > 0) {
            const qint64 n = device->read(buffer.data(), std::min<qint64>(left, buffer.size()));
            if (n <= 0)
                break;
            crc = ZmodemCrc::crc32Update(QByteArrayView(buffer.constData(), n), crc);
            left -= n;
        }
    }
    sendHexHeader(ZmodemHeader::withPosition(zm::ZCRC, ~crc));
}

void ZmodemSender::startAt(qint64 offset)
{
    ZmodemOutgoingFile &file = m_files[m_index];
    // The first ZRPOS of a file opens it at the asked offset, which m_offset keeps for progress;
    // later ones seek the open device.
    if (!m_device) {
        m_device = file.open ? file.open(offset) : nullptr;
        if (!m_device) {
            qCWarning(lcZmodem) << "cannot read" << file.info.name;
            fileDone(false);
            abortWithCancel();
            return;
        }
        m_offset = offset;
    } else if (!m_device->seek(offset)) {
        qCWarning(lcZmodem) << "cannot seek in" << file.info.name;
        fileDone(false);
        abortWithCancel();
        return;
    }
    // All counters restart at the offset, and the ZDATA header goes into m_out so that the first
    // subpackets travel in the same send.
    m_position = offset;
    m_acked = offset;
    m_lastQuery = offset;
    m_windowFull = false;
    m_sinceAck = 0;
    m_tries = 0;
    m_phase = Phase::Streaming;
    stopWaiting();
    m_out.clear();
    m_encoder.appendBinaryHeader(m_out, ZmodemHeader::withPosition(zm::ZDATA, quint32(offset)));
    pump();
}

void ZmodemSender::onWritable()
{
    if (m_phase == Phase::Streaming && !m_pumpQueued)
        pump();
}

void ZmodemSender::pump()
{
    m_pumpQueued = false;
    if (m_phase != Phase::Streaming || isFinished())
        return;
    const ZmodemOutgoingFile &file = m_files[m_index];
    bool eof = false;
    m_chunk.resize(readLength);
    m_out.reserve(bytesPerTurn + 2 * readLength + 64);
    while (m_phase == Phase::Streaming && m_out.size() < bytesPerTurn && !eof && !windowFull()) {
        qint64 n = m_device->read(m_chunk.data(), readLength);
        if (n < 0) {
            qCWarning(lcZmodem) << "read error in" << file.info.name;
            fileDone(false);
            abortWithCancel();
            return;
        }
        // A short read or atEnd marks the file's last chunk. An empty file still gets one empty
        // ZCRCE subpacket, because the do loop runs once with a length of 0.
        eof = n < readLength || m_device->atEnd();
        qsizetype at = 0;
        do {
            const qsizetype len = std::min<qsizetype>(subpacketLength, n - at);
            const bool last = at + len >= n;
            // ZCRCE ends the file's last subpacket, ZCRCW comes when the receiver's buffer would
            // fill, and ZCRCQ comes once per quarter of m_txWindow. With 512 KiB that is every 128
            // KiB: from m_lastQuery 0, the subpacket reaching 131072 asks for a ZACK.
            uint8_t end = zm::ZCRCG;
            if (last && eof)
                end = zm::ZCRCE;
            else if (m_window > 0 && m_sinceAck + len >= m_window)
                end = zm::ZCRCW;
            else if (m_txWindow > 0 && m_position + len - m_lastQuery >= m_txWindow / 4)
                end = zm::ZCRCQ; // asks for a ZACK: moves the window on
            m_encoder.appendSubpacket(m_out, QByteArrayView(m_chunk.constData() + at, len), end);
            at += len;
            m_position += len;
            m_sinceAck += len;
            if (end == zm::ZCRCQ)
                m_lastQuery = m_position;
            // A ZCRCW, or a window that fills before the chunk's end, stops the turn here.
            if (end == zm::ZCRCW || (!last && windowFull())) {
                if (end == zm::ZCRCW)
                    m_phase = Phase::WaitAck;
                if (!last) {
                    m_device->seek(m_position); // the rest of the chunk is read again
                    eof = false;
                }
                break;
            }
        } while (at < n);
    }
    if (m_out.size() > 0) {
        send(m_out);
        m_out.clear();
    }
    if (file.progress)
        file.progress(m_offset, m_position - m_offset);
    // What follows the send depends on why the loop stopped: wait for a ZACK, send ZEOF at the end
    // of the file, wait on a full window or backlog, or else queue another turn through the event
    // loop so that incoming ZRPOS and ZACK are handled first.
    if (m_phase == Phase::WaitAck) {
        waitFor(m_timeouts.responseMs);
        return;
    }
    if (eof) {
        m_tries = 0;
        sendEof();
        return;
    }
    if (windowFull()) {
        m_windowFull = true;
        waitFor(m_timeouts.responseMs);
        return; // a ZACK goes on
    }
    if (hasBacklogHook() && backlogFull())
        return; // remoteWritten() goes on
    m_pumpQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_pumpQueued)
            pump();
    });
}

void ZmodemSender::sendEof()
{
    m_phase = Phase::Eof;
    QByteArray out;
    m_encoder.appendBinaryHeader(out, ZmodemHeader::withPosition(zm::ZEOF, quint32(m_position)));
    send(out);
    waitFor(m_timeouts.responseMs);
}

void ZmodemSender::sendFin()
{
    m_phase = Phase::Fin;
    sendHexHeader(ZmodemHeader::withPosition(zm::ZFIN, 0));
    waitFor(m_timeouts.responseMs);
}

void ZmodemSender::fileDone(bool ok)
{
    // m_doneReported makes finished run at most once per file, whether ZRINIT, an error or onEnd
    // reaches it first.
    if (m_index < 0 || m_index >= m_files.size() || m_doneReported == m_index)
        return;
    m_doneReported = m_index;
    m_device.reset();
    if (m_files[m_index].finished)
        m_files[m_index].finished(ok);
}

void ZmodemSender::onTimeout()
{
    switch (m_phase) {
    case Phase::Asking:
        qCInfo(lcZmodem) << "no ZMODEM receiver answered; back to the terminal";
        endNow(false);
        return;
    case Phase::Fin:
        // The receiver has what it needs; do not hold the terminal.
        endNow(true);
        return;
    default:
        break;
    }
    // Other phases retry up to m_timeouts.retries times. WaitAck restarts after the last
    // acknowledged subpacket: at 8192 sent with 1024 since the ack, it restarts from 7168. A full
    // window restarts from m_acked.
    if (m_tries++ >= m_timeouts.retries) {
        qCWarning(lcZmodem) << "receiver stopped answering";
        abortWithCancel();
        return;
    }
    if (m_phase == Phase::Offering)
        sendFileHeader();
    else if (m_phase == Phase::Eof)
        sendEof();
    else if (m_phase == Phase::WaitAck)
        startAt(m_position - m_sinceAck);
    else if (m_phase == Phase::Streaming && m_windowFull)
        startAt(m_acked);
    else
        waitFor(m_timeouts.responseMs);
    if (m_phase == Phase::Offering)
        waitFor(m_timeouts.responseMs);
}

void ZmodemSender::onEnd(bool ok)
{
    m_pumpQueued = false;
    // A file still in progress when the session ends is reported through fileDone; in Fin every
    // file was already confirmed. Setting Done stops any later pump.
    if (m_index >= 0 && m_index < m_files.size() && m_phase != Phase::Fin)
        fileDone(ok && m_phase == Phase::Done);
    m_phase = Phase::Done;
}

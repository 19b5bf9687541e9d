/*
 * Receives files from a remote ZMODEM sender through a phase machine. Init answers with ZRINIT. A
 * ZFILE and its info subpacket move to Deciding while the offer handler runs, acceptance moves to
 * Receiving, and ZEOF returns to Init until ZFIN ends the session. onHeader switches phases and
 * arms the timer, onSubpacket handles the data that follows according to the phase, and answered()
 * turns the handler's choice into ZRPOS or ZSKIP. m_position counts stored bytes and is what every
 * ZRPOS and ZACK reports.
 */
#include "zmodem/ZmodemReceiver.h"

#include "app/Log.h"
#include "zmodem/ZmodemProtocol.h"

ZmodemReceiver::~ZmodemReceiver()
{
    // A file still open when the receiver is destroyed is told it did not arrive completely.
    if (m_file && !m_file->isFinished())
        m_file->finish(false);
}

void ZmodemReceiver::start()
{
    m_phase = Phase::Init;
    m_tries = 0;
    sendZrinit();
    waitFor(m_timeouts.handshakeMs);
}

void ZmodemReceiver::sendZrinit()
{
    // Full duplex, overlapped I/O, 32-bit CRC; buffer size 0: stream freely.
    sendHexHeader(ZmodemHeader::withFlags(zm::ZRINIT, zm::CANFDX | zm::CANOVIO | zm::CANFC32));
}

void ZmodemReceiver::sendPosition()
{
    sendHexHeader(ZmodemHeader::withPosition(zm::ZRPOS, quint32(m_position)));
}

void ZmodemReceiver::onHeader(const ZmodemHeader &header, bool)
{
    switch (header.type) {
    // Only a repeated ZRQINIT is answered: m_sawRqinit is set after the check, so the first one is
    // not.
    case zm::ZRQINIT:
        // The first one is the start sequence itself, already answered.
        if (m_phase == Phase::Init && peerSeenOnce())
            sendZrinit();
        m_sawRqinit = true;
        break;
    case zm::ZSINIT:
        markPeerSeen();
        m_phase = Phase::Sinit;
        if (header.flag(zm::ZF0) & zm::TESCCTL)
            m_encoder.setEscapeAll(true);
        waitFor(m_timeouts.responseMs);
        break;
    case zm::ZFILE:
        markPeerSeen();
        m_tries = 0;
        // A ZFILE repeated while the user decides keeps Deciding, so onSubpacket ignores its info
        // instead of offering the file twice.
        if (m_phase != Phase::Deciding)
            m_phase = Phase::FileInfo;
        waitFor(m_timeouts.responseMs);
        break;
    case zm::ZDATA:
        markPeerSeen();
        if (m_phase != Phase::Receiving) {
            m_decoder.resetToHeaders();
            break;
        }
        m_tries = 0;
        // Data is stored only if this frame starts at the next missing byte. With 4096 bytes
        // stored, a ZDATA at 2048 gets a ZRPOS for 4096 and its subpackets are dropped.
        m_dataValid = header.position() == quint32(m_position);
        if (!m_dataValid)
            sendPosition();
        waitFor(m_timeouts.responseMs);
        break;
    case zm::ZEOF:
        if (m_phase != Phase::Receiving || header.position() != quint32(m_position))
            break; // stale: the data before it is still missing
        // The file is complete; a fresh ZRINIT asks the sender for its next file or its ZFIN.
        closeFile(true);
        m_phase = Phase::Init;
        m_tries = 0;
        sendZrinit();
        waitFor(m_timeouts.responseMs);
        break;
    case zm::ZFIN:
        markPeerSeen();
        // A file still open at ZFIN never got a matching ZEOF and is closed as incomplete; after
        // answering, the session waits for the sender's "OO".
        closeFile(false);
        sendHexHeader(ZmodemHeader::withPosition(zm::ZFIN, 0));
        endGracefully(true);
        break;
    case zm::ZNAK:
        if (m_phase == Phase::Init)
            sendZrinit();
        else if (m_phase == Phase::Receiving)
            sendPosition();
        break;
    case zm::ZABORT:
    case zm::ZCAN:
        endNow(false);
        break;
    case zm::ZCOMMAND:
        // Remote commands are never run here.
        m_decoder.resetToHeaders();
        break;
    default:
        break;
    }
}

void ZmodemReceiver::onSubpacket(QByteArrayView data, uint8_t end)
{
    switch (m_phase) {
    case Phase::Sinit:
        m_phase = Phase::Init;
        sendHexHeader(ZmodemHeader::withPosition(zm::ZACK, 0));
        break;
    case Phase::FileInfo:
        if (m_file) {
            // A repeated ZFILE: our answer was lost.
            if (m_file->accepted()) {
                m_phase = Phase::Receiving;
                sendPosition();
            }
            break;
        }
        offer(data);
        break;
    case Phase::Receiving:
        // Subpackets after a mismatched or garbled ZDATA are dropped until a ZDATA at m_position
        // arrives.
        if (!m_dataValid || !m_file)
            break;
        if (!data.isEmpty()) {
            if (!m_file->deliver(data)) {
                qCWarning(lcZmodem) << "cannot store received data";
                abortWithCancel();
                return;
            }
            m_position += data.size();
        }
        // ZCRCG and ZCRCE need no answer; ZCRCQ and ZCRCW ask for a ZACK with the count stored so
        // far.
        if (end == zm::ZCRCQ || end == zm::ZCRCW)
            sendHexHeader(ZmodemHeader::withPosition(zm::ZACK, quint32(m_position)));
        break;
    default:
        break;
    }
}

void ZmodemReceiver::onGarbled(bool inData)
{
    if (m_phase == Phase::Receiving && m_dataValid) {
        // Ask again from the last good byte; ignore data until a ZDATA
        // from there arrives.
        m_dataValid = false;
        sendPosition();
    } else if (!inData && m_phase == Phase::Init && peerSeen()) {
        sendHexHeader(ZmodemHeader::withPosition(zm::ZNAK, 0));
    }
}

void ZmodemReceiver::offer(QByteArrayView fileInfo)
{
    stopWaiting(); // the user takes the time they need
    m_phase = Phase::Deciding;
    auto *file = new ZmodemIncomingFile(ZmodemFileInfo::fromSubpacket(fileInfo), this);
    m_file = file;
    connect(file, &ZmodemIncomingFile::answeredChanged, this, &ZmodemReceiver::answered);
    qCInfo(lcZmodem) << "file offered:" << file->info().name;
    if (!m_offerHandler) {
        file->skip();
        return;
    }
    runOfferHandler(file);
}

QCoro::Task<void> ZmodemReceiver::runOfferHandler(QPointer<ZmodemIncomingFile> file)
{
    // The handler is copied and the file held by QPointer because either may change or vanish
    // while the coroutine is suspended. A handler that returns without answering skips the file.
    ZmodemOfferHandler handler = m_offerHandler;
    co_await handler(file.data());
    if (file && !file->answered())
        file->skip();
}

void ZmodemReceiver::answered()
{
    // Ignores answers from a file that is no longer current, repeated answers, and answers that
    // arrive after the session ended.
    if (!m_file || sender() != m_file.data() || m_phase != Phase::Deciding || isFinished())
        return;
    m_tries = 0;
    if (m_file->accepted()) {
        // Receiving starts at the offset the file chose, so a partial file can resume; data stays
        // invalid until a ZDATA at that offset arrives.
        m_position = m_file->offset();
        m_dataValid = false;
        m_phase = Phase::Receiving;
        sendPosition();
    } else {
        qCInfo(lcZmodem) << "file skipped:" << m_file->info().name;
        m_file->deleteLater();
        m_file = nullptr;
        m_phase = Phase::Init;
        sendHexHeader(ZmodemHeader::withPosition(zm::ZSKIP, 0));
    }
    waitFor(m_timeouts.responseMs);
}

void ZmodemReceiver::closeFile(bool ok)
{
    if (!m_file)
        return;
    ZmodemIncomingFile *file = m_file;
    m_file = nullptr;
    file->finish(ok);
    file->deleteLater();
}

void ZmodemReceiver::onTimeout()
{
    if (!peerSeen()) {
        // Before the sender is seen, the first timeout repeats ZRINIT and the second ends the
        // session, giving the start bytes back to the terminal.
        if (m_tries++ < 1) {
            sendZrinit();
            waitFor(m_timeouts.handshakeMs);
        } else {
            qCInfo(lcZmodem) << "no ZMODEM sender answered; back to the terminal";
            endNow(false);
        }
        return;
    }
    // After contact, m_timeouts.retries timeouts in a row abort the transfer; m_tries resets
    // whenever the sender makes progress.
    if (m_tries++ >= m_timeouts.retries) {
        qCWarning(lcZmodem) << "sender stopped answering";
        abortWithCancel();
        return;
    }
    if (m_phase == Phase::Receiving)
        sendPosition();
    else
        sendZrinit();
    waitFor(m_timeouts.responseMs);
}

void ZmodemReceiver::onEnd(bool ok)
{
    Q_UNUSED(ok);
    // A file still open here did not arrive completely.
    closeFile(false);
}

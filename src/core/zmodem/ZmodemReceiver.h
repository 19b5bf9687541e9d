#pragma once

#include "zmodem/ZmodemSession.h"

#include <QPointer>

// The receiving side: the remote sender started with ZRQINIT; each offered
// file goes to the offer handler and, when accepted, its data to the file's
// sink.
class ZmodemReceiver : public ZmodemSession {
    Q_OBJECT
public:
    using ZmodemSession::ZmodemSession;
    ~ZmodemReceiver() override;

protected:
    void start() override;
    void onTimeout() override;
    void onEnd(bool ok) override;
    void onHeader(const ZmodemHeader &header, bool hex) override;
    void onSubpacket(QByteArrayView data, uint8_t end) override;
    void onGarbled(bool inData) override;

private:
    enum class Phase { Init, Sinit, FileInfo, Deciding, Receiving, Closing };

    void sendZrinit();
    void sendPosition();
    void offer(QByteArrayView fileInfo);
    QCoro::Task<void> runOfferHandler(QPointer<ZmodemIncomingFile> file);
    void answered();
    void closeFile(bool ok);

    Phase m_phase = Phase::Init;
    QPointer<ZmodemIncomingFile> m_file;
    qint64 m_position = 0;
    bool m_dataValid = false; // the current ZDATA frame starts where we are
    bool m_sawRqinit = false;

    bool peerSeenOnce() const { return m_sawRqinit; }
};

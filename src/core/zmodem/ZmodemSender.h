#pragma once

#include "zmodem/ZmodemSession.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <memory>

// The sending side: the remote receiver started with ZRINIT; the request
// handler names the files, which are streamed in ZDATA frames.
class ZmodemSender : public ZmodemSession {
    Q_OBJECT
public:
    using ZmodemSession::ZmodemSession;
    ~ZmodemSender() override;

    // Subpacket length used when streaming.
    static constexpr qsizetype subpacketLength = 1024;

protected:
    void start() override;
    void onTimeout() override;
    void onEnd(bool ok) override;
    void onWritable() override;
    void onHeader(const ZmodemHeader &header, bool hex) override;
    void onSubpacket(QByteArrayView data, uint8_t end) override;
    void onGarbled(bool inData) override;

private:
    enum class Phase { Asking, Offering, Streaming, WaitAck, Eof, Fin, Done };

    QCoro::Task<void> runRequestHandler();
    void takeCapabilities(const ZmodemHeader &zrinit);
    void nextFile();
    void sendFileHeader();
    void startAt(qint64 offset);
    void pump();
    void sendEof();
    void sendFin();
    void fileDone(bool ok);
    void sendFileCrc(quint32 length);

    Phase m_phase = Phase::Asking;
    bool m_asked = false;
    int m_doneReported = -1;
    QList<ZmodemOutgoingFile> m_files;
    int m_index = -1;
    std::unique_ptr<QIODevice> m_device;
    qint64 m_offset = 0;    // where the receiver asked us to start
    qint64 m_position = 0;  // next byte to send
    qint64 m_window = 0;    // receiver buffer size, 0 for full streaming
    qint64 m_sinceAck = 0;
    bool m_pumpQueued = false;
    qint64 m_restartAt = -1;      // position of the last restart asked by ZRPOS
    QElapsedTimer m_sinceRestart;
    qint64 m_txWindow = 0;   // most unacknowledged bytes in flight, 0: no limit
    qint64 m_acked = 0;      // position the receiver confirmed last
    qint64 m_lastQuery = 0;  // position of the last ZCRCQ
    bool m_windowFull = false;

    bool windowFull() const { return m_txWindow > 0 && m_position - m_acked >= m_txWindow; }
    QByteArray m_chunk;
    QByteArray m_out;
};

#pragma once

#include "zmodem/ZmodemHeader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

// Incremental decoder of what a ZMODEM peer sends: hex, 16-bit and 32-bit
// binary headers and the data subpackets that follow ZFILE, ZDATA, ZSINIT
// and ZCOMMAND headers. Blocks may split anything anywhere. Subpackets are
// unescaped into one reused buffer; the listener sees a view of it. Raw
// XON/XOFF (never sent unescaped by a peer) are dropped; five CAN in a row
// are an abort.
class ZmodemDecoder {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onHeader(const ZmodemHeader &header, bool hex) = 0;
        // A subpacket with a good CRC; end is ZCRCE, ZCRCG, ZCRCQ or ZCRCW.
        virtual void onSubpacket(QByteArrayView data, uint8_t end) = 0;
        // A header or subpacket with a bad CRC or broken framing.
        virtual void onGarbled(bool inData) = 0;
        virtual void onAbortSequence() = 0;
    };

    // Longest subpacket accepted (longer ones count as garbled).
    static constexpr qsizetype maxSubpacket = 64 * 1024;

    explicit ZmodemDecoder(Listener *listener);

    // Decodes until the block is used up or the listener called stop();
    // returns how many bytes were consumed.
    qsizetype feed(QByteArrayView block);
    void stop() { m_stopped = true; }
    void resume() { m_stopped = false; }
    // Drop an expected data phase and look for the next header.
    void resetToHeaders();
    // Bytes of a hex header's line end (CR, LF, XON) may still follow.
    bool inHexTrailer() const { return m_state == State::HexTrailer && !m_dataFollows; }

private:
    enum class State {
        Seek, Pad, PadDle, Hex, Binary, HexTrailer, Data, DataEscape, DataCrc,
    };

    bool consume(uint8_t c, bool count = true);
    void headerDone(bool hex);
    bool unescapeHeaderByte(uint8_t c, uint8_t &out);
    qsizetype feedData(const uint8_t *p, qsizetype n);
    void subpacketDone();
    void garbled(bool inData);

    Listener *m_listener;
    State m_state = State::Seek;
    bool m_stopped = false;
    int m_cans = 0;

    // header in progress
    bool m_crc32 = false;     // of the last binary header, also its data
    bool m_binEscape = false;
    int m_need = 0;
    int m_have = 0;
    uint8_t m_raw[16] = {};
    int m_trailer = 0;
    bool m_dataFollows = false;

    // subpacket in progress
    QByteArray m_data;
    qsizetype m_dataLen = 0;
    uint8_t m_end = 0;
    bool m_crcEscape = false;
    uint8_t m_crcBytes[4] = {};
    int m_crcHave = 0;
};

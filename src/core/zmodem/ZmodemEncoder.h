#pragma once

#include "zmodem/ZmodemHeader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>

// Builds what we send: hex and binary headers and data subpackets with
// ZDLE escaping. Always escaped: ZDLE, DLE, XON, XOFF (also with the high
// bit set) and a CR that follows '@' (the telnet/rlogin "CR @ CR" trap).
// With escapeAll every control character is escaped.
class ZmodemEncoder {
public:
    ZmodemEncoder();

    void setEscapeAll(bool on);
    bool escapeAll() const { return m_escapeAll; }
    void setCrc32(bool on) { m_crc32 = on; }
    bool crc32() const { return m_crc32; }

    static QByteArray hexHeader(const ZmodemHeader &header);
    void appendBinaryHeader(QByteArray &out, const ZmodemHeader &header);
    void appendSubpacket(QByteArray &out, QByteArrayView data, uint8_t end);

private:
    void appendEscaped(QByteArray &out, QByteArrayView data);
    void appendEscapedByte(QByteArray &out, uint8_t c);

    std::array<bool, 256> m_escape{};
    bool m_escapeAll = false;
    bool m_crc32 = false;
    uint8_t m_last = 0;
};

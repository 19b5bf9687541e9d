/*
 * Turns headers and subpackets into ZDLE-escaped wire bytes. setEscapeAll builds a 256-entry table
 * of bytes that may need escaping, and appendEscaped and appendEscapedByte apply it. Both track
 * the previous raw byte in m_last, because whether a CR is escaped depends on the byte before it.
 * appendBinaryHeader resets m_last and appendSubpacket sets it to the end marker, so the CR rule
 * sees the framing too. m_crc32 picks 16- or 32-bit CRCs for binary headers and subpackets; hex
 * headers always use CRC-16 and use no object state.
 */
#include "zmodem/ZmodemEncoder.h"

#include "zmodem/ZmodemCrc.h"
#include "zmodem/ZmodemProtocol.h"

namespace {

const char hexDigits[] = "0123456789abcdef";

void appendHex(QByteArray &out, uint8_t c)
{
    // High nibble first, lower-case digits: 0x3a becomes "3a".
    out.append(hexDigits[c >> 4]);
    out.append(hexDigits[c & 15]);
}

} // namespace

ZmodemEncoder::ZmodemEncoder()
{
    // The escape table is filled only by setEscapeAll, so the constructor runs it once to get the
    // narrow set.
    setEscapeAll(false);
}

void ZmodemEncoder::setEscapeAll(bool on)
{
    m_escapeAll = on;
    m_escape.fill(false);
    // Each byte is marked together with its high-bit twin, so ZDLE and ZDLE|0x80 are both escaped.
    for (uint8_t c : {uint8_t(zm::ZDLE), uint8_t(0x10), zm::XON, zm::XOFF}) {
        m_escape[c] = true;
        m_escape[c | 0x80] = true;
    }
    // CR is decided by the byte before it (see appendEscapedByte).
    m_escape['\r'] = true;
    m_escape['\r' | 0x80] = true;
    // (c & 0x60) == 0 holds for 0x00–0x1F and 0x80–0x9F, which are the control characters in both
    // halves of the byte range.
    if (on) {
        for (int c = 0; c < 256; ++c)
            if ((c & 0x60) == 0)
                m_escape[c] = true;
    }
}

QByteArray ZmodemEncoder::hexHeader(const ZmodemHeader &header)
{
    QByteArray out;
    // The longest result is 21 bytes: four lead bytes, 14 hex digits, two line-end bytes and the
    // XON.
    out.reserve(22);
    out.append(char(zm::ZPAD)).append(char(zm::ZPAD)).append(char(zm::ZDLE)).append(char(zm::ZHEX));
    uint8_t raw[5] = {header.type, header.bytes[0], header.bytes[1], header.bytes[2], header.bytes[3]};
    for (uint8_t c : raw)
        appendHex(out, c);
    // The CRC covers the five raw bytes, not their hex text, and is written high byte first.
    const uint16_t crc = ZmodemCrc::crc16(QByteArrayView(reinterpret_cast<const char *>(raw), 5));
    appendHex(out, uint8_t(crc >> 8));
    appendHex(out, uint8_t(crc));
    out.append('\r').append(char(0x8a));
    // An XON restarts a peer stopped by a stray XOFF; not after ZACK/ZFIN,
    // which may be the last bytes before the terminal gets the stream back.
    if (header.type != zm::ZFIN && header.type != zm::ZACK)
        out.append(char(zm::XON));
    return out;
}

void ZmodemEncoder::appendEscapedByte(QByteArray &out, uint8_t c)
{
    // A byte in the table is escaped unless it is a CR of either parity. A CR is escaped only with
    // escapeAll or right after an '@' of either parity. For example, "@\r" becomes '@', ZDLE, 'M'
    // ('\r' ^ 0x40).
    if (m_escape[c] && ((c & 0x7f) != '\r' || m_escapeAll || (m_last & 0x7f) == '@')) {
        out.append(char(zm::ZDLE));
        out.append(char(c ^ 0x40));
    } else {
        out.append(char(c));
    }
    // m_last keeps the raw byte, not the escaped output, so the '@' test sees data values.
    m_last = c;
}

void ZmodemEncoder::appendEscaped(QByteArray &out, QByteArrayView data)
{
    const qsizetype n = data.size();
    if (n == 0)
        return;
    // Written through a pointer into room for the worst case (every byte
    // escaped), then cut to what was used: no per-byte append calls.
    const qsizetype start = out.size();
    // 2 * n is the worst case, with every byte escaped: 1000 input bytes grow the buffer by 2000,
    // and the final resize trims what was not used.
    out.resize(start + 2 * n);
    const auto *p = reinterpret_cast<const uint8_t *>(data.data());
    auto *const begin = reinterpret_cast<uint8_t *>(out.data());
    uint8_t *o = begin + start;
    uint8_t last = m_last;
    for (qsizetype i = 0; i < n; ++i) {
        const uint8_t c = p[i];
        // This must stay the same test as in appendEscapedByte, since both feed the same m_last.
        if (m_escape[c] && ((c & 0x7f) != '\r' || m_escapeAll || (last & 0x7f) == '@')) {
            o[0] = zm::ZDLE;
            o[1] = uint8_t(c ^ 0x40);
            o += 2;
        } else {
            *o++ = c;
        }
        last = c;
    }
    m_last = last;
    out.resize(o - begin);
}

void ZmodemEncoder::appendBinaryHeader(QByteArray &out, const ZmodemHeader &header)
{
    out.append(char(zm::ZPAD)).append(char(zm::ZDLE)).append(char(m_crc32 ? zm::ZBIN32 : zm::ZBIN));
    // Resetting m_last makes the CR rule start fresh at the header body, so bytes sent before the
    // header have no effect.
    m_last = 0;
    const uint8_t raw[5] = {header.type, header.bytes[0], header.bytes[1], header.bytes[2], header.bytes[3]};
    const QByteArrayView view(reinterpret_cast<const char *>(raw), 5);
    appendEscaped(out, view);
    if (m_crc32) {
        const uint32_t crc = ZmodemCrc::crc32(view);
        // CRC-32 goes out low byte first, each byte escaped on its own.
        for (int i = 0; i < 4; ++i)
            appendEscapedByte(out, uint8_t(crc >> (8 * i)));
    } else {
        const uint16_t crc = ZmodemCrc::crc16(view);
        appendEscapedByte(out, uint8_t(crc >> 8));
        appendEscapedByte(out, uint8_t(crc));
    }
}

void ZmodemEncoder::appendSubpacket(QByteArray &out, QByteArrayView data, uint8_t end)
{
    appendEscaped(out, data);
    // The end marker follows an unescaped ZDLE. m_last takes its value so the CR test on the first
    // CRC byte sees the marker.
    out.append(char(zm::ZDLE)).append(char(end));
    m_last = end;
    if (m_crc32) {
        // The CRC-32 covers the data and then the end byte. It starts from all ones, is inverted
        // at the end, and is sent little-endian.
        uint32_t crc = ZmodemCrc::crc32Update(data, 0xFFFFFFFFu);
        crc = ~ZmodemCrc::crc32Update(QByteArrayView(reinterpret_cast<const char *>(&end), 1), crc);
        const uint8_t bytes[4] = {uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)};
        appendEscaped(out, QByteArrayView(reinterpret_cast<const char *>(bytes), 4));
    } else {
        // The CRC-16 chains the data and then the end byte, and is sent high byte first.
        const uint16_t crc = ZmodemCrc::crc16(end, ZmodemCrc::crc16(data));
        appendEscapedByte(out, uint8_t(crc >> 8));
        appendEscapedByte(out, uint8_t(crc));
    }
    // An XON after the frame's last subpacket, as for hex headers.
    if (end == zm::ZCRCW)
        out.append(char(zm::XON));
}

/*
 * Parses a ZMODEM byte stream, one byte or one run at a time, through a state machine. It skips
 * bytes until a ZPAD, ZDLE lead-in and reads a hex header or a binary header with a 16-bit or
 * 32-bit CRC. It checks that CRC and reports the header to the listener. When the header type is
 * followed by data, it collects ZDLE-escaped subpackets into m_data until an end marker and its
 * CRC. Each good subpacket goes to onSubpacket; a bad header or subpacket goes to onGarbled. Five
 * CAN bytes in a row abort from any state. feed stops early once m_stopped is set and reports how
 * many bytes it used.
 */
#include "zmodem/ZmodemDecoder.h"

#include "zmodem/ZmodemCrc.h"
#include "zmodem/ZmodemProtocol.h"

#include <array>
#include <cstring>

namespace {

// Bytes that leave the plain-copy loop inside a subpacket.
constexpr std::array<bool, 256> makeSpecial()
{
    // Only ZDLE and XON/XOFF, with or without the high bit, need the byte-wise path; every other
    // byte is copied as it is.
    std::array<bool, 256> t{};
    t[zm::ZDLE] = true;
    for (uint8_t c : {zm::XON, zm::XOFF}) {
        t[c] = true;
        t[c | 0x80] = true;
    }
    return t;
}
constexpr auto special = makeSpecial();

bool isFlowControl(uint8_t c)
{
    return (c & 0x7f) == zm::XON || (c & 0x7f) == zm::XOFF;
}

int hexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool dataFollows(uint8_t type)
{
    return type == zm::ZFILE || type == zm::ZDATA || type == zm::ZSINIT || type == zm::ZCOMMAND;
}

} // namespace

ZmodemDecoder::ZmodemDecoder(Listener *listener)
    : m_listener(listener)
{
    // The buffer has its full size from the start, so the copies in feedData and consume stay in
    // bounds once the length checks pass.
    m_data.resize(maxSubpacket);
}

void ZmodemDecoder::resetToHeaders()
{
    // Drops any pending data and expected subpacket, so the next bytes are read as the search for
    // a header.
    m_state = State::Seek;
    m_dataFollows = false;
    m_dataLen = 0;
}

qsizetype ZmodemDecoder::feed(QByteArrayView block)
{
    const auto *p = reinterpret_cast<const uint8_t *>(block.data());
    const qsizetype n = block.size();
    qsizetype i = 0;
    while (i < n && !m_stopped) {
        // In the data state a whole run is handed to the fast copy loop; header states take one
        // byte per step.
        if (m_state == State::Data)
            i += feedData(p + i, n - i);
        else
            consume(p[i++]);
    }
    return i;
}

qsizetype ZmodemDecoder::feedData(const uint8_t *p, qsizetype n)
{
    qsizetype i = 0;
    char *buffer = m_data.data();
    while (i < n) {
        const qsizetype start = i;
        while (i < n && !special[p[i]])
            ++i;
        if (i > start) {
            const qsizetype run = i - start;
            // A run that would overflow the buffer marks the subpacket garbled; bytes up to the
            // run's end count as used.
            if (m_dataLen + run > maxSubpacket) {
                garbled(true);
                return i;
            }
            std::memcpy(buffer + m_dataLen, p + start, size_t(run));
            m_dataLen += run;
            // Plain bytes break any run of CAN bytes.
            m_cans = 0;
        }
        // A special byte goes through consume. A state change, such as reaching the CRC bytes, or
        // a stop returns control so feed picks the next path.
        if (i < n) {
            consume(p[i++]);
            if (m_state != State::Data || m_stopped)
                break;
        }
    }
    return i;
}

void ZmodemDecoder::garbled(bool inData)
{
    // Returns to header search and drops partial data before telling the listener.
    m_state = State::Seek;
    m_dataLen = 0;
    m_listener->onGarbled(inData);
}

bool ZmodemDecoder::unescapeHeaderByte(uint8_t c, uint8_t &out)
{
    // Example: escaped 0x4D has bits 0x60 equal to 0x40 and becomes 0x0D; a byte outside that
    // pattern that is not ZRUB0 or ZRUB1 is rejected.
    if (c == zm::ZRUB0)
        out = 0x7f;
    else if (c == zm::ZRUB1)
        out = 0xff;
    else if ((c & 0x60) == 0x40)
        out = c ^ 0x40;
    else
        return false;
    return true;
}

bool ZmodemDecoder::consume(uint8_t c, bool count)
{
    // With count false the byte was already counted toward the CAN run by the call that passed it
    // on.
    if (!count) {
    } else if (c == zm::CAN) {
        // The fifth CAN in a row resets the decoder and reports an abort, whatever state it was
        // in.
        if (++m_cans >= 5) {
            m_cans = 0;
            m_state = State::Seek;
            m_dataLen = 0;
            m_listener->onAbortSequence();
            return false;
        }
    } else {
        m_cans = 0;
    }

    switch (m_state) {
    case State::HexTrailer:
        // A hex header's line end: CR, then LF (either may have the high
        // bit set), then an XON.
        if (m_trailer == 0 && (c & 0x7f) == '\r') {
            m_trailer = 1;
            return true;
        }
        if (m_trailer <= 1 && (c & 0x7f) == '\n') {
            m_trailer = 2;
            return true;
        }
        if ((c & 0x7f) == zm::XON)
            return true;
        // The first byte after the trailer belongs to the subpacket, so it is passed on to the
        // data state without being counted twice.
        if (m_dataFollows) {
            m_state = State::Data;
            return consume(c, false);
        }
        m_state = State::Seek;
        [[fallthrough]];
    case State::Seek:
        if (c == zm::ZPAD)
            m_state = State::Pad;
        return true;
    case State::Pad:
        if (c == zm::ZDLE)
            m_state = State::PadDle;
        else if (c != zm::ZPAD)
            m_state = State::Seek;
        return true;
    case State::PadDle:
        m_have = 0;
        m_binEscape = false;
        if (c == zm::ZHEX) {
            m_state = State::Hex;
            // Fourteen hex digits make seven bytes: the type, four header bytes and a two-byte
            // CRC.
            m_need = 14;
        } else if (c == zm::ZBIN || c == zm::ZBIN32) {
            m_state = State::Binary;
            m_crc32 = c == zm::ZBIN32;
            // Binary headers carry the type, four bytes and a CRC of 2 or 4 bytes, giving 7 or 9
            // bytes.
            m_need = m_crc32 ? 9 : 7;
        } else {
            m_state = c == zm::ZPAD ? State::Pad : State::Seek;
        }
        return true;
    case State::Hex: {
        const int v = hexValue(c);
        if (v < 0) {
            garbled(false);
            return false;
        }
        // Even digits fill the high nibble and odd digits the low nibble of the same byte.
        if (m_have % 2 == 0)
            m_raw[m_have / 2] = uint8_t(v << 4);
        else
            m_raw[m_have / 2] |= uint8_t(v);
        if (++m_have == m_need) {
            const uint16_t crc = ZmodemCrc::crc16(QByteArrayView(reinterpret_cast<const char *>(m_raw), 5));
            // The hex CRC is CRC-16 over the first five bytes, sent high byte first.
            if (crc != (uint16_t(m_raw[5]) << 8 | m_raw[6])) {
                garbled(false);
                return false;
            }
            // Subpackets after a hex header use CRC-16.
            m_crc32 = false;
            headerDone(true);
        }
        return true;
    }
    case State::Binary: {
        if (isFlowControl(c))
            return true;
        if (!m_binEscape && c == zm::ZDLE) {
            m_binEscape = true;
            return true;
        }
        uint8_t b = c;
        if (m_binEscape) {
            m_binEscape = false;
            if (!unescapeHeaderByte(c, b)) {
                if (c != zm::CAN)
                    garbled(false);
                else
                    m_state = State::Seek;
                return false;
            }
        }
        m_raw[m_have++] = b;
        if (m_have == m_need) {
            const QByteArrayView body(reinterpret_cast<const char *>(m_raw), 5);
            bool good;
            if (m_crc32) {
                const uint32_t crc = ZmodemCrc::crc32(body);
                // The 32-bit CRC arrives low byte first.
                good = crc == (uint32_t(m_raw[5]) | uint32_t(m_raw[6]) << 8 | uint32_t(m_raw[7]) << 16
                               | uint32_t(m_raw[8]) << 24);
            } else {
                good = ZmodemCrc::crc16(body) == (uint16_t(m_raw[5]) << 8 | m_raw[6]);
            }
            if (!good) {
                garbled(false);
                return false;
            }
            headerDone(false);
        }
        return true;
    }
    case State::Data:
        if (c == zm::ZDLE) {
            m_state = State::DataEscape;
        } else if (!isFlowControl(c)) { // raw XON/XOFF are line noise: dropped
            if (m_dataLen >= maxSubpacket) {
                garbled(true);
                return false;
            }
            m_data[m_dataLen++] = char(c);
        }
        return true;
    case State::DataEscape:
        // Flow-control bytes and CAN after a ZDLE keep the escape pending.
        if (isFlowControl(c) || c == zm::CAN)
            return true;
        // One of the four end markers closes the subpacket; its CRC follows, escaped the same way
        // as header bytes.
        if (c == zm::ZCRCE || c == zm::ZCRCG || c == zm::ZCRCQ || c == zm::ZCRCW) {
            m_end = c;
            m_crcHave = 0;
            m_crcEscape = false;
            m_state = State::DataCrc;
            return true;
        }
        {
            uint8_t b;
            // Any other escaped byte must decode like a header byte and still fit in the buffer.
            if (!unescapeHeaderByte(c, b) || m_dataLen >= maxSubpacket) {
                garbled(true);
                return false;
            }
            m_data[m_dataLen++] = char(b);
            m_state = State::Data;
        }
        return true;
    case State::DataCrc: {
        if (isFlowControl(c))
            return true;
        if (!m_crcEscape && c == zm::ZDLE) {
            m_crcEscape = true;
            return true;
        }
        uint8_t b = c;
        if (m_crcEscape) {
            m_crcEscape = false;
            if (!unescapeHeaderByte(c, b)) {
                if (c != zm::CAN)
                    garbled(true);
                else
                    m_state = State::Seek;
                return false;
            }
        }
        m_crcBytes[m_crcHave++] = b;
        // Two CRC bytes are read in CRC-16 mode and four in CRC-32 mode, following the header that
        // opened the data.
        if (m_crcHave == (m_crc32 ? 4 : 2))
            subpacketDone();
        return true;
    }
    }
    return true;
}

void ZmodemDecoder::headerDone(bool hex)
{
    ZmodemHeader header;
    header.type = m_raw[0];
    header.bytes = {m_raw[1], m_raw[2], m_raw[3], m_raw[4]};
    m_dataFollows = dataFollows(header.type);
    m_dataLen = 0;
    if (hex) {
        m_state = State::HexTrailer;
        m_trailer = 0;
    } else if (m_dataFollows) {
        m_state = State::Data;
    } else {
        m_state = State::Seek;
    }
    m_listener->onHeader(header, hex);
}

void ZmodemDecoder::subpacketDone()
{
    // The view points into m_data, which the next subpacket overwrites.
    const QByteArrayView data(m_data.constData(), m_dataLen);
    const uint8_t end = m_end;
    bool good;
    if (m_crc32) {
        uint32_t crc = ZmodemCrc::crc32Update(data, 0xFFFFFFFFu);
        // The end marker is part of the checked bytes, so it is fed into the CRC after the data.
        crc = ~ZmodemCrc::crc32Update(QByteArrayView(reinterpret_cast<const char *>(&end), 1), crc);
        good = crc == (uint32_t(m_crcBytes[0]) | uint32_t(m_crcBytes[1]) << 8 | uint32_t(m_crcBytes[2]) << 16
                       | uint32_t(m_crcBytes[3]) << 24);
    } else {
        const uint16_t crc = ZmodemCrc::crc16(end, ZmodemCrc::crc16(data));
        good = crc == (uint16_t(m_crcBytes[0]) << 8 | m_crcBytes[1]);
    }
    if (!good) {
        garbled(true);
        return;
    }
    // ZCRCE and ZCRCW end the frame and return to header search; ZCRCG and ZCRCQ expect another
    // subpacket.
    if (end == zm::ZCRCE || end == zm::ZCRCW) {
        m_state = State::Seek;
    } else {
        m_state = State::Data;
    }
    m_dataLen = 0;
    m_listener->onSubpacket(data, end);
}

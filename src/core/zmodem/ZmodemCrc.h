#pragma once

#include <QByteArrayView>
#include <cstdint>

// The two checksums of ZMODEM: CRC-16/XMODEM (polynomial 0x1021, start 0)
// and the usual CRC-32 (reflected 0xEDB88320, start and final xor all ones).
namespace ZmodemCrc {

uint16_t crc16(QByteArrayView data, uint16_t crc = 0);
inline uint16_t crc16(uint8_t byte, uint16_t crc) { return crc16(QByteArrayView(reinterpret_cast<const char *>(&byte), 1), crc); }

// Running form: start with 0xFFFFFFFF, finish with ~crc.
uint32_t crc32Update(QByteArrayView data, uint32_t crc);
inline uint32_t crc32(QByteArrayView data) { return ~crc32Update(data, 0xFFFFFFFFu); }

} // namespace ZmodemCrc

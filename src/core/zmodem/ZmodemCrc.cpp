/*
 * Builds the ZMODEM CRC lookup tables at compile time and runs both checksums over byte spans.
 * CRC-16 uses one 256-entry table, processed most significant bit first. CRC-32 uses eight tables
 * so that eight input bytes are folded in per step, with a one-table loop for the rest.
 */
#include "zmodem/ZmodemCrc.h"

#include <array>

namespace {

constexpr std::array<uint16_t, 256> makeCrc16Table()
{
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        // Each entry is the CRC of byte i shifted into the high byte of the register.
        uint16_t c = uint16_t(i << 8);
        for (int b = 0; b < 8; ++b)
            c = (c & 0x8000) ? uint16_t((c << 1) ^ 0x1021) : uint16_t(c << 1);
        t[i] = c;
    }
    return t;
}

// Slicing-by-8 tables for CRC-32: table[k][i] is the CRC of byte i followed
// by k zero bytes.
constexpr std::array<std::array<uint32_t, 256>, 8> makeCrc32Tables()
{
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int b = 0; b < 8; ++b)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    // Table k extends table k-1 by one more zero byte, through one more step of the byte-wise
    // update.
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr auto crc16Table = makeCrc16Table();
constexpr auto crc32Tables = makeCrc32Tables();

} // namespace

uint16_t ZmodemCrc::crc16(QByteArrayView data, uint16_t crc)
{
    const auto *p = reinterpret_cast<const uint8_t *>(data.data());
    for (qsizetype i = 0, n = data.size(); i < n; ++i)
        crc = uint16_t((crc << 8) ^ crc16Table[((crc >> 8) ^ p[i]) & 0xFF]);
    return crc;
}

uint32_t ZmodemCrc::crc32Update(QByteArrayView data, uint32_t crc)
{
    const auto *p = reinterpret_cast<const uint8_t *>(data.data());
    qsizetype n = data.size();
    const auto &t = crc32Tables;
    while (n >= 8) {
        // The register is xored with the first four bytes in little-endian order. Each of the
        // eight bytes is then looked up in the table for how many bytes follow it in the block.
        const uint32_t a = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24]
            ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        n -= 8;
    }
    // Fewer than eight bytes are left, so they go through the single-table byte-wise update.
    while (n-- > 0)
        crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

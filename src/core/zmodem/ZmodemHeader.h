#pragma once

#include <QtGlobal>
#include <array>
#include <cstdint>

// One ZMODEM frame header: a type and four argument bytes that hold either
// a little-endian position or four flag bytes.
struct ZmodemHeader {
    uint8_t type = 0;
    std::array<uint8_t, 4> bytes{};

    static ZmodemHeader withPosition(uint8_t type, quint32 position)
    {
        ZmodemHeader h;
        h.type = type;
        h.bytes = {uint8_t(position), uint8_t(position >> 8), uint8_t(position >> 16), uint8_t(position >> 24)};
        return h;
    }
    static ZmodemHeader withFlags(uint8_t type, uint8_t f0, uint8_t f1 = 0, uint8_t f2 = 0, uint8_t f3 = 0)
    {
        ZmodemHeader h;
        h.type = type;
        h.bytes = {f3, f2, f1, f0};
        return h;
    }
    quint32 position() const
    {
        return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
    }
    uint8_t flag(int index) const { return bytes[index]; }
};

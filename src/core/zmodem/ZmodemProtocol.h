#pragma once

#include <cstdint>

// Wire constants of the ZMODEM protocol (frame types, header formats,
// subpacket ends, capability flags).
namespace zm {

constexpr uint8_t ZPAD = '*';
constexpr uint8_t ZDLE = 0x18; // same byte as CAN
constexpr uint8_t CAN = 0x18;
constexpr uint8_t ZDLEE = ZDLE ^ 0x40;
constexpr uint8_t ZBIN = 'A';
constexpr uint8_t ZHEX = 'B';
constexpr uint8_t ZBIN32 = 'C';

constexpr uint8_t XON = 0x11;
constexpr uint8_t XOFF = 0x13;

enum FrameType : uint8_t {
    ZRQINIT = 0,
    ZRINIT = 1,
    ZSINIT = 2,
    ZACK = 3,
    ZFILE = 4,
    ZSKIP = 5,
    ZNAK = 6,
    ZABORT = 7,
    ZFIN = 8,
    ZRPOS = 9,
    ZDATA = 10,
    ZEOF = 11,
    ZFERR = 12,
    ZCRC = 13,
    ZCHALLENGE = 14,
    ZCOMPL = 15,
    ZCAN = 16,
    ZFREECNT = 17,
    ZCOMMAND = 18,
    ZSTDERR = 19,
};

// Subpacket ends (the byte after ZDLE).
constexpr uint8_t ZCRCE = 'h'; // end of frame, header follows
constexpr uint8_t ZCRCG = 'i'; // more data follows, no answer
constexpr uint8_t ZCRCQ = 'j'; // more data follows, answer ZACK
constexpr uint8_t ZCRCW = 'k'; // end of frame, answer ZACK
constexpr uint8_t ZRUB0 = 'l'; // escaped 0x7f
constexpr uint8_t ZRUB1 = 'm'; // escaped 0xff

// ZRINIT capability flags (ZF0).
constexpr uint8_t CANFDX = 0x01;
constexpr uint8_t CANOVIO = 0x02;
constexpr uint8_t CANBRK = 0x04;
constexpr uint8_t CANFC32 = 0x20;
constexpr uint8_t ESCCTL = 0x40;
constexpr uint8_t ESC8 = 0x80;

// ZSINIT flags (ZF0).
constexpr uint8_t TESCCTL = 0x40;

// ZFILE conversion option (ZF0).
constexpr uint8_t ZCBIN = 1;

// Header byte positions: positions are little endian in P0..P3, flags
// are counted from the other end (ZF0 is the fourth byte).
constexpr int ZP0 = 0, ZP1 = 1, ZP2 = 2, ZP3 = 3;
constexpr int ZF3 = 0, ZF2 = 1, ZF1 = 2, ZF0 = 3;

} // namespace zm

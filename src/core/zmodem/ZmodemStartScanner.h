#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Finds a ZMODEM start sequence in a stream of blocks: "**\x18B00" (ZRQINIT,
// the remote side sends) or "**\x18B01" (ZRINIT, the remote side receives).
// A block that ends with the beginning of a sequence keeps that beginning
// back until the next block shows whether it completes.
class ZmodemStartScanner {
public:
    enum class Start { None, RemoteSends, RemoteReceives };
    struct Result {
        QByteArray text;   // bytes for the terminal (before the sequence)
        Start start = Start::None;
        QByteArray rest;   // from the sequence on (only with a start)
    };

    Result scan(QByteArrayView block);
    Result scan(const QByteArray &block); // shares the block when it is all text
    // Gives up what was held back (the next block is late).
    QByteArray takeHeld();
    bool holding() const { return !m_held.isEmpty(); }

    static constexpr char sequence[] = "**\x18" "B0";
    static constexpr qsizetype sequenceLength = 6; // with the last '0' or '1'

private:
    Result scanOwned(QByteArray data);
    QByteArray m_held;
};

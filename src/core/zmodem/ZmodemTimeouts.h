#pragma once

// Time limits of a ZMODEM session, in milliseconds. Every wait for the
// remote side is bounded so that a silent peer never holds the terminal.
struct ZmodemTimeouts {
    int handshakeMs = 3000; // first answer after a start sequence
    int responseMs = 10000; // any later wait for the remote side
    int retries = 3;        // resends of an unanswered frame before giving up
    int endMs = 1000;       // waiting for the closing "OO"
};

/*
 * Splits a stream of terminal blocks at the first ZMODEM start sequence. scan() joins any bytes
 * held back from the previous block to the new block and passes the buffer to scanOwned, which
 * does the search. Bytes before a match come back as text, and the match with everything after it
 * comes back as rest. A possible partial sequence at the end is kept in m_held for the next call,
 * and takeHeld gives it up when no next block arrives.
 */
#include "zmodem/ZmodemStartScanner.h"

#include <cstring>

ZmodemStartScanner::Result ZmodemStartScanner::scan(QByteArrayView block)
{
    QByteArray data;
    // With nothing held, the view is copied once. Otherwise swap moves the held bytes out, which
    // also empties m_held before scanOwned may refill it.
    if (m_held.isEmpty()) {
        data = block.toByteArray();
    } else {
        data.swap(m_held);
        data.append(block);
    }
    return scanOwned(std::move(data));
}

ZmodemStartScanner::Result ZmodemStartScanner::scan(const QByteArray &block)
{
    // With nothing held, the block is passed on as it is, so all-text output shares its data
    // instead of copying it.
    if (m_held.isEmpty())
        return scanOwned(block);
    QByteArray data = m_held + block;
    m_held.clear();
    return scanOwned(std::move(data));
}

ZmodemStartScanner::Result ZmodemStartScanner::scanOwned(QByteArray data)
{
    Result result;
    const char *p = data.constData();
    const qsizetype n = data.size();
    qsizetype from = 0;
    while (from < n) {
        // memchr jumps from one 0x18 byte to the next. Moving from past each hit keeps a rejected
        // candidate from being found again.
        const void *hit = std::memchr(p + from, 0x18, size_t(n - from));
        if (!hit)
            break;
        const qsizetype i = static_cast<const char *>(hit) - p;
        from = i + 1;
        if (i < 2 || p[i - 2] != '*' || p[i - 1] != '*')
            continue;
        // "**" ZDLE seen at i-2; then 'B', '0', and '0' or '1'.
        const qsizetype avail = n - (i + 1);
        // Each check passes when its byte has not arrived yet, so a sequence cut off by the block
        // end stays a candidate. For example, "ab**\x18B" has avail 1: bOk is true by its byte,
        // and the other two are true by absence.
        const bool bOk = avail < 1 || p[i + 1] == 'B';
        const bool zeroOk = avail < 2 || p[i + 2] == '0';
        const bool typeOk = avail < 3 || p[i + 3] == '0' || p[i + 3] == '1';
        if (!(bOk && zeroOk && typeOk))
            continue;
        // For "ab**\x18B", text is "ab" and "**\x18B" is held; the next scan puts it in front of
        // the new block and decides then.
        if (avail < 3) {
            result.text = data.left(i - 2);
            m_held = data.mid(i - 2);
            return result;
        }
        result.start = p[i + 3] == '0' ? Start::RemoteSends : Start::RemoteReceives;
        result.text = data.left(i - 2);
        // rest starts at the first '*', so whoever reads it sees the whole header.
        result.rest = data.mid(i - 2);
        return result;
    }
    // A block ending in "*" or "**" may be the beginning of a sequence.
    qsizetype keep = 0;
    // A trailing "**" keeps 2 bytes and a lone trailing '*' keeps 1; those bytes are left out of
    // text.
    if (n >= 1 && p[n - 1] == '*')
        keep = (n >= 2 && p[n - 2] == '*') ? 2 : 1;
    if (keep) {
        m_held = data.right(keep);
        data.chop(keep);
    }
    result.text = std::move(data);
    return result;
}

QByteArray ZmodemStartScanner::takeHeld()
{
    QByteArray held;
    held.swap(m_held);
    return held;
}

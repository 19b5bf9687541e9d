/*
 * Queues blocks of output and hands them to the sink over several event-loop turns. push() adds a
 * block to the backlog and schedules a zero-delay turn; turn() feeds pieces until the byte or time
 * budget is spent, then schedules itself again while bytes remain. clear() raises m_generation,
 * which tells a running turn that its queue was replaced.
 */
#include "session/OutputPump.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

OutputPump::OutputPump(Sink sink, QObject *parent) : QObject(parent), m_sink(std::move(sink)) {}

void OutputPump::push(QByteArray block)
{
    if (block.isEmpty())
        return;
    m_backlog += block.size();
    m_queue.enqueue(std::move(block));
    // m_wasFull latches at high water, so spaceAvailable() fires only after a full state, once the
    // backlog falls under low water.
    if (full())
        m_wasFull = true;
    schedule();
}

void OutputPump::clear()
{
    m_queue.clear();
    m_headOffset = 0;
    m_backlog = 0;
    // A turn checks this number after each sink call and stops, so it never works on a queue that
    // was cleared beneath it.
    ++m_generation;
    if (m_wasFull) {
        m_wasFull = false;
        emit spaceAvailable();
    }
}

void OutputPump::setLimits(qint64 highWater, qint64 lowWater)
{
    m_highWater = qMax<qint64>(1, highWater);
    // Low water is kept within 0..highWater: setLimits(0, 10) gives a high water of 1 and a low
    // water of 1.
    m_lowWater = qBound<qint64>(0, lowWater, m_highWater);
}

void OutputPump::setSlice(qint64 maxBytesPerTurn, int maxMsPerTurn)
{
    m_bytesPerTurn = qMax<qint64>(1, maxBytesPerTurn);
    m_msPerTurn = qMax(0, maxMsPerTurn);
}

void OutputPump::schedule()
{
    // m_scheduled keeps at most one turn pending.
    if (m_scheduled || m_queue.isEmpty())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &OutputPump::turn);
}

void OutputPump::turn()
{
    m_scheduled = false;
    QPointer<OutputPump> self(this);
    const quint64 generation = m_generation;
    QElapsedTimer clock;
    clock.start();
    qint64 fedBytes = 0;
    while (!m_queue.isEmpty() && fedBytes < m_bytesPerTurn) {
        QByteArray &head = m_queue.head();
        // With the defaults and a fresh 20 KiB head, the first take is min(16K, 64K, 20K) = 16K;
        // the second is min(16K, 48K, 4K) = 4K, which finishes and dequeues the block.
        const qint64 take = std::min({PieceSize, m_bytesPerTurn - fedBytes, qint64(head.size() - m_headOffset)});
        // A whole block that was never split goes to the sink as it is, without mid().
        QByteArray piece = (m_headOffset == 0 && take == head.size()) ? head : head.mid(m_headOffset, take);
        m_headOffset += take;
        if (m_headOffset >= head.size()) {
            m_queue.dequeue();
            m_headOffset = 0;
        }
        m_backlog -= take;
        fedBytes += take;
        m_sink(piece);
        // The sink may have destroyed or cleared the pump.
        if (!self || generation != m_generation)
            return;
        // The clock is read only between pieces, so a turn can run past msPerTurn by one piece;
        // with msPerTurn 0, each turn feeds exactly one piece.
        if (clock.elapsed() >= m_msPerTurn)
            break;
    }
    if (fedBytes > 0) {
        emit consumed(fedBytes);
        if (!self)
            return;
        emit fed();
        if (!self)
            return;
    }
    if (m_wasFull && m_backlog < m_lowWater) {
        m_wasFull = false;
        emit spaceAvailable();
        if (!self)
            return;
    }
    if (m_queue.isEmpty())
        emit drained();
    else
        schedule();
}

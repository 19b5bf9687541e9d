#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <functional>

// Feeds terminal output to a consumer (the emulator) in bounded slices.
//
// Producers push byte blocks as they arrive; the pump hands them to the sink
// at most maxBytesPerTurn bytes or maxMsPerTurn milliseconds per event-loop
// turn and then yields with a zero timer, so key presses, repaints and other
// events interleave with a flood of output. consumed() reports what the sink
// took (the SSH shell acknowledges it to open its window again); the backlog
// is bounded by the producers, which pause on full() and resume on
// spaceAvailable().
class OutputPump : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QByteArray &)>;

    explicit OutputPump(Sink sink, QObject *parent = nullptr);

    void push(QByteArray block);
    // Drops everything not fed yet (a new connection replaces the old stream).
    void clear();

    qint64 backlog() const { return m_backlog; }
    bool full() const { return m_backlog >= m_highWater; }

    // full() from highWater bytes on; spaceAvailable() once back under lowWater.
    void setLimits(qint64 highWater, qint64 lowWater);
    void setSlice(qint64 maxBytesPerTurn, int maxMsPerTurn);

    static constexpr qint64 DefaultHighWater = 512 * 1024;
    static constexpr qint64 DefaultLowWater = 128 * 1024;
    static constexpr qint64 DefaultBytesPerTurn = 64 * 1024;
    static constexpr int DefaultMsPerTurn = 8;
    // The sink gets pieces of at most this size; the clock is checked between them.
    static constexpr qint64 PieceSize = 16 * 1024;

signals:
    // Bytes handed to the sink during one turn.
    void consumed(qint64 bytes);
    // Once per turn that fed anything, after the sink took it.
    void fed();
    void spaceAvailable();
    void drained();

private:
    void schedule();
    void turn();

    Sink m_sink;
    QQueue<QByteArray> m_queue;
    qsizetype m_headOffset = 0;
    qint64 m_backlog = 0;
    qint64 m_highWater = DefaultHighWater;
    qint64 m_lowWater = DefaultLowWater;
    qint64 m_bytesPerTurn = DefaultBytesPerTurn;
    int m_msPerTurn = DefaultMsPerTurn;
    bool m_scheduled = false;
    bool m_wasFull = false;
    quint64 m_generation = 0;
};

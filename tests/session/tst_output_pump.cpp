/*
 * Checks OutputPump, which queues pushed byte blocks and feeds them to a sink callback in slices
 * on later event loop turns, reporting each slice with consumed and the empty queue with drained.
 * Tests confirm order and completeness under a flood and that other events run between slices.
 * They also cover full() and spaceAvailable letting producers back off at set limits, and the sink
 * clearing or deleting the pump while it is being fed.
 */
#include "session/OutputPump.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestOutputPump : public QObject {
    Q_OBJECT
private slots:
    void feedsEverythingInOrderAndYields();
    void limitsTellProducersToWait();
    void clearOrDeleteFromInsideTheSink();
};

// A flood of output must not hold the event loop: an event posted after the
// flood arrived runs while most of it is still queued.
void TestOutputPump::feedsEverythingInOrderAndYields()
{
    QByteArray received;
    OutputPump pump([&](const QByteArray &b) { received += b; });
    // Both limits lie far above the roughly 4 MB flood, so backpressure plays no part here.
    pump.setLimits(64 << 20, 32 << 20);
    QSignalSpy consumed(&pump, &OutputPump::consumed);
    QSignalSpy drained(&pump, &OutputPump::drained);

    QByteArray sent;
    for (int i = 0; i < 4000; ++i) {
        // An 8-digit index, 1000 copies of one letter and CRLF make 1010 bytes per block, so any
        // loss or reorder breaks the comparison.
        QByteArray block = QByteArray::number(i).rightJustified(8, '0') + QByteArray(1000, char('a' + i % 26)) + "\r\n";
        sent += block;
        pump.push(block);
    }
    qint64 backlogWhenTimerRan = -1;
    // This zero-delay timer is queued after all pushes; had the pump fed everything in one turn,
    // the backlog read here would be 0.
    QTimer::singleShot(0, [&] { backlogWhenTimerRan = pump.backlog(); });

    QVERIFY(drained.wait(10000));
    QCOMPARE(received, sent);
    QVERIFY2(backlogWhenTimerRan > sent.size() / 2, "the pump fed the whole flood in one turn");
    qint64 total = 0;
    for (const auto &args : consumed) {
        // No single slice may exceed the default per-turn budget, and the slices together must add
        // up to everything sent.
        QVERIFY(args.at(0).toLongLong() <= OutputPump::DefaultBytesPerTurn);
        total += args.at(0).toLongLong();
    }
    QCOMPARE(total, qint64(sent.size()));
    QCOMPARE(pump.backlog(), 0);
}

void TestOutputPump::limitsTellProducersToWait()
{
    qint64 fed = 0;
    OutputPump pump([&](const QByteArray &b) { fed += b.size(); });
    // In this test 1000 is the mark for full() and 300 the backlog the pump must fall under before
    // spaceAvailable.
    pump.setLimits(1000, 300);
    pump.setSlice(100, 8);
    QSignalSpy space(&pump, &OutputPump::spaceAvailable);

    pump.push(QByteArray(600, 'x'));
    QVERIFY(!pump.full());
    // 600 + 600 = 1200 passes the 1000 limit.
    pump.push(QByteArray(600, 'y'));
    QVERIFY(pump.full());

    QVERIFY(space.wait(5000));
    QVERIFY(pump.backlog() < 300);
    QCOMPARE(fed + pump.backlog(), 1200);
    // Only one signal, although the backlog keeps shrinking below 300 as feeding goes on.
    QCOMPARE(space.size(), 1);
}

void TestOutputPump::clearOrDeleteFromInsideTheSink()
{
    {
        int calls = 0;
        OutputPump *pump = nullptr;
        pump = new OutputPump([&](const QByteArray &) {
            ++calls;
            // Clearing inside the callback drops the rest of the 200000 bytes, so the sink runs
            // once and the backlog reads 0.
            pump->clear();
        });
        pump->push(QByteArray(200000, 'a'));
        QSignalSpy drained(pump, &OutputPump::drained);
        QTest::qWait(50);
        QCOMPARE(calls, 1);
        QCOMPARE(pump->backlog(), 0);
        // Still usable afterwards.
        pump->push("more");
        QTRY_COMPARE(calls, 2);
        delete pump;
    }
    {
        int calls = 0;
        OutputPump *pump = nullptr;
        pump = new OutputPump([&](const QByteArray &) {
            ++calls;
            // Deleting the pump inside its own callback must stop further delivery without a
            // crash; calls stays at 1.
            delete pump;
        });
        pump->push(QByteArray(200000, 'a'));
        QTest::qWait(50);
        QCOMPARE(calls, 1);
    }
}

QTEST_GUILESS_MAIN(TestOutputPump)
#include "tst_output_pump.moc"

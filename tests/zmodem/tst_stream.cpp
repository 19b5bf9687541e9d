// The multiplexer's byte flow: text passes unchanged, start sequences are
// found across block boundaries, a start without a peer gives the terminal
// back, keystrokes wait while a transfer runs.
#include "ZmodemRig.h"

#include "zmodem/ZmodemEncoder.h"
#include "zmodem/ZmodemProtocol.h"

#include <QBuffer>
#include <QSignalSpy>

namespace {

struct Tap {
    QByteArray terminal;
    QByteArray remote;
    explicit Tap(ZmodemMultiplexer &mux)
    {
        QObject::connect(&mux, &ZmodemMultiplexer::toTerminal, [this](const QByteArray &b) { terminal += b; });
        QObject::connect(&mux, &ZmodemMultiplexer::toRemote, [this](const QByteArray &b) { remote += b; });
    }
};

const QByteArray zrqinit = QByteArray("**\x18" "B00000000000000\r\x8a\x11");
const QByteArray zrinit = QByteArray("**\x18" "B0100000023be50\r\x8a\x11");

} // namespace

class TestZmodemStream : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { scriptedDialogs(); }
    void init() { scriptedDialogs()->clear(); }

    void textPassesUnchanged_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("stars") << QByteArray("ls **/*.txt *\r\n**");
        QTest::newRow("almost a start") << QByteArray("**\x18" "B02 and **\x18" "A00 and **\x18" "B1 x *\x18" "B00");
        QTest::newRow("utf-8 and escapes") << QByteArray("\xe4\xb8\xad\xe6\x96\x87 \x1b[31mred\x1b[0m **\xe2\x82\xac");
        QTest::newRow("cans without a start") << QByteArray("\x18\x18**\x18\x18" "B00");
    }

    void textPassesUnchanged()
    {
        QFETCH(QByteArray, text);
        // Every split into two blocks gives the same bytes, and no transfer.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            ZmodemMultiplexer mux;
            Tap tap(mux);
            mux.feedRemote(text.left(cut));
            mux.feedRemote(text.mid(cut));
            QVERIFY(!mux.transferActive());
            QTRY_COMPARE(tap.terminal, text);
            QVERIFY(tap.remote.isEmpty());
        }
    }

    void startFoundAcrossBlocks_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("answerPrefix"); // what we send back first
        QTest::newRow("remote sends") << zrqinit << QByteArray("**\x18" "B01");
        QTest::newRow("remote receives") << zrinit << QByteArray();
    }

    void startFoundAcrossBlocks()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, answerPrefix);
        const QByteArray before = "$ sz x\r\nrz\r";
        const QByteArray stream = before + start;
        for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
            ZmodemMultiplexer mux;
            Tap tap(mux);
            QSignalSpy active(&mux, &ZmodemMultiplexer::transferActiveChanged);
            mux.feedRemote(stream.left(cut));
            mux.feedRemote(stream.mid(cut));
            QVERIFY2(mux.transferActive(), qPrintable(QString::number(cut)));
            QCOMPARE(tap.terminal, before);
            QCOMPARE(active.size(), 1);
            QVERIFY(tap.remote.startsWith(answerPrefix));
            // Keystrokes are not sent while the transfer runs.
            const QByteArray sent = tap.remote;
            mux.writeText("typed");
            QCOMPARE(tap.remote, sent);
        }
    }

    void falseStartGivesTerminalBack_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("ZRQINIT in a cat") << zrqinit;
        QTest::newRow("ZRINIT in a cat") << zrinit;
        QTest::newRow("garbled header") << QByteArray("**\x18" "B00zz");
    }

    void falseStartGivesTerminalBack()
    {
        QFETCH(QByteArray, start);
        ZmodemMultiplexer mux;
        mux.setTimeouts(ZmodemTimeouts{200, 300, 1, 100});
        ZmodemHandlers handlers([](const QString &) {});
        mux.setFileOfferHandler(handlers.offerHandler());
        mux.setFileRequestHandler(handlers.requestHandler()); // the picker is cancelled
        Tap tap(mux);
        const QByteArray text = "line one\n" + start + "rest of the file\n";
        mux.feedRemote(text);
        mux.feedRemote("$ ");
        QVERIFY(mux.transferActive());
        QTRY_VERIFY_WITH_TIMEOUT(!mux.transferActive(), 5000);
        QCOMPARE(tap.terminal, text + "$ ");
        // Typing works again, and a later real output still passes.
        tap.remote.clear();
        mux.writeText("ls\r");
        QCOMPARE(tap.remote, QByteArray("ls\r"));
        mux.feedRemote("ok\r\n");
        QVERIFY(tap.terminal.endsWith("$ ok\r\n"));
    }

    void cancelGivesEveryByteBack()
    {
        // Cancelling a start that nobody answers: all of it is output, also
        // a second start sequence inside it.
        ZmodemMultiplexer mux;
        Tap tap(mux);
        const QByteArray text = "a" + zrqinit + "b" + zrqinit + "c";
        mux.feedRemote(text);
        QVERIFY(mux.transferActive());
        mux.cancel();
        QVERIFY(!mux.transferActive());
        QCOMPARE(tap.terminal, text);
    }

    void silentPeerAfterStartEnds()
    {
        // A real sender that goes quiet in the middle of a file: the wait is
        // bounded, the partial file is removed and the terminal is back.
        QTemporaryDir dir;
        scriptedDialogs()->answer(dir.path());
        ZmodemMultiplexer mux;
        mux.setTimeouts(ZmodemTimeouts{200, 200, 1, 100});
        ZmodemHandlers handlers([](const QString &) {});
        mux.setFileOfferHandler(handlers.offerHandler());
        Tap tap(mux);
        mux.feedRemote(zrqinit);
        ZmodemEncoder enc;
        QByteArray frame;
        enc.appendBinaryHeader(frame, ZmodemHeader::withFlags(zm::ZFILE, 0));
        ZmodemFileInfo info;
        info.name = "part.bin";
        info.size = 1000;
        enc.appendSubpacket(frame, info.toSubpacket(), zm::ZCRCW);
        mux.feedRemote(frame);
        QTRY_VERIFY(QFile::exists(dir.filePath("part.bin")));
        QByteArray data;
        enc.appendBinaryHeader(data, ZmodemHeader::withPosition(zm::ZDATA, 0));
        enc.appendSubpacket(data, QByteArray(100, 'x'), zm::ZCRCG);
        mux.feedRemote(data);
        QTRY_VERIFY_WITH_TIMEOUT(!mux.transferActive(), 5000);
        QVERIFY(!QFile::exists(dir.filePath("part.bin")));
        QVERIFY(tap.remote.contains(QByteArray(5, '\x18'))); // the sender was told
    }

    void sendWithoutBacklogViewIsPaced()
    {
        // A transport that cannot tell its backlog (an SSH channel queues
        // all it gets) sees no more than a window the receiver has not
        // acknowledged; each ZACK moves the window on.
        const QByteArray data = randomBytes(16 << 20, 31);
        ZmodemMultiplexer mux;
        mux.setFileRequestHandler([data]() -> QCoro::Task<QList<ZmodemOutgoingFile>> {
            ZmodemOutgoingFile out;
            out.info.name = "paced.bin";
            out.info.size = data.size();
            out.open = [data](qint64 offset) -> std::unique_ptr<QIODevice> {
                auto buffer = std::make_unique<QBuffer>();
                buffer->setData(data);
                buffer->open(QIODevice::ReadOnly);
                buffer->seek(offset);
                return buffer;
            };
            co_return QList<ZmodemOutgoingFile>{out};
        });
        Tap tap(mux);
        mux.feedRemote(zrinit);
        QTRY_VERIFY(!tap.remote.isEmpty()); // the ZFILE
        mux.feedRemote(ZmodemEncoder::hexHeader(ZmodemHeader::withPosition(zm::ZRPOS, 0)));
        QTest::qWait(300);
        const qsizetype first = tap.remote.size();
        QVERIFY2(first > 256 * 1024 && first < 1024 * 1024, QByteArray::number(first).constData());
        QTest::qWait(200);
        QCOMPARE(tap.remote.size(), first); // nothing more without an acknowledgement

        mux.feedRemote(ZmodemEncoder::hexHeader(ZmodemHeader::withPosition(zm::ZACK, 256 * 1024)));
        QTRY_VERIFY(tap.remote.size() > first + 200 * 1024);
        QTest::qWait(200);
        QVERIFY(tap.remote.size() < first + 512 * 1024);
        mux.cancel();
        QVERIFY(!mux.transferActive());
    }

    void heldStarIsReleased()
    {
        ZmodemMultiplexer mux;
        Tap tap(mux);
        mux.feedRemote("ls *");
        QCOMPARE(tap.terminal, QByteArray("ls "));
        QTRY_COMPARE(tap.terminal, QByteArray("ls *"));
    }
};

QTEST_GUILESS_MAIN(TestZmodemStream)
#include "tst_stream.moc"

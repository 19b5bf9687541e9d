// Frame coding, checksums, file information and local file names.
#include "zmodem/ZmodemCrc.h"
#include "zmodem/ZmodemDecoder.h"
#include "zmodem/ZmodemEncoder.h"
#include "zmodem/ZmodemFileInfo.h"
#include "zmodem/ZmodemFileName.h"
#include "zmodem/ZmodemProtocol.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Records every decoder callback: headers, subpacket payloads paired by index with their end
// codes, and counts of garbled frames and abort sequences. The bool arguments are ignored.
struct Collector : ZmodemDecoder::Listener {
    QList<ZmodemHeader> headers;
    QList<QByteArray> packets;
    QList<uint8_t> ends;
    int garbled = 0;
    int aborts = 0;
    void onHeader(const ZmodemHeader &h, bool) override { headers.append(h); }
    void onSubpacket(QByteArrayView d, uint8_t end) override
    {
        packets.append(d.toByteArray());
        ends.append(end);
    }
    void onGarbled(bool) override { ++garbled; }
    void onAbortSequence() override { ++aborts; }
};

// Every byte value, followed by '@' before CR (plain and with the high bit set) and six CANs in a
// row. These are the sequences that escaping and the five-CAN abort rule must handle.
QByteArray allBytes()
{
    QByteArray d;
    for (int i = 0; i < 256; ++i)
        d.append(char(i));
    return d + "@\r@\x8d\x18\x18\x18\x18\x18\x18";
}

} // namespace

class TestZmodemCodec : public QObject {
    Q_OBJECT
private slots:
    void checksums()
    {
        QCOMPARE(ZmodemCrc::crc16("123456789"), uint16_t(0x31C3));
        QCOMPARE(ZmodemCrc::crc32("123456789"), uint32_t(0xCBF43926));
        // The sliced CRC-32 path agrees with itself over odd splits.
        const QByteArray data = allBytes().repeated(7);
        // crc32Update takes and returns the register without the final inversion, so a caller
        // seeds it with all ones and inverts once at the end. The comparison below does exactly
        // that.
        uint32_t crc = 0xFFFFFFFFu;
        // 7 × 266 = 1862 bytes in steps of 13; the last slice holds 1862 − 143 × 13 = 3 bytes, cut
        // short by qMin.
        for (qsizetype i = 0; i < data.size(); i += 13)
            crc = ZmodemCrc::crc32Update(QByteArrayView(data).sliced(i, qMin<qsizetype>(13, data.size() - i)), crc);
        QCOMPARE(~crc, ZmodemCrc::crc32(data));
    }

    void hexHeaderOnTheWire()
    {
        // A receiver's ZRINIT as lrzsz writes it: flags CANFDX|CANOVIO|CANFC32.
        const QByteArray wire = ZmodemEncoder::hexHeader(ZmodemHeader::withFlags(zm::ZRINIT, 0x23));
        // These are exact wire bytes, so any change to the header's encoding or its checksum fails
        // here.
        QCOMPARE(wire, QByteArray("**\x18" "B0100000023be50\r\x8a\x11"));
        QCOMPARE(ZmodemEncoder::hexHeader(ZmodemHeader::withPosition(zm::ZRQINIT, 0)),
                 QByteArray("**\x18" "B00000000000000\r\x8a\x11"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<bool>("crc32");
        QTest::addColumn<bool>("escapeAll");
        QTest::addColumn<int>("split"); // feed in blocks of this size
        // 2 × 2 × 3 = 12 rows. A split of 1 feeds one byte per call and so crosses every decoder
        // state boundary; 4096 passes the whole wire in one call.
        for (bool crc32 : {false, true})
            for (bool esc : {false, true})
                for (int split : {1, 3, 4096})
                    QTest::addRow("crc32=%d escapeAll=%d split=%d", crc32, esc, split) << crc32 << esc << split;
    }

    void roundTrip()
    {
        QFETCH(bool, crc32);
        QFETCH(bool, escapeAll);
        QFETCH(int, split);
        ZmodemEncoder enc;
        enc.setCrc32(crc32);
        enc.setEscapeAll(escapeAll);
        const QByteArray payload = allBytes();
        // Noise before the frame includes part of a header start and flow-control bytes. The
        // decoder must pass over it without a garbled report or an extra header (see the checks on
        // garbled and headers.size).
        QByteArray wire = "noise **\x18Z junk\x11\x13";
        // Each of the four position bytes is 0x18, 0x13 or 0x11, so the header's own escaping is
        // tested too.
        enc.appendBinaryHeader(wire, ZmodemHeader::withPosition(zm::ZDATA, 0x18131118));
        enc.appendSubpacket(wire, payload, zm::ZCRCG);
        enc.appendSubpacket(wire, {}, zm::ZCRCQ);
        enc.appendSubpacket(wire, payload.left(100), zm::ZCRCE);
        wire += ZmodemEncoder::hexHeader(ZmodemHeader::withPosition(zm::ZEOF, 0xfffffffe));

        // Escaped output has no raw flow control or lone ZDLE.
        QVERIFY(!wire.mid(wire.indexOf("\x13") + 1).contains('\x13'));
        // CR is escaped after '@' only (the telnet trap), unless everything is.
        QVERIFY(!wire.contains("@\r") && !wire.contains("@\x8d"));
        // allBytes holds 0x0c then 0x0d; that CR stays raw only when not every control is escaped.
        QCOMPARE(wire.contains("\x0c\r"), !escapeAll);
        if (escapeAll) {
            // The check runs from the binary header (marker 'C' for CRC-32, 'A' for CRC-16) to the
            // closing hex header. Every byte in between has bit 5 or bit 6 set, except ZDLE
            // itself.
            const qsizetype from = wire.indexOf("*\x18" + QByteArray(1, crc32 ? 'C' : 'A'));
            const qsizetype to = wire.indexOf("**\x18" "B");
            for (char c : wire.mid(from, to - from))
                QVERIFY((uchar(c) & 0x60) != 0 || c == '\x18');
        }

        Collector got;
        ZmodemDecoder dec(&got);
        // Each feed call must report that it took the whole slice; none is kept back for later.
        for (qsizetype i = 0; i < wire.size(); i += split)
            QCOMPARE(dec.feed(QByteArrayView(wire).sliced(i, qMin<qsizetype>(split, wire.size() - i))),
                     qMin<qsizetype>(split, wire.size() - i));
        QCOMPARE(got.garbled, 0);
        QCOMPARE(got.aborts, 0);
        QCOMPARE(got.headers.size(), 2);
        QCOMPARE(got.headers[0].type, uint8_t(zm::ZDATA));
        QCOMPARE(got.headers[0].position(), quint32(0x18131118));
        QCOMPARE(got.headers[1].type, uint8_t(zm::ZEOF));
        QCOMPARE(got.headers[1].position(), quint32(0xfffffffe));
        QCOMPARE(got.packets, (QList<QByteArray>{payload, {}, payload.left(100)}));
        QCOMPARE(got.ends, (QList<uint8_t>{zm::ZCRCG, zm::ZCRCQ, zm::ZCRCE}));
    }

    void peerLeavesHighBytesUnescaped()
    {
        // A peer need not escape 0x98 (ZDLE with the high bit) or other
        // high bytes: they are data.
        QByteArray payload;
        // Every high byte except 0x91 and 0x93 goes on the wire raw, 0x98 included.
        for (int c = 0x80; c < 0x100; ++c)
            if (c != 0x91 && c != 0x93)
                payload.append(char(c));
        ZmodemEncoder enc;
        enc.setCrc32(true);
        QByteArray wire;
        enc.appendBinaryHeader(wire, ZmodemHeader::withPosition(zm::ZDATA, 0));
        wire += payload;
        // The subpacket ends with ZDLE and 'h'. The CRC below covers the payload and then that end
        // byte.
        wire += "\x18h";
        uint32_t crc = ZmodemCrc::crc32Update(payload, 0xFFFFFFFFu);
        crc = ~ZmodemCrc::crc32Update("h", crc);
        // The CRC is appended low byte first. A CRC byte whose low seven bits equal one of the
        // four listed values is sent as ZDLE plus the byte XOR 0x40.
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = uint8_t(crc >> (8 * i));
            if ((b & 0x7f) == 0x18 || (b & 0x7f) == 0x11 || (b & 0x7f) == 0x13 || (b & 0x7f) == 0x10)
                wire += QByteArray("\x18") + char(b ^ 0x40);
            else
                wire += char(b);
        }
        Collector got;
        ZmodemDecoder dec(&got);
        dec.feed(wire);
        QCOMPARE(got.garbled, 0);
        QCOMPARE(got.packets, QList<QByteArray>{payload});
    }

    void hexHeaderWithData()
    {
        // ZSINIT as "sz -e" sends it: a hex header, its line end, then a
        // subpacket with 16-bit CRC (the attention string, here empty).
        const QByteArray wire("**\x18" "B02000000400c47\r\x8a\x11\x18@\x18k\xdd\xcd\x11", 27);
        Collector got;
        ZmodemDecoder dec(&got);
        dec.feed(wire);
        QCOMPARE(got.garbled, 0);
        QCOMPARE(got.headers.size(), 1);
        QCOMPARE(got.headers[0].type, uint8_t(zm::ZSINIT));
        QCOMPARE(got.headers[0].flag(zm::ZF0), uint8_t(zm::TESCCTL));
        // ZDLE '@' unescapes to 0x40 XOR 0x40, a single zero byte.
        QCOMPARE(got.packets, QList<QByteArray>{QByteArray(1, '\0')});
        QCOMPARE(got.ends, QList<uint8_t>{zm::ZCRCW});
    }

    void damageIsDetected_data()
    {
        // A negative offset counts back from the end: −2 gives wire.size() − 3.
        QTest::addColumn<int>("offset"); // from the end of the header
        QTest::addRow("first data byte") << 0;
        QTest::addRow("middle") << 40;
        QTest::addRow("crc byte") << -2;
    }

    void damageIsDetected()
    {
        QFETCH(int, offset);
        ZmodemEncoder enc;
        enc.setCrc32(true);
        QByteArray wire;
        enc.appendBinaryHeader(wire, ZmodemHeader::withPosition(zm::ZDATA, 0));
        const qsizetype headerLen = wire.size();
        enc.appendSubpacket(wire, QByteArray(100, 'a'), zm::ZCRCW);
        const qsizetype at = offset >= 0 ? headerLen + offset : wire.size() - 1 + offset;
        // XOR 0x20 flips one bit; in a data byte 'a' (0x61) becomes 'A' (0x41), still plain data,
        // so only the CRC can catch it.
        wire[at] = char(wire[at] ^ 0x20);
        Collector got;
        ZmodemDecoder dec(&got);
        dec.feed(wire);
        // The header still decodes. The damaged subpacket is not delivered and is reported as
        // garbled once.
        QCOMPARE(got.headers.size(), 1);
        QVERIFY(got.packets.isEmpty());
        QCOMPARE(got.garbled, 1);
    }

    void fiveCansAbort_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("aborts");
        // Five CANs abort even inside a header. Any other byte resets the count: in the third row,
        // four CANs, 'x', then one CAN give no abort.
        QTest::newRow("between frames") << QByteArray("xx\x18\x18\x18\x18\x18") << 1;
        QTest::newRow("inside a header") << QByteArray("*\x18" "C\x18\x18\x18\x18\x18\x08\x08") << 1;
        QTest::newRow("four are not enough") << QByteArray("\x18\x18\x18\x18x\x18") << 0;
    }

    void fiveCansAbort()
    {
        QFETCH(QByteArray, wire);
        QFETCH(int, aborts);
        Collector got;
        ZmodemDecoder dec(&got);
        dec.feed(wire);
        QCOMPARE(got.aborts, aborts);
    }

    void oversizedSubpacketIsGarbled()
    {
        ZmodemEncoder enc;
        QByteArray wire;
        enc.appendBinaryHeader(wire, ZmodemHeader::withPosition(zm::ZDATA, 0));
        // A subpacket with no terminator and longer than maxSubpacket is reported as garbled once.
        wire += QByteArray(ZmodemDecoder::maxSubpacket + 10, 'a');
        Collector got;
        ZmodemDecoder dec(&got);
        dec.feed(wire);
        QCOMPARE(got.garbled, 1);
    }

    void fileInfo()
    {
        // The layout is the name, a NUL, then fields separated by spaces: size, mtime (octal, as
        // the 014612345670 literal shows), mode kept as a string, a field (0 here) that is not
        // checked, files remaining and bytes remaining.
        const ZmodemFileInfo info = ZmodemFileInfo::fromSubpacket(
            QByteArray("dir/f.txt\0" "1234 14612345670 100644 0 3 99999\0", 45));
        QCOMPARE(info.name, QStringLiteral("dir/f.txt"));
        QCOMPARE(info.size, std::optional<qint64>(1234));
        QCOMPARE(info.mtime, qint64(014612345670));
        QCOMPARE(info.mode, QStringLiteral("100644"));
        QCOMPARE(info.filesRemaining, 3);
        QCOMPARE(info.bytesRemaining, qint64(99999));
        // With only a name, size stays empty rather than 0.
        const ZmodemFileInfo bare = ZmodemFileInfo::fromSubpacket(QByteArray("x\0", 2));
        QVERIFY(!bare.size);
        // The round trip does not compare bytesRemaining.
        const ZmodemFileInfo back = ZmodemFileInfo::fromSubpacket(info.toSubpacket());
        QCOMPARE(back.name, info.name);
        QCOMPARE(back.size, info.size);
        QCOMPARE(back.mode, info.mode);
        QCOMPARE(back.mtime, info.mtime);
        QCOMPARE(back.filesRemaining, info.filesRemaining);
    }

    void safeBaseName_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "a.txt" << "a.txt";
        QTest::newRow("dirs") << "a/b/c.txt" << "c.txt";
        QTest::newRow("parent") << "../c.txt" << "c.txt";
        QTest::newRow("absolute") << "/etc/passwd" << "passwd";
        // The last component after '/', '\' or a drive prefix is kept. ".", "..", an empty name
        // and a name ending in such a component give "", which callers treat as skip.
        QTest::newRow("dotdot") << ".." << "";
        QTest::newRow("dot") << "." << "";
        QTest::newRow("ends in dotdot") << "a/.." << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("backslash") << "a\\..\\b" << "b";
        QTest::newRow("drive") << "C:\\x" << "x";
        QTest::newRow("drive, no separator") << "c:x" << "x";
        // Each control character, DEL and C1 codes included, becomes '_'.
        QTest::newRow("controls") << "a\tb\x1b" "c\x7f" << "a_b_c_";
        QTest::newRow("C1 control") << QString("a") + QChar(0x9b) + "b" << "a_b";
        // A leading dot is kept.
        QTest::newRow("hidden file") << ".bashrc" << ".bashrc";
    }

    void safeBaseName()
    {
        QFETCH(QString, offered);
        QFETCH(QString, expected);
        QCOMPARE(ZmodemFileName::safeBaseName(offered), expected);
    }

    void uniquePath()
    {
        QTemporaryDir dir;
        auto touch = [&](const QString &n) {
            QFile f(dir.filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        QCOMPARE(ZmodemFileName::uniquePath(dir.path(), "a.tar.gz"), dir.filePath("a.tar.gz"));
        touch("a.tar.gz");
        // The " (n)" is placed before the last suffix only: a.tar.gz becomes a.tar (1).gz, then
        // a.tar (2).gz.
        QCOMPARE(ZmodemFileName::uniquePath(dir.path(), "a.tar.gz"), dir.filePath("a.tar (1).gz"));
        touch("a.tar (1).gz");
        QCOMPARE(ZmodemFileName::uniquePath(dir.path(), "a.tar.gz"), dir.filePath("a.tar (2).gz"));
        touch(".bashrc");
        // A name whose only dot is the leading one gets the number at the end.
        QCOMPARE(ZmodemFileName::uniquePath(dir.path(), ".bashrc"), dir.filePath(".bashrc (1)"));
        QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("link")));
        // A symlink whose target does not exist still counts as taken.
        QCOMPARE(ZmodemFileName::uniquePath(dir.path(), "link"), dir.filePath("link (1)"));
    }
};

QTEST_GUILESS_MAIN(TestZmodemCodec)
#include "tst_codec.moc"

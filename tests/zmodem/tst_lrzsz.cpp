// Transfers against lrzsz (sz/rz) as the real peer over a pipe pair.
#include "ZmodemRig.h"

#include "zmodem/ZmodemSender.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>

using Files = QList<QPair<QString, QByteArray>>;
// Registered so that Files can serve as a QTest data column type.
Q_DECLARE_METATYPE(Files)

class TestZmodemLrzsz : public QObject {
    Q_OBJECT

    ScriptedDialogs *dialogs = nullptr;

private slots:
    void initTestCase()
    {
        // A missing sz or rz fails the run rather than skipping it.
        if (QStandardPaths::findExecutable("sz").isEmpty() || QStandardPaths::findExecutable("rz").isEmpty())
            QFAIL("lrzsz (sz/rz) is not installed; scripts/deps.sh installs it");
        // The scripted dialog service is registered once, and every case shares it.
        dialogs = scriptedDialogs();
    }
    // Resets the scripted dialogs before each case.
    void init() { dialogs->clear(); }

    void receive_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("szArgs");
        const QByteArray tricky = trickyBytes();
        // In these rows sz is the sender and the multiplexer receives. szArgs change sz's framing:
        // 10 << 20 is 10 MiB and 1 << 20 is 1 MiB.
        QTest::newRow("empty file") << Files{{"empty.bin", {}}} << QStringList{};
        QTest::newRow("all byte values") << Files{{"tricky.bin", tricky}} << QStringList{};
        QTest::newRow("10 MiB random") << Files{{"big.bin", randomBytes(10 << 20, 1)}} << QStringList{};
        QTest::newRow("batch of three")
            << Files{{"one.txt", "first\n"}, {"two.bin", tricky}, {"three.bin", randomBytes(300000, 2)}}
            << QStringList{};
        QTest::newRow("sz -e escapes every control")
            << Files{{"esc.bin", tricky + randomBytes(200000, 3)}} << QStringList{"-e"};
        QTest::newRow("sz -L 64 subpackets") << Files{{"small.bin", randomBytes(100000, 4)}}
                                            << QStringList{"-L", "64", "-l", "512"};
        QTest::newRow("sz 8k subpackets") << Files{{"k8.bin", randomBytes(1 << 20, 5)}}
                                         << QStringList{"--start-8k"};
    }

    void receive()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, szArgs);
        QTemporaryDir src, dst;
        QStringList args = szArgs;
        for (const auto &[name, data] : files) {
            QVERIFY(writeFile(src.filePath(name), data));
            args << name;
            // One directory answer is queued per file, since each offered file raises its own
            // request; the count is asserted below.
            dialogs->answer(dst.path());
        }
        ZmodemRig rig;
        // sz runs inside src with bare names, so no offered name has a directory part.
        rig.start("sz", args, src.path());
        QVERIFY(rig.waitDone());
        // On failure, shows the last 1500 bytes of sz's stderr with CR turned into LF.
        QVERIFY2(rig.peerOk(), rig.peer.readAllStandardError().right(1500).replace('\r', '\n').constData());
        for (const auto &[name, data] : files) {
            QCOMPARE(readFile(dst.filePath(name)), data);
            QVERIFY(rig.terminal.contains("\r\nReceived " + name.toUtf8()));
        }
        // No extra files remain in dst: no partial or renamed copies.
        QCOMPARE(QDir(dst.path()).entryList(QDir::Files).size(), files.size());
        QCOMPARE(dialogs->requests().size(), files.size());
        QCOMPARE(dialogs->requests().first().kind, QStringLiteral("pickDirectory"));
        // The progress percentage is checked only when the first file holds at least 1000 bytes.
        if (files.first().second.size() >= 1000)
            QVERIFY(rig.terminal.contains(": 100.0%"));
        // The stream is the terminal's again.
        QVERIFY(!rig.mux.transferActive());
    }

    void receiveRecoversFromCorruption()
    {
        // One byte of sz's stream is flipped: the CRC catches it, the
        // receiver asks again from the last good byte, the file is intact.
        const QByteArray data = randomBytes(3 << 20, 6);
        QTemporaryDir src, dst;
        QVERIFY(writeFile(src.filePath("c.bin"), data));
        dialogs->answer(dst.path());
        ZmodemRig rig;
        qint64 seen = 0;
        bool flipped = false;
        // Counts every byte it sees. In the first chunk that crosses 1 MiB, it flips bit 2 of the
        // byte at the 1 MiB offset. For example, seen = 1048000 with a 4096-byte chunk gives at =
        // 576.
        rig.tamper = [&](QByteArray &b) {
            if (!flipped && seen + b.size() > (1 << 20)) {
                const qsizetype at = qMax<qsizetype>(0, (1 << 20) - seen);
                // CAN, XON and XOFF are not flipped. If that byte is one of them, flipped stays
                // false, and the next chunk's at is max(0, negative) = 0, so its first byte is
                // tried instead.
                if (at < b.size() && b[at] != '\x18' && b[at] != '\x11' && b[at] != '\x13') {
                    b[at] = char(b[at] ^ 0x04);
                    flipped = true;
                }
            }
            seen += b.size();
        };
        rig.start("sz", {"c.bin"}, src.path());
        QVERIFY(rig.waitDone());
        QVERIFY(flipped);
        QVERIFY(rig.peerOk());
        QCOMPARE(readFile(dst.filePath("c.bin")), data);
    }

    // In these rows our sender talks to rz as the receiver.
    void send_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("rzArgs");
        const QByteArray tricky = trickyBytes();
        QTest::newRow("empty file") << Files{{"empty.bin", {}}} << QStringList{};
        QTest::newRow("all byte values") << Files{{"tricky.bin", tricky}} << QStringList{};
        QTest::newRow("10 MiB random") << Files{{"big.bin", randomBytes(10 << 20, 7)}} << QStringList{};
        QTest::newRow("batch of three")
            << Files{{"one.txt", "first\n"}, {"two.bin", tricky}, {"three.bin", randomBytes(300000, 8)}}
            << QStringList{};
        QTest::newRow("rz -e asks to escape controls") << Files{{"esc.bin", tricky + randomBytes(200000, 9)}}
                                                       << QStringList{"-e"};
        QTest::newRow("rz sees CRC errors") << Files{{"err.bin", randomBytes(1 << 20, 10)}}
                                            << QStringList{"--errors", "100000"};
    }

    void send()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, rzArgs);
        QTemporaryDir src, dst;
        ZmodemRig rig;
        for (const auto &[name, data] : files)
            QVERIFY(writeFile(src.filePath(name), data));
        // A single file goes through the dialog answer and the handlers' request handler. A batch
        // replaces that handler with one that hands the engine the list directly.
        if (files.size() == 1) {
            dialogs->answer(src.filePath(files.first().first));
        } else {
            // The user's handler offers one file; a batch goes through the engine directly.
            QList<ZmodemOutgoingFile> batch;
            // bytesRemaining covers this file and all after it, and filesRemaining counts down. In
            // the batch, one.txt gets 3 and the whole total, and three.bin gets 1 and its own
            // 300000.
            qint64 left = 0;
            for (const auto &f : files)
                left += f.second.size();
            int remaining = int(files.size());
            for (const auto &[name, data] : files) {
                ZmodemOutgoingFile out;
                out.info.name = name;
                out.info.size = data.size();
                out.info.mode = "100644";
                out.info.filesRemaining = remaining--;
                out.info.bytesRemaining = left;
                left -= data.size();
                const QString path = src.filePath(name);
                // The engine passes the offset to start from. open returns nullptr if the file
                // cannot be opened or the seek fails.
                out.open = [path](qint64 offset) -> std::unique_ptr<QIODevice> {
                    auto f = std::make_unique<QFile>(path);
                    if (!f->open(QIODevice::ReadOnly) || !f->seek(offset))
                        return nullptr;
                    return f;
                };
                batch.append(out);
            }
            // The coroutine handler holds its own copy of the batch, because the lambda captures
            // it by value.
            rig.mux.setFileRequestHandler([batch]() -> QCoro::Task<QList<ZmodemOutgoingFile>> { co_return batch; });
        }
        rig.start("rz", rzArgs, dst.path());
        QVERIFY(rig.waitDone());
        QVERIFY2(rig.peerOk(), rig.peer.readAllStandardError().right(1500).replace('\r', '\n').constData());
        for (const auto &[name, data] : files)
            QCOMPARE(readFile(dst.filePath(name)), data);
        if (files.size() == 1 && files.first().second.size() >= 1000)
            QVERIFY(rig.terminal.contains(files.first().first.toUtf8() + ": 100.0%"));
    }

    void hostileNames_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("saved"); // empty: skipped, nothing written
        // Rows with viaSz false go through sendFromFakePeer, because sz cannot send those names.
        QTest::addColumn<bool>("viaSz");    // sz -f sends the path as given
        QTest::newRow("../x by sz") << "../x" << "x" << true;
        QTest::newRow("a/../../x by sz") << "a/../../x" << "x" << true;
        QTest::newRow("../x") << "../x" << "x" << false;
        QTest::newRow("/etc/x") << "/etc/x" << "x" << false;
        QTest::newRow("a/../../x") << "a/../../x" << "x" << false;
        QTest::newRow("..") << ".." << "" << false;
        QTest::newRow(".") << "." << "" << false;
        QTest::newRow("dir/..") << "dir/.." << "" << false;
        QTest::newRow("trailing slash") << "dir/" << "" << false;
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("backslashes") << "..\\..\\x" << "x" << false;
        QTest::newRow("drive and backslash") << "C:\\Windows\\x" << "x" << false;
        QTest::newRow("drive without separator") << "c:x" << "x" << false;
        // ESC, BEL, CR and LF each become '_'; the printable rest of the escape sequence stays.
        QTest::newRow("control characters") << "a\x1b[2Jb\x07\r\nc" << "a_[2Jb___c" << false;
    }

    void hostileNames()
    {
        QFETCH(QString, offered);
        QFETCH(QString, saved);
        QFETCH(bool, viaSz);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("a/b/target"));
        const QString target = root.filePath("a/b/target");
        dialogs->answer(target);
        const QByteArray data = "payload\n";
        // The same timeout values that sendFromFakePeer gives its remote sender.
        ZmodemRig rig(ZmodemTimeouts{1000, 2000, 2, 300});
        if (viaSz) {
            // sz runs in a tree of its own where the relative path names a real file.
            QTemporaryDir senderRoot;
            QVERIFY(QDir(senderRoot.path()).mkpath("w/a"));
            const QString work = senderRoot.filePath("w");
            // The file lands at work/offered: for "../x" that is senderRoot/x, and for "a/../../x"
            // it is also senderRoot/x, which resolves only because w/a was created.
            QVERIFY(writeFile(QDir(work).absoluteFilePath(offered), data));
            rig.start("sz", {"-f", offered}, work);
            QVERIFY(rig.waitDone());
        } else {
            QVERIFY(sendFromFakePeer(rig, offered, data));
        }
        // Nothing anywhere but the one expected file in the target directory.
        QStringList found;
        // The whole root is walked, hidden and system entries included, so a file written above
        // target would be found. The sender's tree is a separate temporary directory.
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(root.path()).relativeFilePath(it.next());
        if (saved.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.join(", ")));
        } else {
            QCOMPARE(found, QStringList{"a/b/target/" + saved});
            QCOMPARE(readFile(target + "/" + saved), data);
        }
        // No control character of the remote name reached the terminal.
        QVERIFY(!rig.terminal.contains("\x1b[2J"));
        // The offered name's escape sequence and BEL must not reach the terminal, not even in a
        // status message.
        QVERIFY(!rig.terminal.contains('\x07'));
    }

    void existingFileIsKept()
    {
        QTemporaryDir src, dst;
        QVERIFY(writeFile(src.filePath("report.txt"), "new"));
        QVERIFY(writeFile(dst.filePath("report.txt"), "old"));
        // report.txt and report (1).txt already exist, so the new file has to go to report
        // (2).txt.
        QVERIFY(writeFile(dst.filePath("report (1).txt"), "older"));
        dialogs->answer(dst.path());
        ZmodemRig rig;
        rig.start("sz", {"report.txt"}, src.path());
        QVERIFY(rig.waitDone());
        QCOMPARE(readFile(dst.filePath("report.txt")), QByteArray("old"));
        QCOMPARE(readFile(dst.filePath("report (1).txt")), QByteArray("older"));
        QCOMPARE(readFile(dst.filePath("report (2).txt")), QByteArray("new"));
        // The status message names the file as it was saved.
        QVERIFY(rig.terminal.contains("report (2).txt"));
    }

    void receivePickerCancelled()
    {
        QTemporaryDir src, dst;
        QVERIFY(writeFile(src.filePath("a.txt"), "a"));
        QVERIFY(writeFile(src.filePath("b.txt"), "b"));
        // Answers are used in the order of the offers. A null QVariant cancels a.txt, and the
        // batch goes on with b.txt.
        dialogs->answer(QVariant()); // cancel for a.txt
        dialogs->answer(dst.path()); // b.txt is saved
        ZmodemRig rig;
        rig.start("sz", {"a.txt", "b.txt"}, src.path());
        QVERIFY(rig.waitDone());
        QCOMPARE(QDir(dst.path()).entryList(QDir::Files), QStringList{"b.txt"});
        QVERIFY(!rig.terminal.contains("Received a.txt"));
        QVERIFY(rig.terminal.contains("Received b.txt"));
    }

    void sendPickerCancelled()
    {
        QTemporaryDir dst;
        ZmodemRig rig;
        // No answer is queued, so the single openFile request gives nothing to send. rz then ends,
        // the shell prints its prompt, and the prompt must be the terminal's last output.
        rig.start("sh", {"-c", "rz; printf 'PROMPT$ '"}, dst.path());
        QVERIFY(rig.waitDone());
        QVERIFY(QDir(dst.path()).entryList(QDir::Files).isEmpty());
        QCOMPARE(dialogs->requests().size(), 1);
        QCOMPARE(dialogs->requests().first().kind, QStringLiteral("openFile"));
        QVERIFY(rig.terminal.endsWith("PROMPT$ "));
        rig.mux.writeText("ls\r");
    }

    void abort_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("remote sz is interrupted (sends CANs)") << "remote";
        QTest::newRow("user cancels") << "cancel";
        QTest::newRow("user presses Ctrl-C") << "ctrl-c";
    }

    void abort()
    {
        QFETCH(QString, how);
        QTemporaryDir src, dst;
        // 64 MiB is large enough that the transfer is still running when the abort happens; the
        // wait below lets more than 1 MiB arrive first.
        QVERIFY(writeFile(src.filePath("big.bin"), randomBytes(64 << 20, 11)));
        dialogs->answer(dst.path());
        ZmodemRig rig;
        rig.start("sz", {"big.bin"}, src.path());
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(dst.filePath("big.bin")).size() > (1 << 20); }, 20000));
        if (how == "remote")
            rig.peer.terminate();
        else if (how == "cancel")
            rig.mux.cancel();
        else
            rig.mux.writeText("\x03");
        QVERIFY(rig.waitDone());
        // For the remote case, sz's exit status is not checked.
        if (how != "remote")
            QVERIFY(!rig.peerOk()); // sz saw the abort
        QVERIFY(!QFileInfo::exists(dst.filePath("big.bin"))); // partial file removed
        QVERIFY(!rig.terminal.contains("Received"));
        // Keystrokes reach the shell again.
        QSignalSpy sent(&rig.mux, &ZmodemMultiplexer::toRemote);
        rig.mux.writeText("ls\r");
        // After the abort, one writeText produces exactly one toRemote emission: keystrokes pass
        // straight to the remote again.
        QCOMPARE(sent.size(), 1);
    }

    void resumedSend()
    {
        // rz -r keeps the first 4096 bytes it has and asks from there: the
        // result is its own prefix followed by our data from byte 4097 on.
        const QByteArray data = randomBytes(100000, 12);
        // The partial file is different random data, so the comparison shows that rz kept its own
        // prefix.
        const QByteArray partial = randomBytes(4096, 13);
        QTemporaryDir src, dst;
        QVERIFY(writeFile(src.filePath("r.bin"), data));
        QVERIFY(writeFile(dst.filePath("r.bin"), partial));
        dialogs->answer(src.filePath("r.bin"));
        ZmodemRig rig;
        rig.start("rz", {"-r"}, dst.path());
        QVERIFY(rig.waitDone());
        QVERIFY(rig.peerOk());
        // rz's own 4096 bytes, then the sender's data from offset 4096 on.
        QCOMPARE(readFile(dst.filePath("r.bin")), partial + data.mid(4096));
        QVERIFY(rig.terminal.contains("r.bin: 100.0%"));
    }

    void rejectedSend()
    {
        QTemporaryDir src, dst;
        QVERIFY(writeFile(src.filePath("keep.txt"), "new content"));
        QVERIFY(writeFile(dst.filePath("keep.txt"), "old"));
        dialogs->answer(src.filePath("keep.txt"));
        ZmodemRig rig;
        // Under rz -p the offer of keep.txt, which already exists, is refused and the old content
        // stays.
        rig.start("rz", {"-p"}, dst.path());
        QVERIFY(rig.waitDone());
        QCOMPARE(readFile(dst.filePath("keep.txt")), QByteArray("old"));
        QVERIFY(rig.terminal.contains("\r\nRejected keep.txt"));
    }

    void promptAfterTransfer_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("after sz") << "printf 'before\\r\\n'; sz f.txt; printf 'PROMPT$ '";
        QTest::newRow("after rz") << "printf 'before\\r\\n'; rz -y; printf 'PROMPT$ '";
    }

    void promptAfterTransfer()
    {
        QFETCH(QString, script);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("f.txt"), "hello"));
        // For sz the answer is a directory path with a trailing slash; for rz it is the file to
        // send.
        dialogs->answer(script.contains("sz") ? QVariant(dir.path() + "/") : QVariant(dir.filePath("f.txt")));
        ZmodemRig rig;
        rig.start("sh", {"-c", script}, dir.path());
        QVERIFY(rig.waitDone());
        QVERIFY(rig.terminal.startsWith("before\r\n"));
        QVERIFY2(rig.terminal.endsWith("PROMPT$ "), rig.terminal.right(60).toHex(' ').constData());
        // Nothing of the protocol leaks into the terminal after the transfer.
        const QByteArray tail = rig.terminal.mid(rig.terminal.lastIndexOf("f.txt"));
        // After the last mention of f.txt, the terminal must hold none of these three byte
        // patterns.
        QVERIFY2(!tail.contains('\x18') && !tail.contains("OO") && !tail.contains('\x8a'),
                 tail.toHex(' ').constData());
    }

private:
    // A remote sender on our own engine, for names that sz cannot send.
    bool sendFromFakePeer(ZmodemRig &rig, const QString &name, const QByteArray &data)
    {
        // A remote sender on our own engine stands in for sz, using the same timeout values as the
        // rig.
        ZmodemSender remote(ZmodemTimeouts{1000, 2000, 2, 300});
        ZmodemOutgoingFile out;
        out.info.name = name;
        out.info.size = data.size();
        out.info.mode = "100644";
        out.info.filesRemaining = 1;
        out.info.bytesRemaining = data.size();
        // Each open call builds a fresh QBuffer over the data and seeks it to the offset the
        // receiver asked for.
        out.open = [data](qint64 offset) -> std::unique_ptr<QIODevice> {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(data);
            buffer->open(QIODevice::ReadOnly);
            buffer->seek(offset);
            return buffer;
        };
        remote.setRequestHandler([out]() -> QCoro::Task<QList<ZmodemOutgoingFile>> { co_return {out}; });
        bool done = false;
        // Queued connections in both directions, so neither side is called back into from inside
        // its own emit.
        connect(&remote, &ZmodemSession::toRemote, &rig.mux, &ZmodemMultiplexer::feedRemote, Qt::QueuedConnection);
        connect(&rig.mux, &ZmodemMultiplexer::toRemote, &remote, [&](const QByteArray &b) { remote.feed(b); },
                Qt::QueuedConnection);
        connect(&remote, &ZmodemSession::finished, &rig, [&] { done = true; });
        // What sz prints first: "rz\r" and a ZRQINIT.
        rig.mux.feedRemote(QByteArray("rz\r") + ZmodemEncoder::hexHeader(ZmodemHeader::withPosition(0, 0)));
        // done and remote are locals captured by reference, so the wait must finish inside this
        // function. It ends once the remote has finished and the multiplexer has handed the stream
        // back.
        return QTest::qWaitFor([&] { return done && !rig.mux.transferActive(); }, 10000);
    }
};

QTEST_GUILESS_MAIN(TestZmodemLrzsz)
#include "tst_lrzsz.moc"

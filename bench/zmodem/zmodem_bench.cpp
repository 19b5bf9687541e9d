// zmodem_bench receive|send FILE WORKDIR
// receive: runs "sz FILE" and receives it into WORKDIR through the multiplexer.
// send: runs "rz" in WORKDIR and sends FILE to it.
// Prints the rate in MB/s (10^6 bytes per second) on stdout.
#include "app/Registry.h"
#include "app/ScriptedDialogs.h"
#include "zmodem/ZmodemHandlers.h"
#include "zmodem/ZmodemMultiplexer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: zmodem_bench receive|send FILE WORKDIR\n");
        return 2;
    }
    // Any first argument other than "receive" selects send.
    const bool receive = QByteArray(argv[1]) == "receive";
    // Made absolute because the peer runs in WORKDIR, where a relative path would resolve
    // differently.
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString work = QString::fromLocal8Bit(argv[3]);

    auto *dialogs = new ScriptedDialogs;
    Registry::instance().put<DialogService>(dialogs);
    // Pre-answers the picker with the folder to receive into, or with the file to send.
    dialogs->answer(receive ? work : file);

    ZmodemMultiplexer mux;
    ZmodemHandlers handlers([](const QString &) {});
    mux.setFileOfferHandler(handlers.offerHandler());
    mux.setFileRequestHandler(handlers.requestHandler());
    QProcess peer;
    // Lets the multiplexer ask how many bytes written to the peer are still waiting to reach it.
    mux.setRemoteBacklog([&] { return peer.bytesToWrite(); });
    QObject::connect(&mux, &ZmodemMultiplexer::toRemote, [&](const QByteArray &b) { peer.write(b); });
    QObject::connect(&peer, &QProcess::bytesWritten, &mux, &ZmodemMultiplexer::remoteWritten);
    QObject::connect(&peer, &QProcess::readyReadStandardOutput, [&] { mux.feedRemote(peer.readAllStandardOutput()); });
    peer.setWorkingDirectory(work);
    peer.setStandardErrorFile(QProcess::nullDevice());

    QElapsedTimer clock;
    // Exits only once the peer has ended and no transfer is active. Both signals are queued, so
    // either order works. The exit code follows the peer's exit code alone.
    auto check = [&] {
        if (peer.state() == QProcess::NotRunning && !mux.transferActive())
            app.exit(peer.exitCode() == 0 ? 0 : 1);
    };
    QObject::connect(&peer, &QProcess::finished, &app, check, Qt::QueuedConnection);
    QObject::connect(&mux, &ZmodemMultiplexer::transferActiveChanged, &app, check, Qt::QueuedConnection);
    // The clock starts before the peer is started, so process start-up counts in the rate.
    clock.start();
    if (receive)
        peer.start("sz", {file});
    else
        peer.start("rz", {"-y"});
    const int rc = app.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    // In both modes this is the size of FILE, in 10^6 bytes.
    const double mb = QFileInfo(file).size() / 1e6;
    std::printf("%.1f\n", mb / seconds);
    return rc;
}

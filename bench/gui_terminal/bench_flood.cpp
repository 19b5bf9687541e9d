// Output flood into a visible terminal display.
//   bench_flood [MIB]   (default 256)
// Streams MIB mebibytes of coloured text through an output pump (as a session
// does) into a terminal emulator, first alone and then shown in a display of
// 1000 x 640 pixels, and prints
//   flood-fps: N frames/s, ratio R          (frames painted per second; R = N / 30)
//   flood-end-to-end: X MB/s, ratio R       (rate with the display; R = it / rate of the emulator alone)
#include "app/Registry.h"
#include "session/OutputPump.h"
#include "terminal/TerminalDisplay.h"
#include "terminal/TerminalEmulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>

namespace {

// About 1 MiB of shell-like output: plain lines, coloured words, a few wide
// characters.
QByteArray makeBlock()
{
    QByteArray block;
    int i = 0;
    while (block.size() < 1024 * 1024) {
        switch (i % 4) {
        case 0:
            block += "drwxr-xr-x  2 user group  4096 Jan  1 12:00 \x1b[01;34mdirectory-" + QByteArray::number(i) + "\x1b[0m\r\n";
            break;
        case 1:
            block += "-rw-r--r--  1 user group 12345 Jan  1 12:00 plain-file-name-number-" + QByteArray::number(i)
                     + ".txt and some more words to fill the line\r\n";
            break;
        case 2:
            block += "\x1b[32m[ ok ]\x1b[0m step " + QByteArray::number(i) + " \x1b[1mbold\x1b[0m \x1b[38;5;208m256\x1b[0m "
                     "\x1b[38;2;10;200;120mrgb\x1b[0m done\r\n";
            break;
        default:
            block += "\xe4\xb8\xad\xe6\x96\x87\xe6\xb5\x8b\xe8\xaf\x95 text line " + QByteArray::number(i) + "\r\n";
            break;
        }
        ++i;
    }
    return block;
}

struct Result {
    double seconds = 0;
    quint64 frames = 0;
    Result &operator+=(const Result &o)
    {
        seconds += o.seconds;
        frames += o.frames;
        return *this;
    }
};

// Adds up the time spent in paintEvent().
class TimedDisplay : public TerminalDisplay {
public:
    using TerminalDisplay::TerminalDisplay;
    qint64 paintNanos = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QElapsedTimer t;
        t.start();
        TerminalDisplay::paintEvent(event);
        paintNanos += t.nsecsElapsed();
    }
};

// Feeds `total` bytes to the terminal the way a session does: the producer
// pushes while the pump has room and waits for spaceAvailable() otherwise.
Result flood(TerminalEmulator &term, TerminalDisplay *display, const QByteArray &block, qint64 total)
{
    OutputPump pump([&term](const QByteArray &bytes) { term.write(bytes); });
    qint64 pushed = 0;
    auto produce = [&] {
        while (pushed < total && !pump.full()) {
            const qint64 n = std::min<qint64>(block.size(), total - pushed);
            pump.push(n == block.size() ? block : block.left(n));
            pushed += n;
        }
    };
    QEventLoop loop;
    QObject::connect(&pump, &OutputPump::spaceAvailable, &loop, produce);
    QObject::connect(&pump, &OutputPump::drained, &loop, [&] {
        if (pushed >= total)
            loop.quit();
    });
    const quint64 framesBefore = display ? display->framesPainted() : 0;
    QElapsedTimer clock;
    clock.start();
    produce();
    loop.exec();
    Result r;
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.frames = display ? display->framesPainted() - framesBefore : 0;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
    const qint64 total = mib * 1024 * 1024;
    const QByteArray block = makeBlock();

    TerminalEmulator shown(80, 24, 1000);
    TimedDisplay display(&shown);
    display.resize(1000, 640);
    display.show();
    QApplication::processEvents();

    // The emulator alone, at the same grid size.
    TerminalEmulator alone(shown.columns(), shown.rows(), 1000);
    // Alternating rounds, so that both see the same load of the machine.
    constexpr int rounds = 8;
    Result base, withView;
    for (int i = 0; i < rounds; ++i) {
        base += flood(alone, nullptr, block, total / rounds);
        withView += flood(shown, &display, block, total / rounds);
    }

    const double mb = total / 1e6;
    const double rateAlone = mb / base.seconds;
    const double rateShown = mb / withView.seconds;
    const double fps = withView.frames / withView.seconds;
    std::fprintf(stderr, "grid %dx%d, alone %.2f s (%.1f MB/s), shown %.2f s (%.1f MB/s), %llu frames, %.2f ms per paint\n",
                 shown.columns(), shown.rows(), base.seconds, rateAlone, withView.seconds, rateShown,
                 static_cast<unsigned long long>(withView.frames),
                 withView.frames ? display.paintNanos / 1e6 / double(withView.frames) : 0.0);
    std::printf("flood-fps: %.1f frames/s, ratio %.2f\n", fps, fps / 30.0);
    std::printf("flood-end-to-end: %.1f MB/s, ratio %.2f\n", rateShown, rateShown / rateAlone);
    return 0;
}

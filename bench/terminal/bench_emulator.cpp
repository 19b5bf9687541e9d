// Throughput of TerminalEmulator::write() against libvterm's own screen layer
// on the same input: 80-column text with SGR colour changes, fed in 64 KiB
// blocks as a session would. Prints "emulator: X MB/s, ratio R" (R = ours /
// screen layer). Argument: MiB of input (default 256).
#include "terminal/TerminalEmulator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <vterm.h>

namespace {

// Size of each write() call. The last block of each pass is shorter, pattern.size() - off.
constexpr size_t kBlock = 64 * 1024;

// Lines are added until the size reaches 1 MiB, so the pattern may go past it by part of a line.
// The rates use pattern.size(), not 1 MiB.
QByteArray makePattern()
{
    // 1 MiB of lines: 79 printable columns, CR LF; every few lines carry
    // colour changes (16-colour, 256-colour, direct colour, bold).
    QByteArray out;
    out.reserve(1 << 20);
    const char *sgr[] = {"\x1b[31m", "\x1b[1;32m", "\x1b[38;5;208m", "\x1b[38;2;10;200;30m", "\x1b[44m"};
    int n = 0;
    while (out.size() < (1 << 20)) {
        QByteArray line;
        for (int c = 0; c < 79; ++c)
            line.append(char('!' + (n * 7 + c) % 94));
        if (n % 4 == 0) {
            // The colour starts before column 20. The reset goes in at 40 plus the length of the
            // inserted sequence, so it comes after 20 printable characters: for the five-byte
            // "\x1b[31m" it goes in at 45.
            line.insert(20, sgr[(n / 4) % 5]);
            line.insert(40 + int(strlen(sgr[(n / 4) % 5])), "\x1b[0m");
        }
        out += line + "\r\n";
        ++n;
    }
    return out;
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double runEmulator(const QByteArray &pattern, int repeats)
{
    TerminalEmulator term(80, 24, 1000);
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r)
        for (qsizetype off = 0; off < pattern.size(); off += kBlock)
            term.write(pattern.constData() + off, std::min<qsizetype>(kBlock, pattern.size() - off));
    const double t = seconds(start);
    // 1024 is the 24 rows plus the 1000 given as the third argument. Any other count is reported,
    // but the time is still returned.
    if (term.lineCount() != 1024)
        std::fprintf(stderr, "unexpected line count %d\n", term.lineCount());
    return t;
}

struct ScreenScrollback {
    // A ring of 1000 lines of 80 cells that receives the rows pushed off the top, so the screen
    // layer keeps a history as the emulator does.
    std::vector<VTermScreenCell> cells = std::vector<VTermScreenCell>(size_t(1000) * 80);
    size_t next = 0;
};

// Damage is accepted and ignored, because nothing is drawn.
int damage(VTermRect, void *) { return 1; }

int pushLine(int cols, const VTermScreenCell *cells, void *user)
{
    auto *sb = static_cast<ScreenScrollback *>(user);
    // Copies at most 80 cells into the slot at next, which wraps from 999 to 0 and overwrites the
    // oldest line.
    const size_t n = size_t(std::min(cols, 80));
    std::memcpy(sb->cells.data() + sb->next * 80, cells, n * sizeof(VTermScreenCell));
    sb->next = (sb->next + 1) % 1000;
    return 1;
}

double runScreenLayer(const QByteArray &pattern, int repeats)
{
    // vterm_new takes the rows before the columns, which matches the 80x24 emulator.
    VTerm *vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen *screen = vterm_obtain_screen(vt);
    ScreenScrollback sb;
    VTermScreenCallbacks cb = {};
    cb.damage = damage;
    cb.sb_pushline = pushLine;
    vterm_screen_set_callbacks(screen, &cb, &sb);
    vterm_screen_reset(screen, 1);
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r)
        for (qsizetype off = 0; off < pattern.size(); off += kBlock)
            vterm_input_write(vt, pattern.constData() + off, size_t(std::min<qsizetype>(kBlock, pattern.size() - off)));
    const double t = seconds(start);
    // The terminal is freed after the clock has stopped, so teardown is not part of the rate.
    vterm_free(vt);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    // A non-numeric or zero argument makes atoi return 0, which is raised to 1. The pattern is fed
    // that many times to each side.
    const int mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 256;
    const QByteArray pattern = makePattern();
    const double bytes = double(pattern.size()) * mib;
    const double ours = runEmulator(pattern, mib);
    const double theirs = runScreenLayer(pattern, mib);
    // Rates are in 10^6 bytes per second. A ratio above 1 means the emulator is faster than the
    // screen layer.
    const double oursRate = bytes / ours / 1e6;
    const double theirRate = bytes / theirs / 1e6;
    std::fprintf(stderr, "screen layer: %.1f MB/s\n", theirRate);
    std::printf("emulator: %.1f MB/s, ratio %.2f\n", oursRate, oursRate / theirRate);
    return 0;
}

// Cost of one highlighting pass: a full buffer (1000 scrollback lines plus a
// 50-row screen, 200 columns of log-like text) and 20 rules. Prints
// "highlight: X ms, ratio R" with R = X / 10 ms (the target per pass) for a
// pass after a new line of output, and "highlight_full: X ms, ratio R" for a
// pass after the rules changed (every line matched again).
#include "records/HighlightItem.h"
#include "terminal/TerminalEmulator.h"
#include "workspace/Highlighter.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    TerminalEmulator term(200, 50, 1000);
    const char *words[] = {"INFO", "error", "WARN", "debug", "192.168.1.20", "connection", "timeout", "GET",
                           "/api/v1/items", "200", "404", "500", "user=alice", "latency=12ms", "ok", "failed"};
    for (int i = 0; i < 1100; ++i) {
        QByteArray line = "2024-05-01 12:00:" + QByteArray::number(i % 60).rightJustified(2, '0');
        int w = i;
        while (line.size() < 195) {
            line += ' ';
            line += words[(w * 7 + 3) % 16];
            ++w;
        }
        term.write(line.left(199) + "\r\n");
    }
    const QStringList patterns{"error", "ERROR", "WARN", "INFO", "debug", "failed", "timeout",
                               "\\b\\d{1,3}(\\.\\d{1,3}){3}\\b", "GET|POST|PUT|DELETE", "/api/\\S+", "\\b5\\d\\d\\b",
                               "\\b4\\d\\d\\b", "user=\\w+", "latency=\\d+ms", "connection", "\\bok\\b",
                               "\\d{4}-\\d{2}-\\d{2}", "\\d{2}:\\d{2}:\\d{2}", "refused", "panic"};
    QList<HighlightItemPtr> rules;
    for (const QString &p : patterns)
        rules << std::make_shared<HighlightItem>("id", "r", p, "#F0A");

    // The same rules with another spelling of the colour: a different list.
    QList<HighlightItemPtr> respelled;
    for (const QString &p : patterns)
        respelled << std::make_shared<HighlightItem>("id", "r", p, "#FF00AA");

    Highlighter::apply(term, rules); // warm-up (regex compilation paths)
    auto median = [](std::vector<double> ms) {
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    };
    auto timed = [](auto &&fn) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> output, full;
    for (int i = 0; i < passes; ++i) {
        // A line of output scrolls the buffer by one, as a shell prints.
        term.write("2024-05-01 12:00:00 INFO connection GET /api/v1/items 200 ok latency=12ms\r\n");
        output.push_back(timed([&] { Highlighter::apply(term, rules); }));
        full.push_back(timed([&] { Highlighter::apply(term, respelled); }));
        Highlighter::apply(term, rules); // back to the first list for the next round
    }
    const double a = median(output), b = median(full);
    std::printf("highlight: %.2f ms, ratio %.3f\n", a, a / 10.0);
    std::printf("highlight_full: %.2f ms, ratio %.3f\n", b, b / 10.0);
    return 0;
}

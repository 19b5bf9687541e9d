#pragma once

#include <QCoroTask>
#include <QString>

// One ICMP echo to a host: the first reply's round trip in whole milliseconds,
// or -1 when the name does not resolve, nothing answers in time or no way to
// ping is available. Name resolution and waiting never block the caller's
// thread: the task resumes from the event loop.
//
// Ways to send the echo, tried in order for Method::Auto: an unprivileged ICMP
// datagram socket (allowed by net.ipv4.ping_group_range), a raw ICMP socket
// (needs CAP_NET_RAW), then the system ping program, started directly with
// the address as a plain argument.
class Ping {
public:
    enum class Method { Auto, DatagramSocket, RawSocket, Program };

    static constexpr int DefaultTimeoutMs = 2000;

    static QCoro::Task<int> ping(QString address, int timeoutMs = DefaultTimeoutMs, Method method = Method::Auto);

    // Whether a socket of that kind can be opened here (tests pick the ways to check).
    static bool socketAvailable(Method method, bool ipv6 = false);
    // The ping program's round trip from its output ("time=0.045 ms" -> 0); -1 when absent.
    static int parseProgramOutput(const QByteArray &output);
};

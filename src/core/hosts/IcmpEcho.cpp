/*
 * Sends one ICMP echo request from a non-blocking socket and reports the round trip through
 * finished(). start() opens the socket, picks a random identifier, sequence and 64-bit token, and
 * sends the packet. It then arms a read notifier and a single-shot timer. onReadable() drains the
 * socket and tests each packet with matches(). The first matching reply or the timer reaches
 * finish(), whose m_done flag lets only one result be emitted.
 */
#include "hosts/IcmpEcho.h"

#include "app/Log.h"

#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Echo request and reply type codes of ICMPv4 and ICMPv6, compared against the first byte of the
// ICMP header.
constexpr unsigned char kEchoRequestV4 = 8;
constexpr unsigned char kEchoReplyV4 = 0;
constexpr unsigned char kEchoRequestV6 = 128;
constexpr unsigned char kEchoReplyV6 = 129;
constexpr int kHeaderSize = 8;
// Only the first 8 payload bytes carry the token; the rest of the payload is sent as zeros.
constexpr int kPayloadSize = 8 + 16;

int openSocket(IcmpEcho::Kind kind, bool v6)
{
    const int type = kind == IcmpEcho::Kind::Datagram ? SOCK_DGRAM : SOCK_RAW;
    // SOCK_NONBLOCK lets onReadable() loop on recv() until it fails instead of blocking;
    // SOCK_CLOEXEC keeps the descriptor from passing to programs started through exec.
    const int fd = v6 ? ::socket(AF_INET6, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMPV6)
                      : ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    return fd;
}

// Internet checksum: the bytes are summed as big-endian 16-bit words, an odd last byte is padded
// with zero, carries are folded back and the result is inverted. For example, a sum of 0x1ABCD
// folds to 0xABCE and returns 0x5431. It must be computed while bytes 2 and 3 of the packet are
// still zero.
quint16 checksum(const unsigned char *data, int length)
{
    quint32 sum = 0;
    for (int i = 0; i + 1 < length; i += 2)
        sum += (quint32(data[i]) << 8) | data[i + 1];
    if (length & 1)
        sum += quint32(data[length - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

quint16 read16(const unsigned char *p) { return quint16((p[0] << 8) | p[1]); }

} // namespace

IcmpEcho::IcmpEcho(Kind kind, QHostAddress target, QObject *parent)
    : QObject(parent), m_kind(kind), m_target(std::move(target))
{
    m_v6 = m_target.protocol() == QAbstractSocket::IPv6Protocol;
}

IcmpEcho::~IcmpEcho()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool IcmpEcho::canOpen(Kind kind, bool ipv6)
{
    const int fd = openSocket(kind, ipv6);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool IcmpEcho::start(int timeoutMs)
{
    m_fd = openSocket(m_kind, m_v6);
    if (m_fd < 0)
        return false;

    auto *random = QRandomGenerator::global();
    // bounded(1, 0xFFFF) yields 1 to 0xFFFE, so neither the identifier nor the sequence is ever
    // zero.
    m_id = quint16(random->bounded(1, 0xFFFF));
    m_sequence = quint16(random->bounded(1, 0xFFFF));
    m_token = random->generate64();

    unsigned char packet[kHeaderSize + kPayloadSize] = {};
    packet[0] = m_v6 ? kEchoRequestV6 : kEchoRequestV4;
    packet[4] = quint8(m_id >> 8);
    packet[5] = quint8(m_id);
    packet[6] = quint8(m_sequence >> 8);
    packet[7] = quint8(m_sequence);
    // The token is copied in host byte order and read back the same way in matches(), so its byte
    // order never needs converting.
    std::memcpy(packet + kHeaderSize, &m_token, sizeof m_token);
    if (!m_v6) {
        // The kernel fills the ICMPv6 checksum itself; IPv4 needs ours on raw sockets.
        const quint16 sum = checksum(packet, sizeof packet);
        packet[2] = quint8(sum >> 8);
        packet[3] = quint8(sum);
    }

    sockaddr_storage storage{};
    socklen_t length = 0;
    if (m_v6) {
        auto *sa = reinterpret_cast<sockaddr_in6 *>(&storage);
        sa->sin6_family = AF_INET6;
        const Q_IPV6ADDR raw = m_target.toIPv6Address();
        std::memcpy(&sa->sin6_addr, raw.c, 16);
        sa->sin6_scope_id = m_target.scopeId().toUInt();
        length = sizeof(sockaddr_in6);
    } else {
        auto *sa = reinterpret_cast<sockaddr_in *>(&storage);
        sa->sin_family = AF_INET;
        sa->sin_addr.s_addr = htonl(m_target.toIPv4Address());
        length = sizeof(sockaddr_in);
    }

    // The clock starts before sendto(), so the measured round trip includes the send call itself.
    m_clock.start();
    if (::sendto(m_fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&storage), length) < 0) {
        qCDebug(lcHosts) << "ICMP send failed:" << std::strerror(errno);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }

    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &IcmpEcho::onReadable);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // The time-out reports -1; if a reply has already finished the wait, m_done makes this call do
    // nothing.
    connect(m_timer, &QTimer::timeout, this, [this] { finish(-1); });
    m_timer->start(timeoutMs);
    return true;
}

bool IcmpEcho::matches(const unsigned char *packet, qsizetype length) const
{
    qsizetype offset = 0;
    if (m_kind == Kind::Raw && !m_v6) {
        // IPv4 raw sockets deliver the IP header too.
        if (length < 20)
            return false;
        // The low nibble of the first IP byte counts 32-bit words, so 0x45 gives an offset of 20.
        // A header longer than the packet leaves a negative remainder, which the next check
        // refuses.
        offset = (packet[0] & 0x0F) * 4;
    }
    // At least the 8-byte ICMP header and the 8-byte token must follow the offset.
    if (length - offset < kHeaderSize + qsizetype(sizeof m_token))
        return false;
    const unsigned char *icmp = packet + offset;
    if (icmp[0] != (m_v6 ? kEchoReplyV6 : kEchoReplyV4))
        return false;
    // Datagram sockets get their identifier from the kernel (the local port)
    // and only see their own replies; raw sockets see every reply.
    if (m_kind == Kind::Raw && read16(icmp + 4) != m_id)
        return false;
    if (read16(icmp + 6) != m_sequence)
        return false;
    quint64 token = 0;
    std::memcpy(&token, icmp + kHeaderSize, sizeof token);
    return token == m_token;
}

void IcmpEcho::onReadable()
{
    unsigned char buffer[1500];
    for (;;) {
        // Packets that do not match are skipped and reading goes on, because a raw socket also
        // receives echo replies meant for other requests.
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0)
            return; // EAGAIN: wait for the next packet or the time-out
        if (matches(buffer, n)) {
            // Nanoseconds are truncated to whole milliseconds, so a round trip of 1.9 ms reports
            // 1.
            finish(int(m_clock.nsecsElapsed() / 1000 / 1000));
            return;
        }
    }
}

void IcmpEcho::finish(int milliseconds)
{
    // Guards against both the reply and the time-out arriving. Disabling the notifier stops
    // further reads after the result.
    if (m_done)
        return;
    m_done = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_timer)
        m_timer->stop();
    emit finished(milliseconds);
}

/*
 * Pings a host name or address once and yields the round trip in milliseconds. ping() refuses
 * empty or dash-led input and resolves the name through resolve(). It then tries echo() on a
 * datagram socket, echo() on a raw socket, and finally program(). program() runs the system ping
 * and reads its output through parseProgramOutput(). echo() returns -2 when its socket cannot be
 * used, which lets Method::Auto move on to the next way; any other outcome ends the chain.
 */
#include "hosts/Ping.h"

#include "app/Log.h"
#include "hosts/IcmpEcho.h"

#include <QCoroFuture>
#include <QCoroProcess>
#include <QCoroSignal>
#include <QHostAddress>
#include <QHostInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

namespace {

QCoro::Task<std::optional<QHostAddress>> resolve(QString name)
{
    QHostAddress literal;
    // A numeric address is used as given, with no lookup.
    if (literal.setAddress(name))
        co_return literal;
    // QHostInfo::fromName blocks: run it on the pool and resume here when done.
    const QHostInfo info = co_await QtConcurrent::run([name] { return QHostInfo::fromName(name); });
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        qCDebug(lcHosts) << "Ping error:" << name << info.errorString();
        co_return std::nullopt;
    }
    // Prefer IPv4, as the system ping program does.
    for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            co_return a;
    }
    // When no IPv4 address is found, the first address of the list is used.
    co_return info.addresses().constFirst();
}

QCoro::Task<int> echo(IcmpEcho::Kind kind, QHostAddress target, int timeoutMs)
{
    // The request is owned by the coroutine frame, so it and its socket are deleted when the task
    // ends.
    auto request = std::make_unique<IcmpEcho>(kind, target);
    // finished() only comes from the event loop after a successful start().
    if (!request->start(timeoutMs))
        co_return -2;
    const std::optional<int> result = co_await qCoro(request.get(), &IcmpEcho::finished);
    // An empty optional from the signal wait is treated as a time-out.
    co_return result.value_or(-1);
}

QCoro::Task<int> program(QHostAddress target, int timeoutMs)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("ping"));
    if (exe.isEmpty()) {
        qCDebug(lcHosts) << "Ping error: no ping program";
        co_return -1;
    }
    // Milliseconds are rounded up to whole seconds for -W, with a minimum of 1. So 2000 gives 2,
    // 2001 gives 3 and 0 gives 1.
    const int seconds = qMax(1, (timeoutMs + 999) / 1000);
    // The address goes in numeric form as one argument; no shell is involved.
    const QStringList args{QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                           QString::number(seconds), target.toString()};
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(exe, args, QIODevice::ReadOnly);
    auto coro = qCoro(process);
    if (!co_await coro.waitForStarted(timeoutMs)) {
        qCDebug(lcHosts) << "Ping error:" << process.errorString();
        co_return -1;
    }
    // Allows one second beyond ping's own wait before the process is killed. The short wait after
    // kill() lets it exit.
    if (!co_await coro.waitForFinished(timeoutMs + 1000)) {
        process.kill();
        co_await coro.waitForFinished(1000);
        co_return -1;
    }
    co_return Ping::parseProgramOutput(process.readAllStandardOutput());
}

} // namespace

bool Ping::socketAvailable(Method method, bool ipv6)
{
    switch (method) {
    case Method::DatagramSocket:
        return IcmpEcho::canOpen(IcmpEcho::Kind::Datagram, ipv6);
    case Method::RawSocket:
        return IcmpEcho::canOpen(IcmpEcho::Kind::Raw, ipv6);
    case Method::Program:
        return !QStandardPaths::findExecutable(QStringLiteral("ping")).isEmpty();
    case Method::Auto:
        return true;
    }
    // Reached only for a value outside the enum.
    return false;
}

int Ping::parseProgramOutput(const QByteArray &output)
{
    // Matches both "time=0.045 ms" and "time<1 ms". The number is truncated, so these give 0 and
    // 1.
    static const QRegularExpression time(QStringLiteral("time[=<]\\s*([0-9]+(?:\\.[0-9]+)?)\\s*ms"));
    const auto match = time.match(QString::fromLatin1(output));
    if (!match.hasMatch())
        return -1;
    return int(match.captured(1).toDouble());
}

QCoro::Task<int> Ping::ping(QString address, int timeoutMs, Method method)
{
    // A leading "-" would read as an option to the ping program: never accepted.
    if (address.isEmpty() || address.startsWith(QLatin1Char('-'))) {
        qCDebug(lcHosts) << "Ping error: refused address";
        co_return -1;
    }
    const std::optional<QHostAddress> target = co_await resolve(address);
    if (!target)
        co_return -1;
    if (method == Method::DatagramSocket || method == Method::Auto) {
        const int ms = co_await echo(IcmpEcho::Kind::Datagram, *target, timeoutMs);
        // Auto with -2 falls through to the next way. An explicit method returns here, with -2
        // mapped to -1 by qMax.
        if (ms != -2 || method != Method::Auto)
            co_return qMax(ms, -1);
    }
    if (method == Method::RawSocket || method == Method::Auto) {
        const int ms = co_await echo(IcmpEcho::Kind::Raw, *target, timeoutMs);
        if (ms != -2 || method != Method::Auto)
            co_return qMax(ms, -1);
    }
    // Reached for Method::Program, or for Auto when both socket ways returned -2.
    co_return co_await program(*target, timeoutMs);
}

/*
 * Builds, writes, prints and reads a port-forwarding rule. fields fixes the member order that both
 * JSON writers use, and toString formats the same members as readable text. fromJson requires all
 * eight text members and treats isRunning as optional.
 */
#include "records/Forward.h"

using namespace RecordJson;

Forward::Forward(QString uuid_, QString name_, QString hostUUID_, QString type_, QString localIP_, QString localPort_,
                 QString remoteHost_, QString remotePort_, bool isRunning_)
    : uuid(std::move(uuid_)), name(std::move(name_)), hostUUID(std::move(hostUUID_)), type(std::move(type_)),
      localIP(std::move(localIP_)), localPort(std::move(localPort_)), remoteHost(std::move(remoteHost_)),
      remotePort(std::move(remotePort_)), isRunning(isRunning_)
{
}

Fields Forward::fields() const
{
    return {
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("name"), name},
        {QStringLiteral("hostUUID"), hostUUID},
        {QStringLiteral("type"), type},
        {QStringLiteral("localIP"), localIP},
        {QStringLiteral("localPort"), localPort},
        {QStringLiteral("remoteHost"), remoteHost},
        {QStringLiteral("remotePort"), remotePort},
        {QStringLiteral("isRunning"), isRunning},
    };
}

QJsonObject Forward::toJson() const { return toObject(fields()); }
QByteArray Forward::toJsonText() const { return writeObject(fields()); }

QString Forward::toString() const
{
    // arg with several strings fills %1 to %9 in one pass, so a value that itself contains text
    // like "%2" is not substituted again.
    return QStringLiteral("Forward{uuid: %1, name: %2, hostUUID: %3, type: %4, localIP: %5, localPort: %6, "
                          "remoteHost: %7, remotePort: %8, isRunning: %9}")
        .arg(uuid, name, hostUUID, type, localIP, localPort, remoteHost, remotePort,
             isRunning ? QStringLiteral("true") : QStringLiteral("false"));
}

std::shared_ptr<Forward> Forward::fromJson(const QJsonObject &o)
{
    // f follows the order of keys, which matches the constructor's parameter order, so f[i]
    // reaches the right member.
    QString f[8];
    static const char *const keys[8] = {"uuid",      "name",      "hostUUID",   "type",
                                        "localIP",   "localPort", "remoteHost", "remotePort"};
    // Every text member is required: the first one missing or not a string returns null, e.g. a
    // localPort given as the number 8080.
    for (int i = 0; i < 8; ++i)
        if (!readText(o, QString::fromLatin1(keys[i]), f[i]))
            return nullptr;
    bool isRunning = false;
    if (!optBool(o, QStringLiteral("isRunning"), false, isRunning))
        return nullptr;
    return std::make_shared<Forward>(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], isRunning);
}

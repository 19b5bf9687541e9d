/*
 * Builds, writes and reads a quick-command record. fields fixes the member order that toJson and
 * toJsonText share. fromJson checks each member's JSON type and returns null on the first
 * mismatch.
 */
#include "records/Command.h"

using namespace RecordJson;

// The initialisers follow the members' declaration order, in which uuid comes before timestamp,
// and each argument is moved in.
Command::Command(QString name_, QString statement_, int parameterCount_, qint64 timestamp_, bool isSyn_,
                 QString uuid_, int version_, QString folderId_, int type_)
    : name(std::move(name_)), statement(std::move(statement_)), parameterCount(parameterCount_),
      uuid(std::move(uuid_)), timestamp(timestamp_), isSyn(isSyn_), version(version_), type(type_),
      folderId(std::move(folderId_))
{
}

Fields Command::fields() const
{
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("statement"), statement},
        {QStringLiteral("parameterCount"), parameterCount},
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("isSyn"), isSyn},
        {QStringLiteral("version"), version},
        {QStringLiteral("type"), type},
        {QStringLiteral("folderId"), folderId},
    };
}

QJsonObject Command::toJson() const { return toObject(fields()); }
QByteArray Command::toJsonText() const { return writeObject(fields()); }

std::shared_ptr<Command> Command::fromJson(const QJsonObject &o)
{
    QString name, statement;
    // The numbers are read as 64-bit values and narrowed with int() when the command is built.
    qint64 parameterCount = 0, timestamp = 0, version = 0;
    bool isSyn = false;
    std::optional<QString> uuid, folderId;
    // name, statement and parameterCount are required, and the rest may be missing or null; e.g.
    // {"name":"ls","statement":"ls -l","parameterCount":0} gives a command with a new UUID,
    // timestamp 0, version 0 and folder "0", while a parameterCount of 1.5 or "0" gives null.
    if (!readText(o, QStringLiteral("name"), name) || !readText(o, QStringLiteral("statement"), statement)
        || !readInt(o, QStringLiteral("parameterCount"), parameterCount)
        || !optText(o, QStringLiteral("uuid"), uuid) || !optInt(o, QStringLiteral("timestamp"), 0, timestamp)
        || !optBool(o, QStringLiteral("isSyn"), false, isSyn) || !optInt(o, QStringLiteral("version"), 0, version)
        || !optText(o, QStringLiteral("folderId"), folderId))
        return nullptr;
    // "type" is not read: a command node is always 0.
    return std::make_shared<Command>(name, statement, int(parameterCount), timestamp, isSyn,
                                     uuid ? *uuid : newUuid(), int(version),
                                     folderId ? *folderId : QStringLiteral("0"), 0);
}

/*
 * Builds, writes and reads a quick-command folder record. fields sets the written order, and
 * fromJson returns null when any member has the wrong JSON type.
 */
#include "records/CommandFolder.h"

using namespace RecordJson;

CommandFolder::CommandFolder(QString name_, qint64 timestamp_, bool isSyn_, QString uuid_, int version_, int type_)
    : name(std::move(name_)), uuid(std::move(uuid_)), timestamp(timestamp_), isSyn(isSyn_), type(type_),
      version(version_)
{
}

// type is left out of the JSON, because fromJson always rebuilds a folder with type 1.
Fields CommandFolder::fields() const
{
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("isSyn"), isSyn},
        {QStringLiteral("version"), version},
    };
}

QJsonObject CommandFolder::toJson() const { return toObject(fields()); }
QByteArray CommandFolder::toJsonText() const { return writeObject(fields()); }

std::shared_ptr<CommandFolder> CommandFolder::fromJson(const QJsonObject &o)
{
    QString name;
    qint64 timestamp = 0, version = 0;
    bool isSyn = false;
    std::optional<QString> uuid;
    // Only name is required; e.g. {"name":"tools"} gives a folder with a new UUID, timestamp 0,
    // isSyn false and version 0.
    if (!readText(o, QStringLiteral("name"), name) || !optText(o, QStringLiteral("uuid"), uuid)
        || !optInt(o, QStringLiteral("timestamp"), 0, timestamp) || !optBool(o, QStringLiteral("isSyn"), false, isSyn)
        || !optInt(o, QStringLiteral("version"), 0, version))
        return nullptr;
    return std::make_shared<CommandFolder>(name, timestamp, isSyn, uuid ? *uuid : newUuid(), int(version), 1);
}

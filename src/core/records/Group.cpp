/*
 * Builds, writes and reads a host group record. fields writes the colour as a plain number and
 * lastTime in formatTime's local ISO form. fromJson checks the member types and the colour range
 * before building, and it replaces an unreadable time.
 */
#include "records/Group.h"

using namespace RecordJson;

Group::Group(QString name_, quint32 color_, int hostCount_, LocalTime lastTime_, QString uuid_, qint64 timestamp_,
             bool isSyn_)
    : name(std::move(name_)), color(color_), hostCount(hostCount_), lastTime(std::move(lastTime_)),
      uuid(std::move(uuid_)), timestamp(timestamp_), isSyn(isSyn_)
{
}

Fields Group::fields() const
{
    return {
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("name"), name},
        {QStringLiteral("color"), qint64(color)},
        {QStringLiteral("lastTime"), formatTime(lastTime)},
        {QStringLiteral("hostCount"), hostCount},
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("isSyn"), isSyn},
        {QStringLiteral("version"), version},
    };
}

QJsonObject Group::toJson() const { return toObject(fields()); }
QByteArray Group::toJsonText() const { return writeObject(fields()); }

std::shared_ptr<Group> Group::fromJson(const QJsonObject &o)
{
    QString name;
    qint64 color = 0, hostCount = 0, timestamp = 0, version = 0;
    bool isSyn = false;
    std::optional<QString> lastTime, uuid;
    if (!readText(o, QStringLiteral("name"), name) || !readInt(o, QStringLiteral("color"), color)
        || !readInt(o, QStringLiteral("hostCount"), hostCount) || !optText(o, QStringLiteral("lastTime"), lastTime)
        || !optText(o, QStringLiteral("uuid"), uuid) || !optInt(o, QStringLiteral("timestamp"), 0, timestamp)
        || !optBool(o, QStringLiteral("isSyn"), false, isSyn) || !optInt(o, QStringLiteral("version"), 0, version))
        return nullptr;
    // A colour is a 32-bit ARGB value; a signed form of the same bits is accepted too.
    if (color < -qint64(0x80000000LL) || color > qint64(0xFFFFFFFFLL))
        return nullptr;
    // A missing or unreadable lastTime falls back to the current time instead of refusing the
    // record.
    std::optional<LocalTime> time = lastTime ? parseTime(*lastTime) : std::nullopt;
    // quint32(color) keeps the low 32 bits, so both -1 and 4294967295 become 0xFFFFFFFF.
    auto g = std::make_shared<Group>(name, quint32(color), int(hostCount), time ? *time : LocalTime::now(),
                                     uuid ? *uuid : newUuid(), timestamp, isSyn);
    // version has no constructor parameter, so it is set after construction.
    g->version = int(version);
    return g;
}

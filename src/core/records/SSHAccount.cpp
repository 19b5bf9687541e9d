/*
 * Builds, writes and reads an SSH account record and decides how it logs in. fields writes each
 * unset optional text as JSON null rather than dropping the key, and fromJson reads such nulls
 * back as unset. host, port and username are required; every other member is optional.
 */
#include "records/SSHAccount.h"

using namespace RecordJson;

SSHAccount::SSHAccount(QString host_, int port_, QString username_, QString uuid_)
    : host(std::move(host_)), port(port_), username(std::move(username_)), uuid(std::move(uuid_))
{
}

SSHAccount::LoginMethod SSHAccount::loginMethod() const
{
    // Keyboard-interactive login comes first: with keyBoard true, keyPath is ignored.
    if (keyBoard)
        return LoginMethod::KeyboardInteractive;
    // An empty keyPath counts as no key and falls through to password login, the same as an unset
    // one.
    if (keyPath && !keyPath->isEmpty())
        return LoginMethod::PublicKey;
    return LoginMethod::Password;
}

// The key is kept in the output with a null value, which optText reads back as unset.
static QJsonValue optional(const std::optional<QString> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// lastTime is written in formatTime's local form, which parseTime reads back together with its
// microseconds.
Fields SSHAccount::fields() const
{
    return {
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), port},
        {QStringLiteral("username"), username},
        {QStringLiteral("password"), optional(password)},
        {QStringLiteral("keyPath"), optional(keyPath)},
        {QStringLiteral("name"), optional(name)},
        {QStringLiteral("remark"), optional(remark)},
        {QStringLiteral("group"), optional(group)},
        {QStringLiteral("lastTime"), lastTime ? QJsonValue(formatTime(*lastTime)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("syncStatus"), syncStatus},
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("isSyn"), isSyn},
        {QStringLiteral("keyBoard"), keyBoard},
        {QStringLiteral("version"), version},
    };
}

QJsonObject SSHAccount::toJson() const { return toObject(fields()); }
QByteArray SSHAccount::toJsonText() const { return writeObject(fields()); }

std::shared_ptr<SSHAccount> SSHAccount::fromJson(const QJsonObject &o)
{
    QString host, username;
    qint64 port = 0, syncStatus = 0, timestamp = 0, version = 0;
    bool isSyn = false, keyBoard = false;
    std::optional<QString> uuid, password, keyPath, name, remark, group, lastTime;
    // Example: {"host":"h","port":22,"username":"u"} is enough on its own, while "port":"22" given
    // as a string returns null.
    if (!readText(o, QStringLiteral("host"), host) || !readInt(o, QStringLiteral("port"), port)
        || !readText(o, QStringLiteral("username"), username) || !optText(o, QStringLiteral("password"), password)
        || !optText(o, QStringLiteral("keyPath"), keyPath) || !optText(o, QStringLiteral("name"), name)
        || !optText(o, QStringLiteral("remark"), remark) || !optText(o, QStringLiteral("group"), group)
        || !optText(o, QStringLiteral("lastTime"), lastTime)
        || !optInt(o, QStringLiteral("syncStatus"), 0, syncStatus) || !optText(o, QStringLiteral("uuid"), uuid)
        || !optInt(o, QStringLiteral("timestamp"), 0, timestamp) || !optBool(o, QStringLiteral("isSyn"), false, isSyn)
        || !optInt(o, QStringLiteral("version"), 0, version)
        || !optBool(o, QStringLiteral("keyBoard"), false, keyBoard))
        return nullptr;
    // A missing or null uuid gets a new one, so reading the same uuid-less JSON twice gives two
    // different identities.
    auto a = std::make_shared<SSHAccount>(host, int(port), username, uuid ? *uuid : newUuid());
    a->password = password;
    a->keyPath = keyPath;
    a->name = name;
    a->remark = remark;
    a->group = group;
    // Unreadable lastTime text leaves lastTime unset rather than refusing the record, unlike a
    // wrong JSON type, which returns null.
    if (lastTime)
        a->lastTime = parseTime(*lastTime);
    a->syncStatus = int(syncStatus);
    a->timestamp = timestamp;
    a->isSyn = isSyn;
    a->version = int(version);
    a->keyBoard = keyBoard;
    return a;
}

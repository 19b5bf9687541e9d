/*
 * Converts a stored private key between its struct form and JSON. fields() lists every member once
 * in a fixed order, and toJson and toJsonText are both built from that one list, so the object and
 * the written text carry the same keys. fromJson reads the keys back and returns nullptr if any
 * read fails. It requires name, type, length, privateKey and privateKeyPassword, and gives the
 * other members defaults when their keys are absent.
 */
#include "records/SecureItem.h"

using namespace RecordJson;

SecureItem::SecureItem(QString name_, QString type_, int length_, QString privateKey_, QString privateKeyPassword_,
                       qint64 timestamp_, bool isSyn_, QString uuid_, int version_)
    : uuid(std::move(uuid_)), name(std::move(name_)), type(std::move(type_)), length(length_),
      privateKey(std::move(privateKey_)), privateKeyPassword(std::move(privateKeyPassword_)), timestamp(timestamp_),
      isSyn(isSyn_), version(version_)
{
}

Fields SecureItem::fields() const
{
    // This order is the key order toJsonText writes. A member must be added here to appear in
    // either output.
    return {
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("name"), name},
        {QStringLiteral("type"), type},
        {QStringLiteral("length"), length},
        {QStringLiteral("privateKey"), privateKey},
        {QStringLiteral("privateKeyPassword"), privateKeyPassword},
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("isSyn"), isSyn},
        {QStringLiteral("version"), version},
    };
}

QJsonObject SecureItem::toJson() const { return toObject(fields()); }
QByteArray SecureItem::toJsonText() const { return writeObject(fields()); }

std::shared_ptr<SecureItem> SecureItem::fromJson(const QJsonObject &o)
{
    QString name, type, privateKey, privateKeyPassword;
    qint64 length = 0, timestamp = 0, version = 0;
    bool isSyn = false;
    std::optional<QString> uuid;
    // The || chain stops at the first failing reader. A missing required key, or a value of the
    // wrong type, therefore makes the whole record null rather than partly filled. A missing uuid
    // is not an error: a fresh one is made below.
    if (!optText(o, QStringLiteral("uuid"), uuid) || !readText(o, QStringLiteral("name"), name)
        || !readText(o, QStringLiteral("type"), type) || !readInt(o, QStringLiteral("length"), length)
        || !readText(o, QStringLiteral("privateKey"), privateKey)
        || !readText(o, QStringLiteral("privateKeyPassword"), privateKeyPassword)
        || !optInt(o, QStringLiteral("timestamp"), 0, timestamp) || !optBool(o, QStringLiteral("isSyn"), false, isSyn)
        || !optInt(o, QStringLiteral("version"), 0, version))
        return nullptr;
    // length and version are read as 64-bit values and narrowed with int() here.
    return std::make_shared<SecureItem>(name, type, int(length), privateKey, privateKeyPassword, timestamp, isSyn,
                                        uuid ? *uuid : newUuid(), int(version));
}

#pragma once

#include "records/RecordJson.h"

#include <QString>
#include <memory>

// A stored private key.
struct SecureItem {
    QString uuid;
    QString name;
    QString type;                      // extension of the imported key file
    int length = 0;                    // characters of privateKey when imported
    QString privateKey;                // secret
    QString privateKeyPassword;        // secret; "" when the key has no passphrase
    qint64 timestamp = 0;
    bool isSyn = false;
    int version = 0;

    SecureItem(QString name, QString type, int length, QString privateKey, QString privateKeyPassword,
               qint64 timestamp = 0, bool isSyn = false, QString uuid = RecordJson::newUuid(), int version = 0);

    RecordJson::Fields fields() const;
    QJsonObject toJson() const;
    QByteArray toJsonText() const;
    static std::shared_ptr<SecureItem> fromJson(const QJsonObject &o);
};

using SecureItemPtr = std::shared_ptr<SecureItem>;

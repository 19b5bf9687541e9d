#pragma once

#include "records/RecordJson.h"

#include <QString>
#include <memory>
#include <optional>

// A saved host.
struct SSHAccount {
    enum class LoginMethod { KeyboardInteractive, PublicKey, Password };

    QString host;
    int port = 22;
    QString username;
    std::optional<QString> password;   // secret: kept in the credential store, blank in the file
    std::optional<QString> keyPath;    // uuid of the SecureItem used for public-key login
    std::optional<QString> name;
    std::optional<QString> remark;
    std::optional<QString> group;      // uuid of the Group, "" for none
    std::optional<RecordJson::LocalTime> lastTime;
    int syncStatus = 0;                // 0 not in step, 1 in step, 2 sync under way
    QString uuid;
    qint64 timestamp = 0;
    bool isSyn = false;
    int version = 0;
    bool keyBoard = false;

    SSHAccount(QString host, int port, QString username, QString uuid = RecordJson::newUuid());

    // keyBoard first, then a non-empty keyPath, else password.
    LoginMethod loginMethod() const;

    RecordJson::Fields fields() const;
    QJsonObject toJson() const;
    QByteArray toJsonText() const;     // members in the written key order
    static std::shared_ptr<SSHAccount> fromJson(const QJsonObject &o);
};

using SSHAccountPtr = std::shared_ptr<SSHAccount>;

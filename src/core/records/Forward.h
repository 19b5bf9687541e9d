/*
 * Declares the port-forwarding rule record, tied to a host through hostUUID, with its JSON and
 * text forms. Ports are kept as text, and isRunning defaults to false.
 */
#pragma once

#include "records/RecordJson.h"

#include <QString>
#include <memory>

// A port-forwarding rule.
struct Forward {
    QString uuid;
    QString name;
    QString hostUUID;
    QString type;
    QString localIP;
    QString localPort;                 // decimal text
    QString remoteHost;
    QString remotePort;                // decimal text
    bool isRunning = false;

    // uuid has no default here, so every caller has to supply one.
    Forward(QString uuid, QString name, QString hostUUID, QString type, QString localIP, QString localPort,
            QString remoteHost, QString remotePort, bool isRunning = false);

    RecordJson::Fields fields() const;
    QJsonObject toJson() const;
    QByteArray toJsonText() const;
    QString toString() const;          // "Forward{uuid: ..., isRunning: true}"
    static std::shared_ptr<Forward> fromJson(const QJsonObject &o);
};

using ForwardPtr = std::shared_ptr<Forward>;

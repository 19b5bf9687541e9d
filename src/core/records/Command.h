/*
 * Declares the quick-command node of the command tree with its JSON forms. A command built without
 * a uuid or folder gets a fresh UUID and sits in the top-level folder "0".
 */
#pragma once

#include "records/RecordJson.h"

#include <QString>
#include <memory>

// A quick command.
struct Command {
    QString name;
    QString statement;
    int parameterCount = 0;
    QString uuid;
    qint64 timestamp = 0;
    bool isSyn = false;
    int version = 0;
    int type = 0;                      // node kind in the command tree: 0 command
    QString folderId = QStringLiteral("0");   // folder uuid, "0" for the top level

    // Default arguments are evaluated at each call, so every command built without a uuid gets its
    // own.
    Command(QString name, QString statement, int parameterCount, qint64 timestamp = 0, bool isSyn = false,
            QString uuid = RecordJson::newUuid(), int version = 0, QString folderId = QStringLiteral("0"),
            int type = 0);

    RecordJson::Fields fields() const;
    QJsonObject toJson() const;
    QByteArray toJsonText() const;
    static std::shared_ptr<Command> fromJson(const QJsonObject &o);
};

using CommandPtr = std::shared_ptr<Command>;

/*
 * Declares the folder node of the quick-command tree, with its JSON forms; commands refer to a
 * folder by its uuid through their folderId.
 */
#pragma once

#include "records/RecordJson.h"

#include <QString>
#include <memory>

// A quick-command folder.
struct CommandFolder {
    QString name;
    QString uuid;
    qint64 timestamp = 0;
    bool isSyn = false;
    int type = 1;                      // node kind in the command tree: 1 folder (not in JSON)
    int version = 0;

    // type comes last so that callers can leave it out; fromJson always passes 1.
    CommandFolder(QString name, qint64 timestamp = 0, bool isSyn = false, QString uuid = RecordJson::newUuid(),
                  int version = 0, int type = 1);

    RecordJson::Fields fields() const;
    QJsonObject toJson() const;
    QByteArray toJsonText() const;
    static std::shared_ptr<CommandFolder> fromJson(const QJsonObject &o);
};

using CommandFolderPtr = std::shared_ptr<CommandFolder>;

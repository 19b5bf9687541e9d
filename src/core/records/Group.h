/*
 * Declares the host group record, with its colour, creation time and JSON forms. A group built
 * without these gets the current time and a fresh UUID.
 */
#pragma once

#include "records/RecordJson.h"

#include <QString>
#include <memory>

// A host group.
struct Group {
    QString name;
    quint32 color = 0;                 // ARGB, alpha in the top byte
    int hostCount = 0;                 // carried but not maintained
    RecordJson::LocalTime lastTime;    // creation time
    QString uuid;
    qint64 timestamp = 0;
    bool isSyn = false;
    int version = 0;

    // Default arguments are evaluated at each call, so two groups made in turn get distinct UUIDs
    // and their own now() times.
    Group(QString name, quint32 color, int hostCount = 0,
          RecordJson::LocalTime lastTime = RecordJson::LocalTime::now(),
          QString uuid = RecordJson::newUuid(), qint64 timestamp = 0, bool isSyn = false);

    RecordJson::Fields fields() const;
    QJsonObject toJson() const;
    QByteArray toJsonText() const;
    static std::shared_ptr<Group> fromJson(const QJsonObject &o);
};

using GroupPtr = std::shared_ptr<Group>;

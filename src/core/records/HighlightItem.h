#pragma once

#include "records/RecordJson.h"

#include <QString>
#include <memory>

// A highlight rule for terminal output.
struct HighlightItem {
    QString uuid;
    QString name;
    QString pattern;                   // regular expression
    QString color;                     // hexadecimal text, e.g. "#00FF15" or "FF2196F3"

    HighlightItem(QString uuid, QString name, QString pattern, QString color);

    RecordJson::Fields fields() const;
    QJsonObject toJson() const;
    QByteArray toJsonText() const;
    QString toString() const;          // "HighlightItem{uuid: ..., color: ...}"
    static std::shared_ptr<HighlightItem> fromJson(const QJsonObject &o);
};

using HighlightItemPtr = std::shared_ptr<HighlightItem>;

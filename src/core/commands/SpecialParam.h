#pragma once

#include <QString>
#include <QVariantMap>

// One occurrence of a "{[$name]}" placeholder in a command text.
// Offsets are in UTF-16 code units: start is the first character of the
// placeholder, end is just behind its last one.
struct SpecialParam {
    int start = 0;
    int end = 0;
    QString content;   // the whole placeholder, e.g. "{[$dir]}"
    QString paramName; // the text between "{[$" and "]}", may be empty

    // {"index": {"start", "end"}, "content", "paramName"}
    QVariantMap toMap() const;
    static SpecialParam fromMap(const QVariantMap &map);

    bool operator==(const SpecialParam &) const = default;
};

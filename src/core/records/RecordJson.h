#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>

// Shared pieces of the record JSON forms: ordered writing, strict reading,
// version-4 identities and the local ISO time form.
namespace RecordJson {

// The members of one record in the order they are written.
using Fields = QList<QPair<QString, QJsonValue>>;

// A fresh random version-4 UUID: 36 lower-case characters with four hyphens.
QString newUuid();

// Compact JSON text of one object with its members in the given order
// (QJsonObject sorts its keys, so it cannot carry the order itself).
QByteArray writeObject(const Fields &fields);
QJsonObject toObject(const Fields &fields);

// Compact JSON text of an array of records, each written in its own key order.
template <class T>
QByteArray writeList(const QList<std::shared_ptr<T>> &records)
{
    QByteArray out("[");
    bool first = true;
    for (const auto &r : records) {
        if (!r)
            continue;
        if (!first)
            out += ',';
        first = false;
        out += r->toJsonText();
    }
    out += ']';
    return out;
}

// Strict readers: false when the key is missing or holds another JSON type.
bool readText(const QJsonObject &o, const QString &key, QString &out);
bool readInt(const QJsonObject &o, const QString &key, qint64 &out);   // a number without fraction
bool readBool(const QJsonObject &o, const QString &key, bool &out);

// Optional readers: a missing or null key gives the fallback; any other type
// than the expected one is refused (returns false).
bool optText(const QJsonObject &o, const QString &key, std::optional<QString> &out);
bool optInt(const QJsonObject &o, const QString &key, qint64 fallback, qint64 &out);
bool optBool(const QJsonObject &o, const QString &key, bool fallback, bool &out);

// A local date-time with sub-millisecond precision (QDateTime keeps milliseconds).
struct LocalTime {
    QDateTime time;    // local time, milliseconds included
    int micro = 0;     // 0..999 microseconds beyond the milliseconds

    static LocalTime now();
    bool operator==(const LocalTime &o) const { return time == o.time && micro == o.micro; }
    bool operator<(const LocalTime &o) const
    {
        return time < o.time || (time == o.time && micro < o.micro);
    }
};

// "2024-08-05T13:45:10.123" or, with microseconds, "2024-08-05T13:45:10.123456".
QString formatTime(const LocalTime &t);
// ISO 8601: date "T" time with optional fraction (any number of digits) and an
// optional "Z" or offset, which is converted to local time. Nothing when unreadable.
std::optional<LocalTime> parseTime(const QString &text);

} // namespace RecordJson

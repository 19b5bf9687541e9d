/*
 * Implements the JSON helpers that the record types share. Writing goes through Fields, so members
 * come out in a fixed order. The readers check each member's JSON type and report a mismatch as
 * false, leaving the caller to give up. The time helpers turn a local date-time with microseconds
 * into ISO text and back.
 */
#include "records/RecordJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>
#include <chrono>
#include <cmath>

namespace RecordJson {

QString newUuid()
{
    // toString without braces gives the 36-character form, and toLower turns any hex letters into
    // lower case.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

static QByteArray writeValue(const QJsonValue &v)
{
    // QJsonDocument writes only arrays and objects: write a one-element array
    // and keep what lies between the brackets.
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    // The compact array text is "[" + value + "]", so mid(1, size-2) strips just the two brackets,
    // e.g. ["a"] becomes "a" with its quotes.
    return a.mid(1, a.size() - 2);
}

QByteArray writeObject(const Fields &fields)
{
    QByteArray out("{");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        // The key goes through the same writer as the values, so any quotes or control characters
        // in it are escaped.
        out += writeValue(QJsonValue(fields[i].first));
        out += ':';
        out += writeValue(fields[i].second);
    }
    out += '}';
    return out;
}

QJsonObject toObject(const Fields &fields)
{
    QJsonObject o;
    // A repeated key overwrites the earlier one here, whereas writeObject writes both.
    for (const auto &[k, v] : fields)
        o.insert(k, v);
    return o;
}

bool readText(const QJsonObject &o, const QString &key, QString &out)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

static bool wholeNumber(const QJsonValue &v, qint64 &out)
{
    // isDouble is true for every JSON number, with or without a fraction.
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // NaN, the infinities and fractions are refused: 3.0 passes and 3.5 fails.
    if (!std::isfinite(d) || std::floor(d) != d)
        return false;
    // toInteger keeps full 64-bit precision when the value was stored as an integer.
    out = v.toInteger(qint64(d));
    return true;
}

bool readInt(const QJsonObject &o, const QString &key, qint64 &out)
{
    return wholeNumber(o.value(key), out);
}

bool readBool(const QJsonObject &o, const QString &key, bool &out)
{
    const QJsonValue v = o.value(key);
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

bool optText(const QJsonObject &o, const QString &key, std::optional<QString> &out)
{
    const QJsonValue v = o.value(key);
    // An explicit null counts the same as a missing key and gives nullopt.
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool optInt(const QJsonObject &o, const QString &key, qint64 fallback, qint64 &out)
{
    const QJsonValue v = o.value(key);
    // A value that is present must still be a whole number; "5" given as a string is refused, not
    // converted.
    if (v.isUndefined() || v.isNull()) {
        out = fallback;
        return true;
    }
    return wholeNumber(v, out);
}

bool optBool(const QJsonObject &o, const QString &key, bool fallback, bool &out)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) {
        out = fallback;
        return true;
    }
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

LocalTime LocalTime::now()
{
    // QDateTime has millisecond precision; take the microseconds from the same clock reading.
    const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    LocalTime t;
    // Example: us = 1700000000123456 gives 1700000000123 milliseconds and micro 456.
    t.time = QDateTime::fromMSecsSinceEpoch(us / 1000).toLocalTime();
    t.micro = int(us % 1000);
    return t;
}

QString formatTime(const LocalTime &t)
{
    QString s = t.time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Zero microseconds are left out, which leaves three fraction digits; micro 7 adds "007" for
    // six.
    if (t.micro > 0)
        s += QStringLiteral("%1").arg(t.micro, 3, 10, QLatin1Char('0'));
    return s;
}

std::optional<LocalTime> parseTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2})?)(?:[.,](\d+))?(Z|[+-]\d{2}(?::?\d{2})?)?$)"));
    // The text is trimmed first; a space may stand in for T, seconds are optional, and the
    // fraction may start with a comma.
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
    QString hms = m.captured(2);
    // A time without seconds, five characters such as 13:45, gets ":00" added.
    if (hms.size() == 5)
        hms += QStringLiteral(":00");
    const QTime time = QTime::fromString(hms, QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The fraction is padded with zeros and cut to six digits: "5" gives 500 ms and 0 µs, and
    // "1234567" gives 123 ms and 456 µs, with the seventh digit dropped.
    const QString frac = (m.captured(3) + QStringLiteral("000000")).left(6);
    const int ms = frac.left(3).toInt();
    const int micro = frac.mid(3, 3).toInt();
    const QString zone = m.captured(4);
    QDateTime dt;
    if (zone.isEmpty()) {
        // A time parsed with HH:mm:ss has zero milliseconds, so adding at most 999 ms cannot carry
        // into the next second.
        dt = QDateTime(date, time.addMSecs(ms), Qt::LocalTime);
    } else if (zone == QLatin1String("Z")) {
        dt = QDateTime(date, time.addMSecs(ms), QTimeZone::utc()).toLocalTime();
    } else {
        QString z = zone;
        z.remove(QLatin1Char(':'));
        // Example: "+05:30" becomes "+0530", which gives 5*3600+30*60 = 19800 seconds, and "-08"
        // gives -28800.
        const int sign = z.startsWith(QLatin1Char('-')) ? -1 : 1;
        const int hours = z.mid(1, 2).toInt();
        const int minutes = z.size() >= 5 ? z.mid(3, 2).toInt() : 0;
        dt = QDateTime(date, time.addMSecs(ms), QTimeZone(sign * (hours * 3600 + minutes * 60))).toLocalTime();
    }
    if (!dt.isValid())
        return std::nullopt;
    return LocalTime{dt, micro};
}

} // namespace RecordJson

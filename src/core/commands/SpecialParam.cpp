/*
 * Converts a placeholder record to and from a nested QVariantMap, grouping both offsets under
 * "index". fromMap reads back exactly what toMap writes.
 */
#include "commands/SpecialParam.h"

QVariantMap SpecialParam::toMap() const
{
    return {
        {QStringLiteral("index"), QVariantMap{{QStringLiteral("start"), start}, {QStringLiteral("end"), end}}},
        {QStringLiteral("content"), content},
        {QStringLiteral("paramName"), paramName},
    };
}

SpecialParam SpecialParam::fromMap(const QVariantMap &map)
{
    // A missing or non-map "index" gives an empty map, so both offsets read as 0. Missing text
    // fields become empty strings.
    const QVariantMap index = map.value(QStringLiteral("index")).toMap();
    SpecialParam p;
    p.start = index.value(QStringLiteral("start")).toInt();
    p.end = index.value(QStringLiteral("end")).toInt();
    p.content = map.value(QStringLiteral("content")).toString();
    p.paramName = map.value(QStringLiteral("paramName")).toString();
    return p;
}

/*
 * Builds, writes, prints and reads a terminal highlight rule. All four members are text, and
 * fromJson requires each of them, returning null when one is missing or not a string. The pattern
 * and colour texts are taken as they are, without checking their form.
 */
#include "records/HighlightItem.h"

using namespace RecordJson;

HighlightItem::HighlightItem(QString uuid_, QString name_, QString pattern_, QString color_)
    : uuid(std::move(uuid_)), name(std::move(name_)), pattern(std::move(pattern_)), color(std::move(color_))
{
}

Fields HighlightItem::fields() const
{
    return {
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("name"), name},
        {QStringLiteral("pattern"), pattern},
        {QStringLiteral("color"), color},
    };
}

QJsonObject HighlightItem::toJson() const { return toObject(fields()); }
QByteArray HighlightItem::toJsonText() const { return writeObject(fields()); }

QString HighlightItem::toString() const
{
    // arg with four strings fills all four placeholders in a single pass.
    return QStringLiteral("HighlightItem{uuid: %1, name: %2, pattern: %3, color: %4}").arg(uuid, name, pattern, color);
}

std::shared_ptr<HighlightItem> HighlightItem::fromJson(const QJsonObject &o)
{
    QString uuid, name, pattern, color;
    if (!readText(o, QStringLiteral("uuid"), uuid) || !readText(o, QStringLiteral("name"), name)
        || !readText(o, QStringLiteral("pattern"), pattern) || !readText(o, QStringLiteral("color"), color))
        return nullptr;
    return std::make_shared<HighlightItem>(uuid, name, pattern, color);
}

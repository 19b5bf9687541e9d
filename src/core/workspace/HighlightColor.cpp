/*
 * Converts highlight colour text to ARGB and back.
 */
#include "workspace/HighlightColor.h"

#include <QRegularExpression>

namespace HighlightColor {

std::optional<QRgb> parse(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^#?([0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString digits = m.captured(1).toUpper();
    // Example: "#abc" is upper-cased to "ABC", widened to "AABBCC", then opaque "FFAABBCC".
    if (digits.size() == 3) {
        QString wide;
        for (QChar c : digits)
            wide += QString(2, c);
        digits = wide;
    }
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("FF"));
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QRgb(value);
}

QString format(QRgb argb)
{
    // Pads to eight hex digits, so 0xFF112233 gives "FF112233", which parse reads back unchanged.
    return QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace HighlightColor

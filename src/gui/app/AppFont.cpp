/*
 * Registers the Noto Sans CJK families, then generic fallbacks, as substitutes for the family
 * Family, and installs a sans-serif font of that family as the application font.
 */
#include "app/AppFont.h"

#include <QApplication>
#include <QFont>

void AppFont::install()
{
    QFont::insertSubstitutions(QLatin1String(Family),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK TC"),
                                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK KR"),
                                QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("sans-serif")});
    QFont font{QString::fromLatin1(Family)};
    font.setStyleHint(QFont::SansSerif);
    // Keeps the point size of the application font that was in effect before.
    font.setPointSize(QApplication::font().pointSize());
    QApplication::setFont(font);
}

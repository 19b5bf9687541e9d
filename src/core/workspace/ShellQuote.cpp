/*
 * Wraps text as one single-quoted POSIX shell word.
 */
#include "workspace/ShellQuote.h"

namespace ShellQuote {

QString quote(const QString &text)
{
    QString out = QStringLiteral("'");
    for (QChar c : text) {
        if (c == QLatin1Char('\''))
            out += QStringLiteral("'\\''");
        else
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

} // namespace ShellQuote

/*
 * Finds a free tab name by adding a growing number in parentheses.
 */
#include "workspace/TabNames.h"

namespace TabNames {

QString unique(const QString &wanted, const std::function<bool(const QString &)> &taken)
{
    if (!taken(wanted))
        return wanted;
    // Example: with "web" and "web(1)" taken, "web(2)" is returned.
    for (int i = 1;; ++i) {
        const QString candidate = wanted + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace TabNames

/*
 * Finds "{[$name]}" placeholders with one shared, lazily built expression and fills values in by
 * plain text replacement. The observable overload reuses the list scan record by record.
 */
#include "commands/SpecialParams.h"

#include <QRegularExpression>

namespace {
const QRegularExpression &placeholderPattern()
{
    // Case-sensitive, single-line; '.' does not cross line breaks.
    static const QRegularExpression re(QStringLiteral("\\{\\[\\$(.*?)\\]\\}"));
    return re;
}
} // namespace

QList<SpecialParam> extractSpecialParams(const QString &text)
{
    QList<SpecialParam> out;
    auto it = placeholderPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Offsets are narrowed to int. For example, in "mkdir {[$dir]}" the record is start 6, end
        // 14, content "{[$dir]}" and name "dir".
        out.append({int(m.capturedStart(0)), int(m.capturedEnd(0)), m.captured(0), m.captured(1)});
    }
    return out;
}

void extractSpecialParams(const QString &text, RxList<SpecialParam> &into)
{
    into.edit().clear();
    for (const SpecialParam &p : extractSpecialParams(text))
        into.append(p);
    into.refresh();
}

QString fillSpecialParams(const QString &statement, const QList<SpecialParam> &params, const QStringList &values)
{
    QString text = statement;
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QString &content = params.at(i).content;
        if (content.isEmpty())
            continue;
        // Replacement goes by content, not by offset. With two "{[$a]}" records, the first value
        // replaces both, and the second record then finds nothing left to replace.
        text.replace(content, i < values.size() ? values.at(i) : QString(), Qt::CaseSensitive);
    }
    return text;
}

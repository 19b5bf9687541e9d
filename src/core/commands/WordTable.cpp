/*
 * Builds one alternation expression from a list of styled keys and maps its matches back to table
 * positions. commandTable is the base table, and marketTable is built by inserting entries into a
 * copy of it. matches rejects trivial cases, then answers short pieces from a per-object cache
 * before falling back to scan, which picks the first capture group that took part.
 */
#include "commands/WordTable.h"

#include "app/Log.h"

#include <QStringList>

namespace {
constexpr quint32 kOrange = 0xFFCC7832;
constexpr quint32 kBlue = 0xFF6897BB;
constexpr quint32 kGreen = 0xFF4E9A06;
constexpr quint32 kAmber = 0xFFEEA84D;
constexpr quint32 kDeepOrange = 0xFFFF5722;

WordStyle bold(const char *key, quint32 argb) { return {QString::fromLatin1(key), argb, true, false}; }
} // namespace

WordTable::WordTable(QList<WordStyle> entries)
    : m_entries(std::move(entries))
{
    QStringList alternatives;
    alternatives.reserve(m_entries.size());
    for (const WordStyle &e : m_entries)
        alternatives.append(QStringLiteral("(\\b") + e.key + QStringLiteral("\\b)"));
    m_regex.setPattern(alternatives.join(QLatin1Char('|')));
    m_regex.setPatternOptions(QRegularExpression::MultilineOption);
    // An empty table gives an empty pattern, which compiles and matches empty text, so only a
    // non-empty table can warn. matches() returns nothing for an empty or invalid table in any
    // case.
    if (!m_entries.isEmpty() && !m_regex.isValid())
        qCWarning(lcCommands) << "word table pattern does not compile:" << m_regex.errorString();
}

WordTable WordTable::commandTable()
{
    return WordTable({
        bold("grep", kOrange),
        {QStringLiteral("ls"), kBlue, false, true},
        bold("cd", kGreen),
        bold("pwd", kGreen),
        bold("mkdir", kGreen),
        bold("rm", kOrange),
        bold("mv", kOrange),
        bold("chmod", kGreen),
        bold("chown", kGreen),
        bold("echo", kBlue),
        bold("cat", kBlue),
        bold("nano", kBlue),
        bold("vi", kBlue),
        bold("{[", kAmber),
        bold("}]", kAmber),
        bold("$", kAmber),
        bold("(ssb:)", kDeepOrange),
    });
}

WordTable WordTable::marketTable()
{
    QList<WordStyle> entries = commandTable().entries();
    entries.insert(1, bold("curl", kOrange));
    // indexOf compares whole entries, so key, colour and both flags must equal the "vi" entry. If
    // nothing equals it, -1 + 1 puts "df" at the front.
    const qsizetype vi = entries.indexOf(bold("vi", kBlue));
    entries.insert(vi + 1, bold("df", kBlue));
    entries.append(bold("wget", kDeepOrange));
    return WordTable(std::move(entries));
}

QList<WordMatch> WordTable::matches(QStringView piece) const
{
    constexpr qsizetype kCachedLength = 32;
    constexpr qsizetype kCacheSize = 4096;
    if (m_entries.isEmpty() || !m_regex.isValid() || piece.isEmpty())
        return {};
    if (piece.size() > kCachedLength)
        return scan(piece);
    const QString key = piece.toString();
    auto hit = m_cache.constFind(key);
    if (hit != m_cache.constEnd())
        return *hit;
    // When the cache is full it is dropped as a whole rather than entry by entry, so it never
    // holds more than 4096 pieces.
    if (m_cache.size() >= kCacheSize)
        m_cache.clear();
    QList<WordMatch> out = scan(piece);
    m_cache.insert(key, out);
    return out;
}

QList<WordMatch> WordTable::scan(QStringView piece) const
{
    QList<WordMatch> out;
    const int groups = m_regex.captureCount();
    auto it = m_regex.globalMatch(piece);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int length = int(m.capturedLength(0));
        // A key able to match empty text would give zero-length hits that style nothing, so they
        // are skipped.
        if (length == 0)
            continue;
        int group = 1;
        while (group <= groups && !m.hasCaptured(group))
            ++group;
        if (group > groups || group > m_entries.size())
            continue;
        out.append({int(m.capturedStart(0)), length, group - 1});
    }
    return out;
}

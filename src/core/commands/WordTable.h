#pragma once

#include "commands/WordMatch.h"
#include "commands/WordStyle.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringView>

// Word highlighting of the command editor. Each key k becomes the alternative
// "(\b" k "\b)"; the alternatives are joined with "|" in table order into one
// multi-line, case-sensitive expression. A match takes the style at the
// position (counted from 1) equal to the number of the first capture group
// that took part in it. Keys are not escaped, so a key holding brackets or a
// dollar sign acts as a pattern fragment and can shift the group numbers of
// the entries after it.
class WordTable {
public:
    WordTable() = default;
    explicit WordTable(QList<WordStyle> entries);

    // Quick commands editor and terminal command sender.
    static WordTable commandTable();
    // Command market preview: the same with "curl", "df" and "wget" added.
    static WordTable marketTable();

    const QList<WordStyle> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QString pattern() const { return m_regex.pattern(); }
    bool isValid() const { return m_regex.isValid(); }

    // Non-empty matches inside one piece of text whose group number names an
    // entry of the table. Results of short pieces are remembered, since the
    // same pieces recur on most lines; not for use from several threads.
    QList<WordMatch> matches(QStringView piece) const;

private:
    QList<WordMatch> scan(QStringView piece) const;

    QList<WordStyle> m_entries;
    QRegularExpression m_regex;
    mutable QHash<QString, QList<WordMatch>> m_cache;
};

#pragma once

#include <QList>
#include <QString>

// What a line leaves open for the next one: an unclosed quote and the
// here-documents whose bodies follow (the first one is the current body when
// no quote is open).
struct BashState {
    enum Quote { None, Single, Double, AnsiC };

    struct Heredoc {
        QString delimiter;
        bool stripTabs = false; // "<<-": the end line may be indented with tabs
        bool operator==(const Heredoc &) const = default;
    };

    Quote quote = None;
    QList<Heredoc> heredocs;

    bool isNormal() const { return quote == None && heredocs.isEmpty(); }
    bool operator==(const BashState &) const = default;
};

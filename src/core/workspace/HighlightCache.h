#pragma once

#include "records/HighlightItem.h"

#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QRgb>
#include <QStringMatcher>
#include <vector>

class TerminalEmulator;

// What one terminal keeps between highlighting passes: the rules, compiled
// once for as long as the rule list stays the same, and for each screen
// (main, alternate) the terminal generation at the end of the last pass over
// it. A line whose generation is not above that number has not been written
// to since, so its colours are still those the last pass gave it.
// It lives as a child of its terminal and goes with it.
class HighlightCache : public QObject {
    Q_OBJECT
public:
    struct Rule {
        QRegularExpression re;
        QStringMatcher literal; // set when the pattern has no special characters
        qsizetype literalLength = 0;
        QRgb rgb = 0;
    };

    // The cache of `terminal`, made on first use.
    static HighlightCache *of(TerminalEmulator &terminal);

    // Takes the rules for the next pass. Returns false when they differ from
    // the previous ones (compiled anew, every screen forgotten).
    bool setRules(const QList<HighlightItemPtr> &rules);
    const std::vector<Rule> &rules() const { return m_rules; }

    // 0 until a pass has covered the screen with the current rules.
    quint64 passedGeneration(bool altScreen) const { return m_passed[altScreen ? 1 : 0]; }
    void setPassedGeneration(bool altScreen, quint64 gen) { m_passed[altScreen ? 1 : 0] = gen; }

    // True when the pattern is matched by its own text alone.
    static bool isLiteral(const QString &pattern);

private:
    explicit HighlightCache(QObject *parent) : QObject(parent) {}

    QList<QPair<QString, QString>> m_source; // pattern and colour of each rule
    std::vector<Rule> m_rules;
    quint64 m_passed[2] = {0, 0};
};

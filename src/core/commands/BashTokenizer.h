#pragma once

#include "commands/BashSpan.h"
#include "commands/BashState.h"

#include <QList>
#include <QStringView>

// Line-by-line Bash lexer for highlighting. It is forgiving: any input gives
// spans, and the state carried between lines covers multi-line quotes and
// here-documents. Work is linear in the length of the line.
class BashTokenizer {
public:
    struct Result {
        QList<BashSpan> spans; // ordered, non-overlapping
        BashState state;       // state at the end of the line
    };

    // firstLine enables the "#!" interpreter line.
    static Result tokenizeLine(QStringView line, const BashState &state, bool firstLine = false);

    static bool isKeyword(QStringView word);
    static bool isBuiltIn(QStringView word);
};

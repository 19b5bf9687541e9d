/*
 * Splits Bash source into styled spans one line at a time, carrying unclosed quotes and pending
 * here-documents between lines in BashState, which the caller must pass back with the next line.
 * For each line, run either treats it as a here-document body or resumes an open quote and then
 * scans normally, dispatching to quote, variable, here-document and word scanners. They share the
 * cursor i and append spans in line order; text without a span stays plain.
 */
#include "commands/BashTokenizer.h"

#include <QString>

#include <algorithm>
#include <string_view>

namespace {

// Both tables are sorted so a word is looked up without allocating.
constexpr std::u16string_view kKeywords[] = {
    u"case", u"coproc", u"do", u"done", u"elif", u"else", u"esac", u"fi", u"for",
    u"function", u"if", u"in", u"select", u"then", u"time", u"until", u"while",
};

constexpr std::u16string_view kBuiltIns[] = {
    u"alias", u"bg", u"bind", u"break", u"builtin", u"caller", u"cd", u"command", u"compgen",
    u"complete", u"compopt", u"continue", u"declare", u"dirs", u"disown", u"echo", u"enable",
    u"eval", u"exec", u"exit", u"export", u"fc", u"fg", u"getopts", u"hash", u"help", u"history",
    u"jobs", u"kill", u"let", u"local", u"logout", u"mapfile", u"popd", u"printf", u"pushd", u"pwd",
    u"read", u"readarray", u"readonly", u"return", u"set", u"shift", u"shopt", u"source",
    u"suspend", u"test", u"times", u"trap", u"type", u"typeset", u"ulimit", u"umask", u"unalias",
    u"unset", u"wait",
};

// binary_search compares the UTF-16 units of the view, so an unsorted table would miss words.
template <std::size_t N>
bool inTable(const std::u16string_view (&table)[N], QStringView word)
{
    const std::u16string_view w(word.utf16(), std::size_t(word.size()));
    return std::binary_search(std::begin(table), std::end(table), w);
}

bool isOperator(QChar c)
{
    switch (c.unicode()) {
    case ';': case '&': case '|': case '(': case ')': case '<': case '>': case '`':
        return true;
    default:
        return false;
    }
}

// Characters that end a plain word.
bool breaksWord(QChar c)
{
    // normal handles every one of these characters itself, so word is only entered on a character
    // that does not break a word and always advances.
    return c.isSpace() || isOperator(c) || c == u'\'' || c == u'"' || c == u'$' || c == u'\\';
}

bool isIdentStart(QChar c) { return c == u'_' || (c.unicode() < 128 && c.isLetter()); }
bool isIdentChar(QChar c) { return isIdentStart(c) || (c.unicode() < 128 && c.isDigit()); }

// Accepts digits with at most one dot between digits: "1.5" passes, while ".5", "1." and "1.2.3"
// fail because an uncounted dot then fails the digit test.
bool isNumber(QStringView w)
{
    int dots = 0;
    for (qsizetype k = 0; k < w.size(); ++k) {
        const QChar c = w[k];
        if (c == u'.' && k > 0 && k + 1 < w.size() && ++dots == 1)
            continue;
        if (c.unicode() >= 128 || !c.isDigit())
            return false;
    }
    return !w.isEmpty();
}

class Lexer {
public:
    Lexer(QStringView line, const BashState &state, bool firstLine)
        : s(line), n(int(line.size())), st(state), first(firstLine) {}

    BashTokenizer::Result run()
    {
        // A here-document body starts only once no quote is open; until then the pending heredocs
        // wait in the state.
        if (st.quote == BashState::None && !st.heredocs.isEmpty()) {
            heredocLine();
        } else {
            if (st.quote != BashState::None)
                resumeQuote();
            normal();
        }
        return {std::move(spans), std::move(st)};
    }

private:
    QStringView s;
    int n;
    // Cursor; a backslash near the end can push it past n, which the quote scanners and normal
    // clamp.
    int i = 0;
    BashState st;
    bool first;
    // Set by the keyword "function" so the next word on the line is styled as Title.
    bool expectTitle = false;
    QList<BashSpan> spans;

    void add(int start, int end, BashKind kind)
    {
        if (end > start)
            spans.append({start, end - start, kind});
    }

    // The whole body line, delimiter line included, is one String span; only an exact match after
    // optional leading tabs closes the document, so trailing spaces keep it open.
    void heredocLine()
    {
        const BashState::Heredoc &doc = st.heredocs.first();
        QStringView body = s;
        if (doc.stripTabs) {
            while (!body.isEmpty() && body.front() == u'\t')
                body = body.mid(1);
        }
        add(0, n, BashKind::String);
        if (body == doc.delimiter)
            st.heredocs.removeFirst();
    }

    // Clears the quote first so the scanner sets it again only when the quote stays open; the span
    // starts at column 0.
    void resumeQuote()
    {
        const BashState::Quote q = st.quote;
        st.quote = BashState::None;
        switch (q) {
        case BashState::Single: singleQuoted(0, false); break;
        case BashState::AnsiC: singleQuoted(0, true); break;
        case BashState::Double: doubleQuoted(0); break;
        case BashState::None: break;
        }
    }

    // Scans from i (inside the quote) to the closing quote; segStart is where
    // the string span begins.
    void singleQuoted(int segStart, bool escapes)
    {
        while (i < n) {
            // Only $'...' honours escapes, so an escaped quote does not close it there.
            if (escapes && s[i] == u'\\') {
                i += 2;
                continue;
            }
            if (s[i] == u'\'') {
                ++i;
                add(segStart, i, BashKind::String);
                return;
            }
            ++i;
        }
        // Unclosed: the rest of the line is String and the quote kind carries to the next line.
        i = n;
        add(segStart, n, BashKind::String);
        st.quote = escapes ? BashState::AnsiC : BashState::Single;
    }

    // Example: "a $HOME b" at 0 yields String [0,3), Variable [3,8), String [8,11); a bare $ stays
    // inside the string.
    void doubleQuoted(int segStart)
    {
        while (i < n) {
            const QChar c = s[i];
            if (c == u'\\') {
                i += 2;
                continue;
            }
            if (c == u'"') {
                ++i;
                add(segStart, i, BashKind::String);
                return;
            }
            if (c == u'$') {
                const int end = variableEnd(i);
                if (end > i) {
                    add(segStart, i, BashKind::String);
                    add(i, end, BashKind::Variable);
                    i = segStart = end;
                    continue;
                }
            }
            ++i;
        }
        i = n;
        add(segStart, n, BashKind::String);
        st.quote = BashState::Double;
    }

    // End of the expansion starting with the '$' at at, or at when none.
    int variableEnd(int at) const
    {
        if (at + 1 >= n)
            return at;
        const QChar c = s[at + 1];
        // Braces are counted from the '{', so "${x}" at 0 ends at 4; an unclosed brace runs to the
        // line end.
        if (c == u'{') {
            int depth = 0;
            for (int k = at + 1; k < n; ++k) {
                if (s[k] == u'{')
                    ++depth;
                else if (s[k] == u'}' && --depth == 0)
                    return k + 1;
            }
            return n;
        }
        // Only the "$(" itself is styled; the command inside is scanned normally.
        if (c == u'(')
            return at + 2;
        if (isIdentStart(c)) {
            int k = at + 2;
            while (k < n && isIdentChar(s[k]))
                ++k;
            return k;
        }
        if ((c.unicode() < 128 && c.isDigit()) || QStringView(u"@*#?$!-").contains(c))
            return at + 2;
        return at;
    }

    // A '#' inside a word, as in a#b, is not a comment.
    bool atWordStart(int at) const
    {
        return at == 0 || s[at - 1].isSpace() || isOperator(s[at - 1]);
    }

    // Example: "<<-'END'" records delimiter END with stripTabs and styles 'END', quotes included,
    // as String, leaving "<<" plain. With no name after it, only the two characters are skipped.
    void heredocOperator()
    {
        int j = i + 2;
        bool strip = false;
        if (j < n && s[j] == u'-') {
            strip = true;
            ++j;
        }
        while (j < n && (s[j] == u' ' || s[j] == u'\t'))
            ++j;
        const int tokenStart = j;
        QChar quote;
        if (j < n && (s[j] == u'\'' || s[j] == u'"'))
            quote = s[j++];
        const int nameStart = j;
        // A quoted name runs to the matching quote; an unquoted one stops at a word-breaking
        // character.
        while (j < n && !(quote.isNull() ? breaksWord(s[j]) : s[j] == quote))
            ++j;
        const int nameEnd = j;
        if (!quote.isNull() && j < n)
            ++j;
        if (nameEnd > nameStart) {
            st.heredocs.append({s.sliced(nameStart, nameEnd - nameStart).toString(), strip});
            add(tokenStart, j, BashKind::String);
            i = j;
        } else {
            i += 2;
        }
    }

    // Precedence: a pending function name, then keyword, built-in, true/false, number, and last
    // the "name ()" form; any other word gets no span.
    void word()
    {
        int j = i;
        while (j < n && !breaksWord(s[j]))
            ++j;
        const QStringView w = s.sliced(i, j - i);
        BashKind kind;
        bool styled = true;
        if (expectTitle) {
            kind = BashKind::Title;
            expectTitle = false;
        } else if (BashTokenizer::isKeyword(w)) {
            kind = BashKind::Keyword;
            expectTitle = w == u"function";
        } else if (BashTokenizer::isBuiltIn(w)) {
            kind = BashKind::BuiltIn;
        } else if (w == u"true" || w == u"false") {
            kind = BashKind::Literal;
        } else if (isNumber(w)) {
            kind = BashKind::Number;
        } else {
            styled = definesFunction(w, j);
            kind = BashKind::Title;
        }
        if (styled)
            add(i, j, kind);
        i = j;
    }

    // "name ()" at the start of a command defines a function.
    bool definesFunction(QStringView w, int after) const
    {
        if (w.isEmpty() || !isIdentStart(w.front()))
            return false;
        for (QChar c : w) {
            if (!isIdentChar(c) && c != u'-')
                return false;
        }
        int k = after;
        while (k < n && s[k] == u' ')
            ++k;
        // Only spaces may sit between name and "()", and the parentheses must touch: "greet () {"
        // qualifies, "greet ( )" does not.
        return k + 1 < n && s[k] == u'(' && s[k + 1] == u')';
    }

    void normal()
    {
        while (i < n) {
            const QChar c = s[i];
            if (c.isSpace()) {
                ++i;
            } else if (c == u'\\') {
                // Skips the escaped character unstyled, so an escaped quote or $ starts nothing.
                i += 2;
            } else if (c == u'#' && atWordStart(i)) {
                // Meta only for "#!" at column 0 of the first line; otherwise the rest of the line
                // is a Comment.
                add(i, n, first && i == 0 && i + 1 < n && s[i + 1] == u'!' ? BashKind::Meta : BashKind::Comment);
                i = n;
            } else if (c == u'\'') {
                const int start = i++;
                singleQuoted(start, false);
            } else if (c == u'"') {
                const int start = i++;
                doubleQuoted(start);
            } else if (c == u'$') {
                if (i + 1 < n && s[i + 1] == u'\'') {
                    const int start = i;
                    i += 2;
                    singleQuoted(start, true);
                } else {
                    const int end = variableEnd(i);
                    add(i, end, BashKind::Variable);
                    // A lone '$' adds no span (empty range) but still advances one character.
                    i = end > i ? end : i + 1;
                }
            } else if (c == u'<' && s.sliced(i).startsWith(u"<<<")) {
                i += 3;
            } else if (c == u'<' && s.sliced(i).startsWith(u"<<")) {
                heredocOperator();
            } else if (isOperator(c)) {
                ++i;
            } else {
                word();
            }
        }
        if (i > n)
            i = n;
    }
};

} // namespace

BashTokenizer::Result BashTokenizer::tokenizeLine(QStringView line, const BashState &state, bool firstLine)
{
    return Lexer(line, state, firstLine).run();
}

bool BashTokenizer::isKeyword(QStringView word)
{
    return inTable(kKeywords, word);
}

bool BashTokenizer::isBuiltIn(QStringView word)
{
    return inTable(kBuiltIns, word);
}

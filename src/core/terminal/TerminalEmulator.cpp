/*
 * Drives libvterm's state layer while keeping its own screen model in two LineRings: main with
 * scrollback and alternate without. Host bytes enter through write(), which passes complete UTF-8
 * to vterm_input_write. libvterm then calls the Callbacks trampolines, which change the active
 * ring, touch line generations and call markChanged(). After each batch, finishChange() turns the
 * pending flags into signals. Bytes that libvterm sends back collect in m_out and leave through
 * the output hook in flushOutput(); probe() diverts them to read modes that libvterm does not
 * expose. Combining clusters are stored once in m_clusters and referenced from cells by keys above
 * the Unicode range.
 */
#include "terminal/TerminalEmulator.h"

#include "app/Log.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <vterm.h>

namespace {

// Cluster keys start just past the last Unicode code point, so with kMaxClusters they run from
// 0x110000 to 0x11FFFF and never collide with a real character.
constexpr char32_t kClusterBase = 0x110000;
constexpr size_t kMaxClusters = 1 << 16;

TermColor toColor(const VTermColor *c, bool foreground)
{
    // Default colours map to the all-zero TermColor, which TermCell treats as the default.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(c) : VTERM_COLOR_IS_DEFAULT_BG(c))
        return TermColor();
    if (VTERM_COLOR_IS_INDEXED(c))
        return TermColor::palette(c->indexed.idx);
    return TermColor::rgb(c->rgb.red, c->rgb.green, c->rgb.blue);
}

void setFlag(quint16 &attrs, quint16 flag, bool on)
{
    attrs = on ? quint16(attrs | flag) : quint16(attrs & ~flag);
}

} // namespace

// Static trampolines from libvterm's C callbacks to the emulator.
struct TerminalEmulator::Callbacks {
    static TerminalEmulator *self(void *user) { return static_cast<TerminalEmulator *>(user); }

    static int putglyph(VTermGlyphInfo *info, VTermPos pos, void *user)
    {
        // Each handler's return value goes back to libvterm; 1 means the callback was handled.
        return self(user)->onPutGlyph(info->chars, info->width, pos.row, pos.col);
    }
    static int movecursor(VTermPos pos, VTermPos, int visible, void *user)
    {
        return self(user)->onMoveCursor(pos.row, pos.col, visible);
    }
    static int scrollrect(VTermRect r, int down, int right, void *user)
    {
        return self(user)->onScrollRect(r.start_row, r.end_row, r.start_col, r.end_col, down, right);
    }
    static int moverect(VTermRect d, VTermRect s, void *user)
    {
        return self(user)->onMoveRect(d.start_row, d.end_row, d.start_col, d.end_col, s.start_row, s.end_row, s.start_col,
                                      s.end_col);
    }
    static int erase(VTermRect r, int, void *user)
    {
        return self(user)->onErase(r.start_row, r.end_row, r.start_col, r.end_col);
    }
    static int initpen(void *user)
    {
        // Resets the pen to a zero cell, which means default colours and no attributes.
        self(user)->m_pen = TermCell();
        return 1;
    }
    static int setpenattr(VTermAttr attr, VTermValue *val, void *user)
    {
        TermCell &pen = self(user)->m_pen;
        switch (attr) {
        case VTERM_ATTR_BOLD: setFlag(pen.attrs, TermCell::Bold, val->boolean); break;
        case VTERM_ATTR_ITALIC: setFlag(pen.attrs, TermCell::Italic, val->boolean); break;
        case VTERM_ATTR_BLINK: setFlag(pen.attrs, TermCell::Blink, val->boolean); break;
        case VTERM_ATTR_REVERSE: setFlag(pen.attrs, TermCell::Inverse, val->boolean); break;
        case VTERM_ATTR_STRIKE: setFlag(pen.attrs, TermCell::Strike, val->boolean); break;
        case VTERM_ATTR_UNDERLINE:
            // A single underline sets Underline, any higher style sets DoubleUnderline, and
            // underline off clears both.
            setFlag(pen.attrs, TermCell::Underline, val->number == VTERM_UNDERLINE_SINGLE);
            setFlag(pen.attrs, TermCell::DoubleUnderline, val->number > VTERM_UNDERLINE_SINGLE);
            break;
        case VTERM_ATTR_FOREGROUND: pen.fg = toColor(&val->color, true); break;
        case VTERM_ATTR_BACKGROUND: pen.bg = toColor(&val->color, false); break;
        default: break;
        }
        return 1;
    }
    static int settermprop(VTermProp prop, VTermValue *val, void *user)
    {
        TerminalEmulator *t = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: t->m_cursorVisible = val->boolean; break;
        case VTERM_PROP_CURSORBLINK: t->m_cursorBlink = val->boolean; break;
        case VTERM_PROP_CURSORSHAPE: t->m_cursorShape = val->number; break;
        case VTERM_PROP_REVERSE: t->m_reverseVideo = val->boolean; break;
        case VTERM_PROP_ALTSCREEN:
            if (t->m_altActive != bool(val->boolean)) {
                t->m_altActive = val->boolean;
                // The tracked autowrap row belongs to the buffer being left, so it is forgotten on
                // every screen switch.
                t->m_wrapRow = -1;
                t->m_modesChanged = true;
            }
            break;
        case VTERM_PROP_MOUSE: {
            const auto mode = val->number == VTERM_PROP_MOUSE_CLICK ? MouseMode::Click
                              : val->number == VTERM_PROP_MOUSE_DRAG ? MouseMode::Drag
                              : val->number == VTERM_PROP_MOUSE_MOVE ? MouseMode::Move
                                                                     : MouseMode::None;
            if (mode != t->m_mouseMode) {
                t->m_mouseMode = mode;
                t->m_modesChanged = true;
            }
            break;
        }
        case VTERM_PROP_TITLE: {
            // A null string is treated as an empty title, and titleChanged is emitted only when
            // the text differs.
            const QString title = QString::fromUtf8(val->string ? val->string : "");
            if (title != t->m_title) {
                t->m_title = title;
                emit t->titleChanged(title);
            }
            break;
        }
        default: break;
        }
        // Every property callback marks a change, including properties this switch ignores.
        t->markChanged();
        return 1;
    }
    static int bell(void *user)
    {
        emit self(user)->bell();
        return 1;
    }
    static int resize(int rows, int cols, VTermPos *delta, void *user)
    {
        return self(user)->onResize(rows, cols, &delta->row, &delta->col);
    }
    // Line info is ignored; the wrapped flag is derived in onPutGlyph instead.
    static int setlineinfo(int, const VTermLineInfo *, const VTermLineInfo *, void *) { return 1; }

    static void output(const char *s, size_t len, void *user)
    {
        // While probe() runs, output goes to its capture buffer; otherwise it is queued in m_out
        // until flushOutput().
        TerminalEmulator *t = self(user);
        (t->m_captureOut ? *t->m_captureOut : t->m_out).append(s, qsizetype(len));
    }

    static const VTermStateCallbacks *table()
    {
        // Positional aggregate initialisation, so the order must follow the fields of
        // VTermStateCallbacks.
        static const VTermStateCallbacks t = {
            putglyph, movecursor, scrollrect, moverect, erase,       initpen,
            setpenattr, settermprop, bell,   resize,   setlineinfo,
        };
        return &t;
    }
};

// Sizes are clamped to at least one column and one row and to non-negative scrollback; the
// alternate ring never has scrollback.
TerminalEmulator::TerminalEmulator(int cols, int rows, int scrollbackLines, QObject *parent)
    : QObject(parent),
      m_main(std::max(cols, 1), std::max(rows, 1), std::max(scrollbackLines, 0)),
      m_alt(std::max(cols, 1), std::max(rows, 1), 0),
      m_cols(std::max(cols, 1)),
      m_rows(std::max(rows, 1)),
      m_scrollback(std::max(scrollbackLines, 0))
{
    m_vt = vterm_new(m_rows, m_cols);
    vterm_set_utf8(m_vt, 1);
    vterm_output_set_callback(m_vt, Callbacks::output, this);
    m_state = vterm_obtain_state(m_vt);
    vterm_state_set_callbacks(m_state, Callbacks::table(), this);
    vterm_state_reset(m_state, 1);
    // The hard reset above fires state callbacks that mark changes; clearing the flag keeps
    // construction from reporting a content change.
    m_changed = false;
}

TerminalEmulator::~TerminalEmulator()
{
    vterm_free(m_vt);
}

// ---- output of the host --------------------------------------------------

// Length of an incomplete UTF-8 sequence at the end of [bytes, bytes+len),
// 0 when the data ends on a sequence boundary (or with a malformed byte).
static qsizetype incompleteUtf8Tail(const char *bytes, qsizetype len)
{
    // For data ending in E2 82, the first two bytes of a three-byte sequence, back 1 is a
    // continuation byte, and back 2 is a lead needing 3, so 2 bytes are held back. For E2 82 AC
    // the lead is found at back 3 and needs exactly 3, so nothing is held.
    for (qsizetype back = 1; back <= 3 && back <= len; ++back) {
        const auto b = uchar(bytes[len - back]);
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the lead
        const int need = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        // ASCII and malformed leads give need 1, which is never greater than back, so nothing is
        // held.
        return need > back ? back : 0;
    }
    return 0;
}

void TerminalEmulator::write(const char *bytes, qsizetype len)
{
    // libvterm decodes each block on its own; a code point split between two
    // blocks is joined here by holding its first bytes back.
    if (!m_utf8Tail.isEmpty() && len > 0) {
        // The held bytes are put in front of the new data, and the tail is recomputed over the
        // joined buffer.
        QByteArray joined = std::exchange(m_utf8Tail, QByteArray());
        joined.append(bytes, len);
        const qsizetype keep = incompleteUtf8Tail(joined.constData(), joined.size());
        m_utf8Tail = joined.right(keep);
        vterm_input_write(m_vt, joined.constData(), size_t(joined.size() - keep));
    } else if (len > 0) {
        const qsizetype keep = incompleteUtf8Tail(bytes, len);
        m_utf8Tail = QByteArray(bytes + len - keep, keep);
        vterm_input_write(m_vt, bytes, size_t(len - keep));
    }
    // Replies produced while parsing are sent before the change signals are emitted.
    flushOutput();
    finishChange();
}

void TerminalEmulator::write(const QByteArray &bytes)
{
    write(bytes.constData(), bytes.size());
}

void TerminalEmulator::write(const QString &text)
{
    write(text.toUtf8());
}

void TerminalEmulator::clearBuffer()
{
    markChanged();
    // Clears with a default cell, not with the current background that blankCell() would use.
    active().clear(TermCell(), m_generation);
    m_wrapRow = -1;
    finishChange();
}

void TerminalEmulator::setCursorPosition(int col, int row)
{
    // Row and column are clamped to the screen, made 1-based and fed through write() as a
    // cursor-position sequence, so libvterm's state moves the cursor. For example, col 0 and row 0
    // become "1;1".
    const QByteArray seq = "\x1b[" + QByteArray::number(std::clamp(row, 0, m_rows - 1) + 1) + ';'
                           + QByteArray::number(std::clamp(col, 0, m_cols - 1) + 1) + 'H';
    write(seq);
}

void TerminalEmulator::resize(int cols, int rows, int pixelWidth, int pixelHeight)
{
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    if (cols != m_cols || rows != m_rows) {
        vterm_set_size(m_vt, rows, cols); // calls onResize()
        // libvterm keeps a scroll region's top (and left margin) beyond a
        // smaller screen and then scrolls with negative sizes; start with
        // full-screen margins, as xterm does after a resize. DECSC/DECRC keep
        // the cursor where it was.
        static const char resetMargins[] = "\x1b" "7\x1b[r\x1b[?69h\x1b[s\x1b[?69l\x1b" "8";
        // sizeof counts the terminating NUL, hence the minus one.
        vterm_input_write(m_vt, resetMargins, sizeof resetMargins - 1);
        flushOutput();
        finishChange();
    }
    // The hook runs even when the cell size did not change, for example when only the pixel size
    // changed.
    if (m_resizeHook)
        m_resizeHook(cols, rows, pixelWidth, pixelHeight);
}

// ---- modes -------------------------------------------------------------

QByteArray TerminalEmulator::probe(const std::function<void()> &fn) const
{
    // libvterm keeps these modes private; ask its keyboard layer what it
    // would send and throw the bytes away.
    auto *self = const_cast<TerminalEmulator *>(this);
    QByteArray captured;
    // The capture pointer is set only while fn runs; the output callback checks it on every write.
    self->m_captureOut = &captured;
    fn();
    self->m_captureOut = nullptr;
    return captured;
}

bool TerminalEmulator::bracketedPaste() const
{
    // Starting a paste produces bytes only when bracketed paste mode is on.
    return !probe([this] { vterm_keyboard_start_paste(m_vt); }).isEmpty();
}

bool TerminalEmulator::applicationCursorKeys() const
{
    return probe([this] { vterm_keyboard_key(m_vt, VTERM_KEY_UP, VTERM_MOD_NONE); }) == "\x1bOA";
}

QPoint TerminalEmulator::cursorPosition() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    // libvterm's cursor is clamped into the current screen before it is returned.
    return QPoint(std::clamp(pos.col, 0, m_cols - 1), std::clamp(pos.row, 0, m_rows - 1));
}

// ---- output to the host -------------------------------------------------

void TerminalEmulator::flushOutput()
{
    if (m_out.isEmpty())
        return;
    // m_out is emptied before the hook runs, so bytes appended during the hook wait for the next
    // flush.
    const QByteArray out = std::exchange(m_out, QByteArray());
    if (m_outputHook)
        m_outputHook(out);
}

void TerminalEmulator::sendBytes(const QByteArray &bytes)
{
    m_out.append(bytes);
    flushOutput();
}

void TerminalEmulator::paste(const QString &text)
{
    QString t = text;
    // CRLF is replaced first so that "a\r\nb" becomes "a\rb" and not "a\r\rb".
    t.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QByteArray bytes = t.toUtf8();
    if (!bracketedPaste()) {
        sendBytes(bytes);
        return;
    }
    // The pasted text must not be able to end the paste early (and so run
    // commands of its own): remove the markers, again until none is left,
    // since removing one can join the pieces of another.
    static const QByteArray start("\x1b[200~"), end("\x1b[201~");
    // For example, in "\x1b[20\x1b[201~0~" the first pass removes the inner end marker and joins a
    // new start marker, which the second pass removes.
    for (;;) {
        const qsizetype before = bytes.size();
        bytes.replace(start, QByteArray());
        bytes.replace(end, QByteArray());
        if (bytes.size() == before)
            break;
    }
    sendBytes(start + bytes + end);
}

void TerminalEmulator::sendText(const QString &text)
{
    sendBytes(text.toUtf8());
}

// ---- change notification ------------------------------------------------

void TerminalEmulator::finishChange()
{
    // modesChanged is emitted before contentChanged, and each only when its flag was set since the
    // last call.
    if (m_modesChanged) {
        m_modesChanged = false;
        emit modesChanged();
    }
    if (m_changed) {
        m_changed = false;
        emit contentChanged();
    }
}

TermCell TerminalEmulator::blankCell() const
{
    TermCell c;
    c.bg = m_pen.bg; // erased cells take the current background
    return c;
}

char32_t TerminalEmulator::clusterKey(const uint32_t *chars, int n)
{
    // The full code point sequence is the lookup key, so a repeated cluster reuses its existing
    // key.
    const QString key = QString::fromUcs4(reinterpret_cast<const char32_t *>(chars), n);
    auto it = m_clusterIndex.constFind(key);
    if (it != m_clusterIndex.constEnd())
        return it.value();
    // Returning 0 tells onPutGlyph that no key was made, so it leaves the Cluster flag unset.
    if (m_clusters.size() >= kMaxClusters)
        return 0; // table full: the caller keeps the base character only
    // The key is the base plus the table index; for example, the third cluster stored gets
    // 0x110002.
    const char32_t k = kClusterBase + char32_t(m_clusters.size());
    m_clusters.emplace_back(reinterpret_cast<const char32_t *>(chars), size_t(n));
    m_clusterIndex.insert(key, k);
    return k;
}

// ---- libvterm state callbacks ---------------------------------------------

int TerminalEmulator::onPutGlyph(const uint32_t *chars, int width, int row, int col)
{
    // Glyphs outside the screen are ignored, but still reported to libvterm as handled.
    if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
        return 1;
    markChanged();
    TermLine &line = active().screen(row);
    TermCell *cells = line.mutableCells().data();

    // A glyph at column 0 right after one that filled the previous row's last
    // column continues that row (autowrap).
    if (col == 0)
        line.setWrapped(m_wrapRow >= 0 && m_wrapRow == row - 1 && m_wrapEnd + width > m_cols);
    // These record where this glyph ended. With 80 columns and a glyph ending at column 79 (so
    // m_wrapEnd is 79), a width-2 glyph at column 0 of the next row gives 79 + 2 > 80, so the row
    // is marked wrapped.
    m_wrapRow = row;
    m_wrapEnd = col + width;

    // Overwriting half of a double-width character blanks its other half.
    const int end = std::min(col + std::max(width, 1), m_cols);
    // Writing over the right half of a wide character blanks its left half.
    if (cells[col].attrs & TermCell::WideTail && col > 0)
        cells[col - 1] = blankCell();
    // If the last cell written was the left half of a wide character, its tail in the next column
    // is blanked.
    if (cells[end - 1].attrs & TermCell::Wide && end < m_cols)
        cells[end] = blankCell();

    TermCell &c = cells[col];
    c = m_pen;
    char32_t ch = chars[0];
    // chars is read as a zero-terminated list of at most 16 code points; more than one code point
    // makes a cluster.
    if (chars[1] != 0) {
        int n = 1;
        while (n < 16 && chars[n])
            ++n;
        if (const char32_t k = clusterKey(chars, n)) {
            ch = k;
            c.attrs |= TermCell::Cluster;
        }
    }
    // Surrogates and values above U+10FFFF become U+FFFD; cluster keys are exempt because they lie
    // above that range on purpose.
    if (!(c.attrs & TermCell::Cluster) && ((ch >= 0xD800 && ch < 0xE000) || ch > 0x10FFFF))
        ch = 0xFFFD;
    c.ch = ch;
    // A wide glyph in the last column gets neither the Wide flag nor a tail cell.
    if (width == 2 && col + 1 < m_cols) {
        c.attrs |= TermCell::Wide;
        TermCell &tail = cells[col + 1];
        tail = m_pen;
        tail.attrs |= TermCell::WideTail;
    }
    // Cells that are written lose any highlight they had.
    if (line.hasHighlight())
        line.clearHighlight(col, end);
    line.touch(m_generation);
    return 1;
}

int TerminalEmulator::onMoveCursor(int row, int col, bool visible)
{
    // The state reports the cursor after each run of text; a cursor still
    // where the last glyph left it means an autowrap may follow.
    if (m_wrapRow >= 0 && !(row == m_wrapRow && col == std::min(m_wrapEnd, m_cols - 1)))
        m_wrapRow = -1;
    m_cursorVisible = visible;
    markChanged();
    return 1;
}

int TerminalEmulator::onScrollRect(int startRow, int endRow, int startCol, int endCol, int down, int right)
{
    if (startCol != 0 || endCol != m_cols || right != 0)
        return 0; // partial width: libvterm moves and erases cells through moverect/erase
    markChanged();
    startRow = std::max(startRow, 0);
    endRow = std::min(endRow, m_rows);
    if (startRow >= endRow)
        return 1;
    const int height = endRow - startRow;
    const TermCell blank = blankCell();
    // Each pushBlank moves the top screen line into scrollback and shifts the whole screen up.
    // With 24 rows, region [0, 20) and down 2, the blanks end up at rows 22 and 23. Rotating rows
    // [18, 24) down by 2 moves them to rows 18 and 19 and puts the old rows 20 to 23 back in
    // place.
    if (down > 0 && startRow == 0 && !m_altActive) {
        // Lines leaving the top of the main screen go to the scrollback.
        const int n = std::min(down, height);
        for (int i = 0; i < n; ++i)
            m_main.pushBlank(blank, m_generation);
        if (endRow < m_rows) // rows below the region stay where they were
            m_main.rotateRows(endRow - n, m_rows, -n);
    } else {
        active().scrollRows(startRow, endRow, down, blank, m_generation);
    }
    // The tracked wrap row moves with the scrolled content and is forgotten once it leaves the
    // region.
    if (m_wrapRow >= startRow && m_wrapRow < endRow) {
        m_wrapRow -= down;
        if (m_wrapRow < startRow || m_wrapRow >= endRow)
            m_wrapRow = -1;
    }
    return 1;
}

int TerminalEmulator::onMoveRect(int dRow0, int dRow1, int dCol0, int dCol1, int sRow0, int sRow1, int sCol0, int)
{
    markChanged();
    LineRing &ring = active();
    const int h = dRow1 - dRow0;
    // libvterm can hand out rectangles beyond the screen (a scroll region
    // left over from a larger size); only the part inside is moved.
    const int w = std::min({dCol1 - dCol0, m_cols - dCol0, m_cols - sCol0});
    if (w <= 0 || dCol0 < 0 || sCol0 < 0)
        return 1;
    auto copyRow = [&](int i) {
        if (sRow0 + i < 0 || sRow0 + i >= m_rows || dRow0 + i < 0 || dRow0 + i >= m_rows)
            return;
        TermLine &src = ring.screen(sRow0 + i);
        TermLine &dst = ring.screen(dRow0 + i);
        const TermCell *s = src.cells() + sCol0;
        TermCell *d = dst.mutableCells().data() + dCol0;
        // memmove rather than memcpy because the source and destination can be the same line when
        // a move is horizontal.
        std::memmove(static_cast<void *>(d), s, size_t(w) * sizeof(TermCell));
        // The repair range reaches one column past each edge, to catch wide characters split at
        // either boundary.
        repairWideCells(dst, dCol0 - 1, dCol0 + w + 1);
        dst.clearHighlight(dCol0, dCol0 + w);
        dst.touch(m_generation);
    };
    // When the destination lies below the source, rows are copied bottom-up so that no source row
    // is overwritten before it is read.
    if (dRow0 > sRow0) {
        for (int i = h - 1; i >= 0; --i)
            copyRow(i);
    } else {
        for (int i = 0; i < h; ++i)
            copyRow(i);
    }
    (void)sRow1;
    return 1;
}

// Blanks halves of double-width characters in columns [from, to) that lost
// their other half (cells moved in or out of a part of the line).
void TerminalEmulator::repairWideCells(TermLine &line, int from, int to)
{
    TermCell *cells = line.mutableCells().data();
    const int n = line.size();
    from = std::max(from, 0);
    to = std::min(to, n);
    for (int c = from; c < to; ++c) {
        // A Wide cell without a tail after it, or a tail without a Wide cell before it, is
        // blanked.
        if ((cells[c].attrs & TermCell::Wide) && !(c + 1 < n && (cells[c + 1].attrs & TermCell::WideTail)))
            cells[c] = blankCell();
        else if ((cells[c].attrs & TermCell::WideTail) && !(c > 0 && (cells[c - 1].attrs & TermCell::Wide)))
            cells[c] = blankCell();
    }
}

int TerminalEmulator::onErase(int startRow, int endRow, int startCol, int endCol)
{
    markChanged();
    LineRing &ring = active();
    const TermCell blank = blankCell();
    startCol = std::max(startCol, 0);
    endCol = std::min(endCol, m_cols);
    if (startCol >= endCol)
        return 1;
    for (int r = std::max(startRow, 0); r < std::min(endRow, m_rows); ++r) {
        TermLine &line = ring.screen(r);
        TermCell *cells = line.mutableCells().data();
        // An erase that starts on a tail blanks its left half, and a tail just past the end loses
        // its erased left half and is blanked as well.
        if (startCol > 0 && startCol < m_cols && (cells[startCol].attrs & TermCell::WideTail))
            cells[startCol - 1] = blank;
        if (endCol < m_cols && (cells[endCol].attrs & TermCell::WideTail))
            cells[endCol] = blank;
        std::fill(cells + startCol, cells + endCol, blank);
        // Only a full-width erase also clears the wrapped flag and all highlights.
        if (startCol == 0 && endCol == m_cols) {
            line.setWrapped(false);
            line.clearAllHighlight();
        } else {
            line.clearHighlight(startCol, endCol);
        }
        line.touch(m_generation);
    }
    return 1;
}

int TerminalEmulator::onResize(int rows, int cols, int *deltaRow, int *deltaCol)
{
    markChanged();
    const TermCell blank;
    // Read before m_rows changes, so it is clamped to the old screen.
    const int cursorRow = cursorPosition().y();
    // Returns how far the line at `keepRow` moved on the screen.
    auto adjust = [&](LineRing &ring, int keepRow) {
        const int oldRows = ring.rows();
        const int top = ring.firstScreenLine();
        const quint64 dropped = ring.dropped();
        // Shrinking: first give up blank lines below the cursor; the rest of
        // the difference moves top lines into the scrollback. Growing pulls
        // lines back from the scrollback, then adds blank lines below.
        int drop = oldRows - rows;
        int bottom = oldRows - 1;
        // For example, going from 24 to 20 rows with the cursor on row 10 and the last three rows
        // blank pops 3 lines, leaving drop 1. The resize then moves one top line into scrollback,
        // and the function returns -1.
        while (drop > 0 && bottom > keepRow && ring.at(top + bottom).usedLength() == 0) {
            ring.popBack();
            --bottom;
            --drop;
        }
        // The cursor line must stay on the screen: if it is near the top,
        // lines below it are given up as well.
        while (drop > keepRow && bottom > keepRow) {
            ring.popBack();
            --bottom;
            --drop;
        }
        ring.resize(cols, rows, blank, m_generation);
        // Subtracting the lines the ring dropped keeps the delta right when the capacity shrinks
        // and old indices shift.
        return top - int(ring.dropped() - dropped) - ring.firstScreenLine();
    };
    auto lastUsedRow = [](LineRing &ring) {
        int r = ring.rows() - 1;
        // Returns 0 when the whole screen is blank.
        while (r > 0 && ring.screen(r).usedLength() == 0)
            --r;
        return r;
    };
    // The active buffer keeps the cursor's row on screen; the inactive buffer keeps its last
    // non-blank row instead.
    const int mainDelta = adjust(m_main, m_altActive ? lastUsedRow(m_main) : cursorRow);
    const int altDelta = adjust(m_alt, m_altActive ? cursorRow : lastUsedRow(m_alt));
    m_cols = cols;
    m_rows = rows;
    m_wrapRow = -1;
    *deltaRow = m_altActive ? altDelta : mainDelta;
    *deltaCol = 0;
    return 1;
}

// ---- buffer access --------------------------------------------------------

QString TerminalEmulator::cellText(const TermCell &cell) const
{
    if (cell.attrs & TermCell::Cluster) {
        // A cluster key maps back to its table index; an index outside the table falls through to
        // the single code point path.
        const size_t i = cell.ch - kClusterBase;
        if (i < m_clusters.size())
            return QString::fromUcs4(m_clusters[i].data(), qsizetype(m_clusters[i].size()));
    }
    // Blank cells render as a space.
    if (cell.ch == 0)
        return QStringLiteral(" ");
    return QString::fromUcs4(&cell.ch, 1);
}

QString TerminalEmulator::lineText(int index, std::vector<int> *cellColumns) const
{
    QString out;
    if (cellColumns)
        cellColumns->clear();
    if (index < 0 || index >= lineCount())
        return out;
    const TermLine &l = line(index);
    const TermCell *cells = l.cells();
    int n = l.usedLength();
    // Trailing spaces are trimmed as well; usedLength only stops at cells with ch 0.
    while (n > 0 && cells[n - 1].ch == U' ')
        --n;
    out.reserve(n);
    for (int col = 0; col < n; ++col) {
        const TermCell &c = cells[col];
        if (c.attrs & TermCell::WideTail)
            continue;
        const qsizetype before = out.size();
        // BMP characters that are not clusters are appended directly as one UTF-16 unit.
        if (c.ch != 0 && c.ch < 0x10000 && !(c.attrs & TermCell::Cluster))
            out.append(QChar(char16_t(c.ch)));
        else
            out.append(cellText(c));
        // One entry per UTF-16 unit produced, so a surrogate pair or cluster repeats its column
        // and a wide tail adds none. For example, "a" at column 0, a wide character at columns 1
        // and 2, and "b" at column 3 give the columns {0, 1, 3}.
        if (cellColumns)
            cellColumns->insert(cellColumns->end(), size_t(out.size() - before), col);
    }
    return out;
}

QString TerminalEmulator::text(int startLine, int startCol, int endLine, int endCol) const
{
    QString out;
    startLine = std::max(startLine, 0);
    endLine = std::min(endLine, lineCount() - 1);
    for (int i = startLine; i <= endLine; ++i) {
        const TermLine &l = line(i);
        // Lines are joined with a newline unless the later line continues the earlier one through
        // wrapping.
        if (i > startLine && !l.wrapped())
            out.append(QLatin1Char('\n'));
        const int from = i == startLine ? std::max(startCol, 0) : 0;
        int used = l.usedLength();
        while (used > 0 && l.cells()[used - 1].ch == U' ')
            --used;
        // endCol is inclusive; on other lines the copy runs to the last non-space cell.
        const int to = std::min(i == endLine ? endCol + 1 : l.size(), used);
        for (int col = from; col < to; ++col) {
            const TermCell &c = l.cells()[col];
            if (!(c.attrs & TermCell::WideTail))
                out.append(cellText(c));
        }
    }
    return out;
}

// ---- highlight ------------------------------------------------------------

void TerminalEmulator::setHighlight(int lineIndex, int fromCol, int toCol, QRgb rgb)
{
    if (lineIndex < 0 || lineIndex >= lineCount())
        return;
    TermLine &l = active().at(lineIndex);
    l.setHighlight(fromCol, toCol, rgb);
    // The generation is raised first, so the touched line reads as changed since the last pass.
    l.touch(++m_generation);
}

int TerminalEmulator::highlightMatches(const QRegularExpression &re, QRgb rgb)
{
    if (!re.isValid())
        return 0;
    int matches = 0;
    std::vector<int> cols;
    // One generation is shared by every line touched in this pass.
    ++m_generation;
    for (int i = 0; i < lineCount(); ++i) {
        const QString t = lineText(i, &cols);
        if (t.isEmpty())
            continue;
        TermLine &l = active().at(i);
        auto it = re.globalMatch(t);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // Empty matches are skipped; they would index past the column map.
            if (m.capturedLength() == 0)
                continue;
            const int from = cols[size_t(m.capturedStart())];
            const int last = cols[size_t(m.capturedEnd() - 1)];
            // Match offsets are UTF-16 positions mapped back to columns. The end extends by the
            // last cell's width, so a wide character at column 5 highlights up to column 7.
            l.setHighlight(from, last + l.cells()[last].width(), rgb);
            l.touch(m_generation);
            ++matches;
        }
    }
    return matches;
}

void TerminalEmulator::clearHighlight(int lineIndex)
{
    if (lineIndex < 0 || lineIndex >= lineCount())
        return;
    TermLine &l = active().at(lineIndex);
    if (l.hasHighlight()) {
        l.clearAllHighlight();
        l.touch(++m_generation);
    }
}

void TerminalEmulator::clearHighlights()
{
    ++m_generation;
    // Clears both rings, not only the active one.
    for (LineRing *ring : {&m_main, &m_alt}) {
        for (int i = 0; i < ring->count(); ++i) {
            TermLine &l = ring->at(i);
            if (l.hasHighlight()) {
                l.clearAllHighlight();
                l.touch(m_generation);
            }
        }
    }
}

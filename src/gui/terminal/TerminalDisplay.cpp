/*
 * Draws a TerminalEmulator's lines into a widget and turns keyboard, input method, mouse, wheel
 * and pinch input into terminal input, scrolling, selection and zoom. Output never repaints
 * directly: contentChanged schedules a single-shot frame timer, and frame compares each visible
 * row with the m_painted record left by paintEvent to repaint only changed rows. Scroll anchor and
 * selection are kept as absolute line numbers, buffer index plus droppedLines, so they stay on the
 * same text as old lines leave the buffer. A finished selection opens the SelectionToolbar, whose
 * buttons call back into copy, paste and selectAll.
 */
#include "terminal/TerminalDisplay.h"

#include "app/Log.h"
#include "settings/Appearance.h"
#include "terminal/SelectionToolbar.h"
#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalRowPainter.h"

#include <QClipboard>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

namespace {

// Normal spacing between frames, about 60 per second.
constexpr int kFrameMs = 16;
// While output keeps coming, frames are spaced a little further apart so that
// drawing takes less of the time the emulator needs to keep up.
constexpr int kStreamFrameMs = 25;
// Output arriving less than this long after the last frame counts as streaming and gets the wider
// spacing.
constexpr int kStreamGapMs = 50;
// Drag auto-scroll jumps 7 lines at most once per 177 ms, and its trigger zones are 7 line heights
// deep at the top and bottom.
constexpr int kAutoScrollLines = 7;
constexpr int kAutoScrollMs = 177;
// Lines scrolled per wheel notch of 120 angle units.
constexpr int kWheelLinesPerStep = 3;
// Pinch zoom applies only sizes between 7 and 17; the size grows as the scale raised to 0.3, so
// doubling the pinch scale multiplies the size by about 1.23.
constexpr double kPinchMin = 7;
constexpr double kPinchMax = 17;
constexpr double kPinchExponent = 0.3;

// Word characters for double-click selection: anything but NUL, space, tab and the listed quotes,
// brackets and separators. Characters above U+FFFF always count as word characters, since they do
// not fit the 16-bit QChar checked against the separator list.
bool isWordChar(char32_t ch)
{
    if (ch == 0 || ch == U' ' || ch == U'\t')
        return false;
    static const QString separators = QStringLiteral("\"'`()[]{}<>|;,");
    return ch > 0xFFFF || !separators.contains(QChar(char16_t(ch)));
}

} // namespace

TerminalDisplay::TerminalDisplay(TerminalEmulator *terminal, QWidget *parent) : QWidget(parent), m_term(terminal)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Key compression off, so each key press reaches keyPressEvent as its own event instead of
    // being merged with the ones queued after it.
    setAttribute(Qt::WA_KeyCompression, false);
    setCursor(Qt::IBeamCursor);
    // Pinch gestures arrive as Gesture events, handled in event() through handlePinch.
    grabGesture(Qt::PinchGesture);

    Appearance &look = Appearance::instance();
    // The text size starts at the style's and afterwards changes only by zooming.
    m_font.set(look.terminalStyle(), look.terminalStyle().fontSize);
    applyTheme();
    applyOpacity();
    connect(&look.terminalTheme, &Observable::changed, this, &TerminalDisplay::applyTheme);
    connect(&look.terminalBackgroundOpacity, &Observable::changed, this, &TerminalDisplay::applyOpacity);

    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &TerminalDisplay::frame);
    connect(m_term, &TerminalEmulator::contentChanged, this, &TerminalDisplay::onContentChanged);
    connect(m_term, &TerminalEmulator::modesChanged, this, &TerminalDisplay::onModesChanged);
    // m_altShown starts in step with the terminal, so the first onContentChanged does not treat
    // the current screen as a switch.
    m_altShown = m_term->altScreen();
    // Applies the initial mouse mode and schedules the first frame.
    onModesChanged();
}

TerminalDisplay::~TerminalDisplay() = default;

// ---- appearance ---------------------------------------------------------------

void TerminalDisplay::applyTheme()
{
    m_colors.setTheme(Appearance::instance().terminalTheme());
    applyOpacity();
}

void TerminalDisplay::applyOpacity()
{
    // The widget declares opaque painting only when the user opacity is 1 and the theme background
    // has full alpha; otherwise Qt must draw what lies behind it first.
    m_opacity = std::clamp(Appearance::instance().terminalBackgroundOpacity(), 0.0, 1.0);
    const bool opaque = m_opacity >= 1.0 && qAlpha(m_colors.theme().background) == 255;
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    fullRepaint();
}

void TerminalDisplay::setFontSize(double size)
{
    // Sizes below 1 are raised to 1; an unchanged size returns early without resizing the grid or
    // emitting.
    size = std::max(1.0, size);
    if (size == m_font.size())
        return;
    // The font is rebuilt from the current style at the new size; the style's own size is only
    // read at construction.
    m_font.set(Appearance::instance().terminalStyle(), size);
    updateGrid();
    updateGeometry();
    // A visible toolbar is placed again, since every cell moved with the new cell size.
    if (m_toolbar && m_toolbar->isVisible())
        showToolbar();
    emit fontSizeChanged(size);
}

std::optional<double> TerminalDisplay::pinchedSize(double startSize, double scale)
{
    // The negated test also rejects NaN, which a plain scale <= 0 check would let through.
    if (!(scale > 0))
        return std::nullopt;
    // E.g. start 12 at scale 2 gives 12 x 2^0.3, about 14.77, which is returned; scale 4 gives
    // about 18.19, outside the range, so the caller keeps the current size.
    const double size = startSize * std::pow(scale, kPinchExponent);
    if (size < kPinchMin || size > kPinchMax)
        return std::nullopt;
    return size;
}

QSize TerminalDisplay::gridFor(QSize widgetSize) const
{
    const double w = widgetSize.width() - Margins.left() - Margins.right();
    const double h = widgetSize.height() - Margins.top() - Margins.bottom();
    // Rounds down and never below one cell; e.g. if the margins add up to 16 and cells are 8.5 px
    // wide, an 800 px width gives floor(784 / 8.5) = 92 columns.
    return {std::max(1, int(std::floor(w / m_font.cellWidth()))), std::max(1, int(std::floor(h / m_font.lineHeight())))};
}

QSize TerminalDisplay::sizeHint() const
{
    // Room for 80 x 24 cells, each total rounded up, plus the margins.
    return {int(std::ceil(80 * m_font.cellWidth())) + Margins.left() + Margins.right(),
            int(std::ceil(24 * m_font.lineHeight())) + Margins.top() + Margins.bottom()};
}

QSize TerminalDisplay::minimumSizeHint() const
{
    // At least 10 columns by 2 rows plus the margins.
    return {int(std::ceil(10 * m_font.cellWidth())) + Margins.left() + Margins.right(),
            int(std::ceil(2 * m_font.lineHeight())) + Margins.top() + Margins.bottom()};
}

void TerminalDisplay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateGrid();
}

void TerminalDisplay::updateGrid()
{
    if (!m_term)
        return;
    const QSize grid = gridFor(size());
    // The terminal is resized only when the grid changes; the pixel size passed is the grid area
    // alone, without margins or leftover fractions of a cell.
    if (grid.width() != m_term->columns() || grid.height() != m_term->rows()) {
        // Hidden first, since its position refers to the old grid.
        hideToolbar();
        m_term->resize(grid.width(), grid.height(), int(grid.width() * m_font.cellWidth()),
                       int(grid.height() * m_font.lineHeight()));
    }
    // Repaints even when the grid is unchanged, since the widget size itself changed.
    fullRepaint();
}

// ---- buffer positions -----------------------------------------------------------

qint64 TerminalDisplay::absoluteLine(int index) const
{
    // Absolute numbers count the lines already dropped from the buffer, so they keep naming the
    // same text; e.g. with 100 lines dropped, index 5 is absolute 105.
    return qint64(m_term->droppedLines()) + index;
}

int TerminalDisplay::bufferIndex(qint64 absolute) const
{
    // The inverse of absoluteLine, clamped to -1..lineCount: -1 means the line has been dropped,
    // lineCount means past the end; e.g. absolute 105 with 103 dropped gives index 2.
    return int(std::clamp<qint64>(absolute - qint64(m_term->droppedLines()), -1, m_term->lineCount()));
}

int TerminalDisplay::visibleRows() const
{
    return m_term->rows();
}

int TerminalDisplay::topLine() const
{
    if (!m_term)
        return 0;
    const int first = m_term->firstScreenLine();
    // Without an anchor the view follows the live screen, whose first line is the top.
    if (!m_anchor)
        return first;
    // An anchor pins the top to an absolute line, clamped so a dropped anchor line gives 0 and the
    // view never goes past the live screen.
    return std::clamp(bufferIndex(*m_anchor), 0, first);
}

int TerminalDisplay::scrollOffset() const
{
    if (!m_term)
        return 0;
    // How many lines the view sits above the live screen; 0 while following output.
    return m_term->firstScreenLine() - topLine();
}

void TerminalDisplay::scrollLines(int delta)
{
    if (!m_term)
        return;
    // A positive delta scrolls up into the scrollback, a negative one down; e.g. top 40 with delta
    // 3 gives 37.
    setTop(std::clamp(topLine() - delta, 0, m_term->firstScreenLine()));
}

void TerminalDisplay::scrollToBottom()
{
    if (!m_term)
        return;
    // Only an anchored view needs moving; an unanchored one already shows the screen.
    if (m_anchor)
        setTop(m_term->firstScreenLine());
}

void TerminalDisplay::setTop(int index)
{
    const int before = topLine();
    // Reaching the live screen drops the anchor so the view follows new output again; any higher
    // line is stored as an absolute number.
    if (index >= m_term->firstScreenLine())
        m_anchor.reset();
    else
        m_anchor = absoluteLine(index);
    if (topLine() != before) {
        // Scrolls during a drag leave the toolbar alone; other scrolls hide it, since its position
        // refers to the old view.
        if (!m_dragging)
            hideToolbar();
        fullRepaint();
    }
}

QPoint TerminalDisplay::cellAt(QPointF pos) const
{
    if (!m_term)
        return {};
    // Rounds down and clamps into the visible grid, so points in the margins map to the nearest
    // edge cell; the row is a visible row, not a buffer index.
    const int col = int(std::floor((pos.x() - Margins.left()) / m_font.cellWidth()));
    const int row = int(std::floor((pos.y() - Margins.top()) / m_font.lineHeight()));
    return {std::clamp(col, 0, m_term->columns() - 1), std::clamp(row, 0, visibleRows() - 1)};
}

QPoint TerminalDisplay::boundaryAt(QPointF pos) const
{
    if (!m_term)
        return {};
    // A boundary between cells rather than a cell: the column rounds to the nearest gap, ranging
    // 0..columns, e.g. 60% into cell 4 gives 5; the row becomes a buffer index clamped to existing
    // lines.
    const int col = int(std::lround((pos.x() - Margins.left()) / m_font.cellWidth()));
    const int row = int(std::floor((pos.y() - Margins.top()) / m_font.lineHeight()));
    const int index = std::clamp(topLine() + row, 0, m_term->lineCount() - 1);
    return {std::clamp(col, 0, m_term->columns()), index};
}

QRectF TerminalDisplay::cellRect(int col, int visibleRow) const
{
    return {Margins.left() + col * m_font.cellWidth(), Margins.top() + visibleRow * m_font.lineHeight(),
            m_font.cellWidth(), m_font.lineHeight()};
}

std::optional<QPoint> TerminalDisplay::visibleCursor() const
{
    if (!m_term)
        return std::nullopt;
    if (!m_term->cursorVisible())
        return std::nullopt;
    const QPoint c = m_term->cursorPosition();
    // The cursor's screen row converted to a visible row; negative or too large means it is
    // scrolled out of view.
    const int row = m_term->firstScreenLine() + c.y() - topLine();
    if (row < 0 || row >= visibleRows())
        return std::nullopt;
    return QPoint(std::clamp(c.x(), 0, m_term->columns() - 1), row);
}

// ---- repainting -----------------------------------------------------------------

void TerminalDisplay::onContentChanged()
{
    // Switching between the main and alternate screen drops the scroll anchor and the selection,
    // which refer to the other screen's lines.
    if (m_term->altScreen() != m_altShown) {
        m_altShown = m_term->altScreen();
        m_anchor.reset();
        clearSelection();
        fullRepaint();
    }
    // Every change only schedules a frame, so a burst of output collapses into one frame.
    scheduleFrame();
}

void TerminalDisplay::onModesChanged()
{
    // Mouse tracking, which delivers moves with no button held, is turned on only for the
    // terminal's Move mode.
    setMouseTracking(m_term->mouseMode() == TerminalEmulator::MouseMode::Move);
    onContentChanged();
}

void TerminalDisplay::scheduleFrame()
{
    // An active timer already covers this change.
    if (m_frameTimer.isActive())
        return;
    // E.g. 10 ms after the last frame is within the stream gap, so the next frame comes 25 - 10 =
    // 15 ms from now; 50 ms or more gives 16 - since, below 0, so it is due at once, as it is
    // before the first frame.
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : kStreamGapMs;
    const int interval = since < kStreamGapMs ? kStreamFrameMs : kFrameMs;
    m_frameTimer.start(int(std::max<qint64>(0, interval - since)));
}

void TerminalDisplay::fullRepaint()
{
    // Emptying the record makes the next frame see a size mismatch, and update queues a paint of
    // the whole widget now.
    m_painted.clear();
    update();
}

void TerminalDisplay::frame()
{
    if (!m_term)
        return;
    // Restarted before the visibility check, so streaming output is still detected while the
    // widget is hidden.
    m_sinceFrame.restart();
    if (!isVisible())
        return;
    const int rows = visibleRows();
    // After fullRepaint or a change in row count the record does not line up with the rows, so
    // everything is repainted.
    if (int(m_painted.size()) != rows) {
        fullRepaint();
        return;
    }
    const int top = topLine();
    const double lh = m_font.lineHeight();
    const int rowWidth = width();
    int dirtyFrom = -1;
    // Consecutive dirty rows are merged into one update rectangle; the extra pixel covers rounding
    // of fractional line heights.
    auto flushDirty = [&](int end) {
        if (dirtyFrom >= 0)
            update(QRect(0, int(std::floor(Margins.top() + dirtyFrom * lh)), rowWidth, int(std::ceil((end - dirtyFrom) * lh)) + 1));
        dirtyFrom = -1;
    };
    for (int r = 0; r < rows; ++r) {
        const TermLine &l = m_term->line(top + r);
        const PaintedRow &p = m_painted[size_t(r)];
        // A row is dirty when its cells, its generation or the absolute line shown on it differ
        // from what was painted; the last check catches scrolling, where an unchanged row now
        // shows other text.
        const bool dirty = p.cells != l.cells() || p.generation != l.generation() || p.absolute != absoluteLine(top + r);
        if (dirty && dirtyFrom < 0)
            dirtyFrom = r;
        else if (!dirty)
            flushDirty(r);
    }
    flushDirty(rows);
    const auto cursor = visibleCursor();
    // When the cursor moves, appears or disappears, both its old and new rows are repainted.
    if (cursor != m_paintedCursor) {
        for (const auto &c : {cursor, m_paintedCursor})
            if (c)
                update(QRect(0, int(std::floor(Margins.top() + c->y() * lh)), rowWidth, int(std::ceil(lh)) + 1));
    }
}

void TerminalDisplay::paintEvent(QPaintEvent *event)
{
    ++m_frames;
    QPainter p(this);
    const QRect clip = event->rect();
    QColor bg = QColor::fromRgba(m_colors.theme().background);
    bg.setAlphaF(bg.alphaF() * m_opacity);
    // The background is the theme colour at the user opacity, so whatever is behind shows through
    // below 1.
    p.fillRect(clip, bg);

    const int rows = visibleRows();
    const int cols = m_term->columns();
    const int top = topLine();
    const double lh = m_font.lineHeight();
    // Resized after fullRepaint or a row-count change; rows not painted in this pass stay empty
    // and so count as dirty in the next frame.
    if (int(m_painted.size()) != rows)
        m_painted.assign(size_t(rows), PaintedRow{});

    // Only rows touching the clip rectangle are drawn.
    const int firstRow = std::max(0, int(std::floor((clip.top() - Margins.top()) / lh)));
    const int lastRow = std::min(rows - 1, int(std::floor((clip.bottom() - Margins.top()) / lh)));
    // A selection made on the other screen is kept but not drawn.
    const bool selectionShown = !m_selection.isEmpty() && m_selectionOnAlt == m_term->altScreen();
    TerminalRowPainter painter(p, m_font, m_colors, *m_term, m_term->reverseVideo());
    for (int r = firstRow; r <= lastRow; ++r) {
        const int index = top + r;
        // Rows past the end of the buffer are left as plain background.
        if (index >= m_term->lineCount())
            break;
        const TermLine &l = m_term->line(index);
        TerminalRowPainter::Selection sel;
        if (selectionShown && m_selection.columnsOn(absoluteLine(index), cols, &sel.from, &sel.to))
            sel.color = m_colors.theme().selection;
        painter.paintLine(l, QPointF(Margins.left(), Margins.top() + r * lh), cols, sel);
        // A row counts as painted only when the whole of it was.
        const QRect rowRect(0, int(std::floor(Margins.top() + r * lh)), width(), int(std::ceil(lh)));
        // Rows whose text area was only partly inside the clip are reset, so the next frame
        // repaints them in full.
        if (clip.contains(QRect(Margins.left(), rowRect.top(), int(cols * m_font.cellWidth()), rowRect.height())))
            m_painted[size_t(r)] = {l.cells(), l.generation(), absoluteLine(index)};
        else
            m_painted[size_t(r)] = {};
    }

    // Cursor and handles are drawn over the text.
    paintCursor(p);
    if (selectionShown)
        paintHandles(p);
}

void TerminalDisplay::paintCursor(QPainter &p)
{
    // Recorded here so frame can detect a cursor move on the next pass.
    m_paintedCursor = visibleCursor();
    m_paintedFocus = hasFocus();
    if (!m_paintedCursor)
        return;
    const QPoint c = *m_paintedCursor;
    const TermLine &l = m_term->line(topLine() + c.y());
    // A cursor on a wide character covers both of its cells.
    const bool wide = c.x() < l.size() && l.cells()[c.x()].has(TermCell::Wide);
    QRectF r = cellRect(c.x(), c.y());
    if (wide)
        r.setWidth(r.width() * 2);
    const QColor color = QColor::fromRgba(m_colors.theme().cursor);
    // While the input method composes, the preedit box is drawn in place of the cursor.
    if (!m_preedit.isEmpty()) {
        paintPreedit(p);
        return;
    }
    // Focused: a solid block with the character redrawn in the opaque background colour;
    // unfocused: an outline inset half a pixel so the 1 px pen lands on whole pixels.
    if (hasFocus()) {
        p.fillRect(r, color);
        TerminalRowPainter painter(p, m_font, m_colors, *m_term, m_term->reverseVideo());
        painter.paintCellText(l, c.x(), QPointF(Margins.left(), r.top()), m_colors.theme().background | 0xFF000000u);
    } else {
        p.setPen(QPen(color, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void TerminalDisplay::paintPreedit(QPainter &p)
{
    const QPoint c = *m_paintedCursor;
    const QRectF cell = cellRect(c.x(), c.y());
    const QFontMetricsF fm(m_font.font());
    // The box is at least one cell wide and grows with the composed text, covering the cells after
    // the cursor.
    const double w = std::max(fm.horizontalAdvance(m_preedit), m_font.cellWidth());
    const QRectF box(cell.left(), cell.top(), w, cell.height());
    p.fillRect(box, QColor::fromRgba(m_colors.theme().background | 0xFF000000u));
    const QColor fg = QColor::fromRgba(m_colors.theme().foreground);
    p.setFont(m_font.font());
    p.setPen(fg);
    p.drawText(QPointF(box.left(), box.top() + m_font.baseline()), m_preedit);
    // The underline spans the whole box.
    p.fillRect(QRectF(box.left(), box.top() + m_font.underlinePos(), w, m_font.lineWidth()), fg);
}

void TerminalDisplay::paintHandles(QPainter &p)
{
    const int top = topLine();
    const double lh = m_font.lineHeight();
    const QColor color = QColor::fromRgba(m_colors.theme().selectionCursor);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const TerminalSelection::Pos &pos : {m_selection.start(), m_selection.end()}) {
        // Handles of ends scrolled out of view are skipped.
        const int row = bufferIndex(pos.line) - top;
        if (row < 0 || row >= visibleRows())
            continue;
        const double x = Margins.left() + pos.col * m_font.cellWidth();
        // Each handle is a 2 px bar 1.5 line heights tall, starting a quarter line above the row,
        // topped by a dot of radius 3.
        const double y = Margins.top() + row * lh - lh / 4;
        p.drawRect(QRectF(x - 1, y, 2, lh * 1.5));
        p.drawEllipse(QPointF(x, y), 3, 3);
    }
    // Antialiasing is turned off again for anything painted later with this painter.
    p.setRenderHint(QPainter::Antialiasing, false);
}

// ---- selection --------------------------------------------------------------------

QString TerminalDisplay::selectedText() const
{
    if (!m_term)
        return {};
    // A selection made on the other screen yields no text.
    if (m_selection.isEmpty() || m_selectionOnAlt != m_term->altScreen())
        return {};
    const TerminalSelection::Pos s = m_selection.start(), e = m_selection.end();
    int startLine = bufferIndex(s.line);
    int startCol = s.col;
    // A start already dropped from the buffer moves to the beginning of the first remaining line.
    if (startLine < 0) {
        startLine = 0;
        startCol = 0;
    }
    int endLine = bufferIndex(e.line);
    // The end is a boundary, so the last included column is one before it; e.g. a boundary at
    // column 5 ends the text at column 4.
    int endCol = e.col - 1;
    if (endCol < 0) {
        // Ends at the start of a line: the previous line is taken whole.
        --endLine;
        endCol = m_term->columns() - 1;
    }
    // An empty or inverted range yields no text.
    if (endLine < startLine || (endLine == startLine && endCol < startCol))
        return {};
    return m_term->text(startLine, startCol, endLine, endCol);
}

void TerminalDisplay::select(int startLine, int startCol, int endLine, int endCol)
{
    if (!m_term)
        return;
    // Takes buffer indices and stores absolute lines, tagged with the screen that is current now.
    m_selection.set({absoluteLine(startLine), startCol}, {absoluteLine(endLine), endCol});
    m_selectionOnAlt = m_term->altScreen();
    fullRepaint();
    emit selectionChanged();
}

void TerminalDisplay::selectAll()
{
    if (!m_term)
        return;
    // Starts at the top of the view, not the first buffer line, and ends at the boundary after the
    // last column of the last line.
    select(topLine(), 0, m_term->lineCount() - 1, m_term->columns());
}

void TerminalDisplay::clearSelection()
{
    // Nothing to clear means no repaint and no signal.
    if (!m_selection.isActive())
        return;
    m_selection.clear();
    fullRepaint();
    emit selectionChanged();
}

void TerminalDisplay::copySelection()
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TerminalDisplay::pasteClipboard()
{
    paste(QGuiApplication::clipboard()->text());
}

void TerminalDisplay::paste(const QString &text)
{
    if (!m_term)
        return;
    if (text.isEmpty())
        return;
    m_term->paste(text);
    // Pasting also returns the view to the live screen.
    scrollToBottom();
}

void TerminalDisplay::showToolbar()
{
    // Created on first use as a child of this widget, so its geometry is in this widget's
    // coordinates.
    if (!m_toolbar) {
        m_toolbar = new SelectionToolbar(this);
        connect(m_toolbar, &SelectionToolbar::copyClicked, this, [this] {
            copySelection();
            hideToolbar();
        });
        connect(m_toolbar, &SelectionToolbar::copyPasteClicked, this, [this] {
            // The text is read once, before the toolbar is hidden, and pasted after the copy.
            const QString text = selectedText();
            copySelection();
            hideToolbar();
            paste(text);
        });
        connect(m_toolbar, &SelectionToolbar::aiClicked, this, [this] {
            // The signal carries the text read before hiding, and the selection is also copied to
            // the clipboard.
            const QString text = selectedText();
            copySelection();
            hideToolbar();
            emit aiRequested(text);
        });
        connect(m_toolbar, &SelectionToolbar::selectAllClicked, this, &TerminalDisplay::selectAll);
    }
    // Below the end of the selection, or above its start when there is no room.
    const QSize size = m_toolbar->sizeHint();
    const TerminalSelection::Pos end = m_selection.end();
    const int top = topLine();
    const double lh = m_font.lineHeight();
    // Clamped into the view, so an end scrolled out of sight still places the bar on screen.
    const double endRow = std::clamp(bufferIndex(end.line) - top, 0, visibleRows() - 1);
    // Centred on the end boundary, half a line below the end row.
    double x = Margins.left() + end.col * m_font.cellWidth() - size.width() / 2.0;
    double y = Margins.top() + (endRow + 1) * lh + lh / 2;
    if (y + size.height() > height()) {
        const double startRow = std::clamp(bufferIndex(m_selection.start().line) - top, 0, visibleRows() - 1);
        y = Margins.top() + startRow * lh - lh / 2 - size.height();
    }
    // Kept inside the widget; a bar wider than the widget is placed at x = 0.
    x = std::clamp(x, 0.0, std::max(0.0, double(width() - size.width())));
    y = std::clamp(y, 0.0, std::max(0.0, double(height() - size.height())));
    m_toolbar->setGeometry(QRect(QPoint(int(x), int(y)), size));
    m_toolbar->show();
    m_toolbar->raise();
}

void TerminalDisplay::hideToolbar()
{
    if (m_toolbar)
        m_toolbar->hide();
}

// ---- keyboard and input method ------------------------------------------------------

bool TerminalDisplay::event(QEvent *event)
{
    // Without a terminal only the background is painted, and resize and input events are
    // swallowed, since their handlers use m_term.
    if (!m_term) {
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter p(this);
            QColor bg = QColor::fromRgba(m_colors.theme().background);
            bg.setAlphaF(bg.alphaF() * m_opacity);
            p.fillRect(static_cast<QPaintEvent *>(event)->rect(), bg);
            return true;
        }
        case QEvent::Resize:
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
            return true;
        default:
            return QWidget::event(event);
        }
    }
    switch (event->type()) {
    // Accepting ShortcutOverride makes Qt deliver the key as a key press instead of firing an
    // application shortcut.
    case QEvent::ShortcutOverride:
        // Every key belongs to the terminal while it has the focus.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // QWidget::event would use Tab and Backtab to move focus, so they go straight to
        // keyPressEvent.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
        break;
    }
    case QEvent::NativeGesture:
    case QEvent::Gesture:
        if (handlePinch(event))
            return true;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// Returning false keeps Tab-based focus movement from leaving the terminal.
bool TerminalDisplay::focusNextPrevChild(bool)
{
    return false;
}

void TerminalDisplay::keyPressEvent(QKeyEvent *event)
{
    // A key hook, when set, sees each key first and can consume it.
    if (m_keyHook && m_keyHook(event))
        return;
    const int key = event->key();
    // The keypad flag is ignored for the display's own shortcuts, so keypad Insert matches too.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // Ctrl+Shift+C, Ctrl+Shift+V and Shift+Insert are handled here and never reach the terminal.
    if (mods == ctrlShift && key == Qt::Key_C) {
        copySelection();
        return;
    }
    if ((mods == ctrlShift && key == Qt::Key_V) || (mods == Qt::ShiftModifier && key == Qt::Key_Insert)) {
        pasteClipboard();
        return;
    }
    if (mods == Qt::ShiftModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        // One screen minus a line, at least 1; e.g. 24 rows scroll 23 lines.
        const int page = std::max(1, visibleRows() - 1);
        scrollLines(key == Qt::Key_PageUp ? page : -page);
        return;
    }
    hideToolbar();
    // The full modifiers, keypad flag included, go to the terminal; the view jumps to the bottom
    // only when sendKey returns true.
    if (m_term->sendKey(key, event->modifiers(), event->text()))
        scrollToBottom();
}

void TerminalDisplay::keyReleaseEvent(QKeyEvent *event)
{
    if (m_keyHook && m_keyHook(event))
        return;
    QWidget::keyReleaseEvent(event);
}

void TerminalDisplay::inputMethodEvent(QInputMethodEvent *event)
{
    // Committed text is sent as text, not as keys.
    if (!event->commitString().isEmpty()) {
        hideToolbar();
        m_term->sendText(event->commitString());
        scrollToBottom();
    }
    // A preedit change repaints only the cursor's row, where paintPreedit draws the composed text.
    if (m_preedit != event->preeditString()) {
        m_preedit = event->preeditString();
        if (const auto c = visibleCursor())
            update(QRect(0, int(cellRect(0, c->y()).top()), width(), int(std::ceil(m_font.lineHeight())) + 1));
    }
    event->accept();
}

QVariant TerminalDisplay::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (!m_term)
        return QWidget::inputMethodQuery(query);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        const QPoint c = m_term->cursorPosition();
        // The input method's candidate window is placed at the cursor cell; the row is clamped so
        // it stays in view when the cursor is scrolled out.
        const int row = std::clamp(m_term->firstScreenLine() + c.y() - topLine(), 0, visibleRows() - 1);
        return cellRect(c.x(), row).toAlignedRect();
    }
    case Qt::ImFont:
        return m_font.font();
    // No surrounding text is exposed, so positions are 0 and texts empty.
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return 0;
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
        return QString();
    case Qt::ImHints:
        return int(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhMultiLine);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void TerminalDisplay::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_term->focusIn();
    scheduleFrame();
    // The cursor cell is repainted with an extra cell and pixel of margin, covering a wide
    // character, so the switch between solid and outline cursor shows.
    if (const auto c = visibleCursor())
        update(cellRect(c->x(), c->y()).toAlignedRect().adjusted(-1, -1, int(m_font.cellWidth()) + 1, 1));
}

void TerminalDisplay::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_term->focusOut();
    // Same repaint as on focus in, so the cursor turns back into an outline.
    if (const auto c = visibleCursor())
        update(cellRect(c->x(), c->y()).toAlignedRect().adjusted(-1, -1, int(m_font.cellWidth()) + 1, 1));
}

// ---- mouse ---------------------------------------------------------------------------

bool TerminalDisplay::reportMouse(QMouseEvent *event, bool pressed)
{
    // Shift bypasses mouse reporting so local selection still works; a true return means the event
    // was consumed.
    if (!m_term->mouseReporting() || (event->modifiers() & Qt::ShiftModifier))
        return false;
    const QPoint cell = cellAt(event->position());
    // The row counted from the live screen; rows in the scrollback come out negative.
    const int screenRow = topLine() + cell.y() - m_term->firstScreenLine();
    if (screenRow < 0)
        return true; // over the scrollback: nothing to report
    const Qt::KeyboardModifiers mods = event->modifiers();
    // The position is sent first, then any button change.
    m_term->mouseMove(screenRow, cell.x(), mods);
    // Left, middle and right map to 1, 2 and 3; other buttons report only the position.
    int button = 0;
    switch (event->button()) {
    case Qt::LeftButton: button = 1; break;
    case Qt::MiddleButton: button = 2; break;
    case Qt::RightButton: button = 3; break;
    default: break;
    }
    // Move events report position only.
    if (button && event->type() != QEvent::MouseMove)
        m_term->mouseButton(button, pressed, mods);
    return true;
}

void TerminalDisplay::mousePressEvent(QMouseEvent *event)
{
    if (reportMouse(event, true))
        return;
    // Right click pastes the selection when there is one, clearing it, or else the clipboard.
    if (event->button() == Qt::RightButton) {
        hideToolbar();
        if (hasSelection()) {
            const QString text = selectedText();
            clearSelection();
            paste(text);
        } else {
            pasteClipboard();
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    hideToolbar();
    const QPoint cell = cellAt(event->position());
    // A press inside the current selection keeps it, so a plain click leaves it and a drag starts
    // a new one; elsewhere it is cleared.
    const bool inside = m_selectionOnAlt == m_term->altScreen()
                        && m_selection.contains(absoluteLine(topLine() + cell.y()), cell.x());
    if (!inside)
        clearSelection();
    m_dragging = true;
    m_pressedInSelection = inside;
    m_pressPos = event->position();
}

void TerminalDisplay::mouseMoveEvent(QMouseEvent *event)
{
    if (reportMouse(event, false))
        return;
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    // A new selection begins only once the pointer has moved 3 px (Manhattan) from the press,
    // anchored at the press boundary.
    if (!m_selection.isActive() || m_pressedInSelection) {
        if ((event->position() - m_pressPos).manhattanLength() < 3)
            return;
        const QPoint b = boundaryAt(m_pressPos);
        m_selection.begin({absoluteLine(b.y()), b.x()});
        m_selectionOnAlt = m_term->altScreen();
        m_pressedInSelection = false;
    }
    // Scrolls first, so the boundary under the pointer is taken in the scrolled view.
    autoScroll(event->position());
    dragTo(event->position());
}

void TerminalDisplay::dragTo(QPointF pos)
{
    const QPoint b = boundaryAt(pos);
    // The selection's far end follows the boundary under the pointer.
    m_selection.extend({absoluteLine(b.y()), b.x()});
    fullRepaint();
    emit selectionChanged();
}

void TerminalDisplay::autoScroll(QPointF pos)
{
    // At most one jump per interval.
    if (m_autoScrollClock.isValid() && m_autoScrollClock.elapsed() < kAutoScrollMs)
        return;
    const double zone = kAutoScrollLines * m_font.lineHeight();
    int delta = 0;
    // The bottom zone scrolls down toward the live screen, the top zone up into the scrollback;
    // e.g. with 17 px lines each zone is 119 px deep.
    if (pos.y() > height() - zone && !atBottom())
        delta = -kAutoScrollLines;
    else if (pos.y() < zone && topLine() > 0)
        delta = kAutoScrollLines;
    if (delta == 0)
        return;
    scrollLines(delta);
    m_autoScrollClock.restart();
}

void TerminalDisplay::mouseReleaseEvent(QMouseEvent *event)
{
    if (reportMouse(event, false))
        return;
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    // An invalid clock lets the next drag scroll at once.
    m_autoScrollClock.invalidate();
    // The toolbar appears only for a selection made by this drag with some non-blank text; a click
    // inside an old selection shows nothing.
    if (m_selection.isActive() && !m_pressedInSelection && !selectedText().trimmed().isEmpty())
        showToolbar();
}

void TerminalDisplay::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (reportMouse(event, true))
        return;
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint cell = cellAt(event->position());
    const int index = topLine() + cell.y();
    const TermLine &l = m_term->line(index);
    auto chAt = [&](int col) {
        const TermCell &c = l.cells()[col];
        // The trailing half of a wide character reads as its leading cell, so both halves count
        // alike.
        return c.has(TermCell::WideTail) && col > 0 ? l.cells()[col - 1].ch : c.ch;
    };
    // The scan stays within both the line's length and the grid width.
    const int n = std::min(l.size(), m_term->columns());
    if (cell.x() >= n || !isWordChar(chAt(cell.x())))
        return;
    // A half-open range; e.g. a double click on column 6 of "ls foo.txt" grows to columns 3..9 and
    // selects 3 to 10.
    int from = cell.x(), to = cell.x() + 1;
    while (from > 0 && isWordChar(chAt(from - 1)))
        --from;
    while (to < n && isWordChar(chAt(to)))
        ++to;
    // The first click of the double click set m_dragging; clearing it keeps the coming release
    // from acting as a drag.
    m_dragging = false;
    select(index, from, index, to);
    showToolbar();
}

void TerminalDisplay::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    if (dy == 0)
        return;
    // Under mouse reporting the wheel is sent as a press of button 4 (up) or 5 (down); positions
    // over the scrollback are dropped.
    if (m_term->mouseReporting() && !(event->modifiers() & Qt::ShiftModifier)) {
        const QPoint cell = cellAt(event->position());
        const int screenRow = topLine() + cell.y() - m_term->firstScreenLine();
        if (screenRow >= 0) {
            m_term->mouseMove(screenRow, cell.x(), event->modifiers());
            m_term->mouseButton(dy > 0 ? 4 : 5, true, event->modifiers());
        }
        return;
    }
    // Remainders accumulate, so high-resolution wheels sending small deltas add up to whole steps.
    if (event->buttons() & Qt::MiddleButton) {
        // Zoom: one point per step, larger when scrolling down.
        m_zoomRemainder += dy / 120.0;
        const int steps = int(m_zoomRemainder);
        if (steps != 0) {
            m_zoomRemainder -= steps;
            setFontSize(fontSize() - steps);
        }
        return;
    }
    // Fractions carry over: a 40-unit delta adds 40 / 120 x 3 = 1 line; 20 units adds 0.5 and
    // scrolls nothing until more arrives.
    m_wheelRemainder += dy / 120.0 * kWheelLinesPerStep;
    const int lines = int(m_wheelRemainder);
    if (lines != 0) {
        m_wheelRemainder -= lines;
        scrollLines(lines);
    }
}

bool TerminalDisplay::handlePinch(QEvent *event)
{
    // Native zoom gestures deliver increments, multiplied into m_pinchScale; QPinchGesture
    // delivers the total factor directly.
    if (event->type() == QEvent::NativeGesture) {
        auto *g = static_cast<QNativeGestureEvent *>(event);
        switch (g->gestureType()) {
        case Qt::BeginNativeGesture:
            m_pinchStartSize = fontSize();
            m_pinchScale = 1;
            return true;
        case Qt::ZoomNativeGesture:
            // A zoom with no begin event starts from the current size.
            if (m_pinchStartSize <= 0) {
                m_pinchStartSize = fontSize();
                m_pinchScale = 1;
            }
            m_pinchScale *= 1 + g->value();
            if (const auto size = pinchedSize(m_pinchStartSize, m_pinchScale))
                setFontSize(*size);
            return true;
        case Qt::EndNativeGesture:
            // A start size of 0 marks that no pinch is in progress.
            m_pinchStartSize = 0;
            return true;
        default:
            return false;
        }
    }
    auto *ge = static_cast<QGestureEvent *>(event);
    auto *pinch = static_cast<QPinchGesture *>(ge->gesture(Qt::PinchGesture));
    if (!pinch)
        return false;
    // The start size is taken at the start of a pinch, or whenever none is recorded.
    if (pinch->state() == Qt::GestureStarted || m_pinchStartSize <= 0)
        m_pinchStartSize = fontSize();
    if (const auto size = pinchedSize(m_pinchStartSize, pinch->totalScaleFactor()))
        setFontSize(*size);
    if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled)
        m_pinchStartSize = 0;
    // Accepting the pinch stops it from reaching a parent widget.
    ge->accept(pinch);
    return true;
}

SelectionToolbar *TerminalDisplay::selectionToolbar() const
{
    // Null until the first showToolbar.
    return m_toolbar.data();
}

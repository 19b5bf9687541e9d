#pragma once

#include "terminal/TerminalColors.h"
#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalFont.h"
#include "terminal/TerminalSelection.h"

#include <QElapsedTimer>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class SelectionToolbar;
class TermLine;
struct TermCell;

// Shows a terminal emulator's cells and feeds it the user's input.
//
// Drawing follows the terminal theme and text style of Appearance on a fixed
// cell grid inside margins of 8 (left), 15 (top), 30 (right) and 30 (bottom)
// pixels; the column and row counts follow the widget's size and go to the
// emulator's resize(). Output is repainted at most once per frame (16 ms;
// 25 ms while output keeps streaming) and only in the rows whose lines
// changed.
//
// Keys and input-method text go to the emulator (every key event is first
// offered to the key hook). The wheel scrolls the scrollback; the view stays
// on the same text while output arrives and returns to the bottom on typing.
// Mouse: drag selection (with a toolbar when it ends), right-click paste,
// middle button + wheel and pinch zoom; when the program in the terminal
// asked for mouse reporting, the mouse goes to it instead (hold Shift to
// select anyway).
class TerminalDisplay : public QWidget {
    Q_OBJECT
public:
    // Returns true to swallow the event.
    using KeyHook = std::function<bool(QKeyEvent *event)>;

    explicit TerminalDisplay(TerminalEmulator *terminal, QWidget *parent = nullptr);
    ~TerminalDisplay() override;

    // Nothing once the emulator is gone; the display then shows only its
    // background and ignores input.
    TerminalEmulator *terminal() const { return m_term; }
    void setKeyHook(KeyHook hook) { m_keyHook = std::move(hook); }

    static constexpr QMargins Margins{8, 15, 30, 30};

    // ---- text size ------------------------------------------------------
    double fontSize() const { return m_font.size(); }
    // Sizes under 1 are raised to 1.
    void setFontSize(double size);
    // Pinch zoom: the size a pinch of `scale` gives from `startSize`, or
    // nothing when it falls outside 7..17.
    static std::optional<double> pinchedSize(double startSize, double scale);
    double cellWidth() const { return m_font.cellWidth(); }
    double lineHeight() const { return m_font.lineHeight(); }
    // Columns and rows that fit the given widget size.
    QSize gridFor(QSize widgetSize) const;

    // ---- scrollback -----------------------------------------------------
    // Buffer index of the top visible row.
    int topLine() const;
    // Lines between the view and the bottom of the buffer.
    int scrollOffset() const;
    bool atBottom() const { return scrollOffset() == 0; }
    // Positive moves towards older lines.
    void scrollLines(int delta);
    void scrollToBottom();

    // ---- selection and clipboard ----------------------------------------
    bool hasSelection() const { return !m_selection.isEmpty(); }
    QString selectedText() const;
    // From column 0 of the top visible row to the end of the buffer.
    void selectAll();
    void clearSelection();
    // Selects the cells between two boundaries (buffer index, column 0..cols).
    void select(int startLine, int startCol, int endLine, int endCol);
    void copySelection();
    // Pastes the clipboard's text; nothing when it holds none.
    void pasteClipboard();
    void paste(const QString &text);

    SelectionToolbar *selectionToolbar() const;

    // ---- geometry -------------------------------------------------------
    // The cell boundary nearest to a widget position: x = column 0..cols,
    // y = buffer index (clamped to the buffer).
    QPoint boundaryAt(QPointF pos) const;
    // The cell under a widget position: x = column, y = visible row.
    QPoint cellAt(QPointF pos) const;
    QRectF cellRect(int col, int visibleRow) const;

    // Frames painted since construction (benchmarks).
    quint64 framesPainted() const { return m_frames; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // The "AI" button of the selection toolbar, with the selected text.
    void aiRequested(const QString &text);
    void fontSizeChanged(double size);
    void selectionChanged();

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    qint64 absoluteLine(int bufferIndex) const;
    int bufferIndex(qint64 absolute) const;
    int visibleRows() const;
    void applyTheme();
    void applyOpacity();
    void updateGrid();
    void onContentChanged();
    void onModesChanged();
    void scheduleFrame();
    void frame();
    void fullRepaint();
    void setTop(int bufferIndex);
    bool reportMouse(QMouseEvent *event, bool pressed);
    bool handlePinch(QEvent *event);
    void dragTo(QPointF pos);
    void autoScroll(QPointF pos);
    void showToolbar();
    void hideToolbar();
    void paintHandles(QPainter &p);
    void paintCursor(QPainter &p);
    void paintPreedit(QPainter &p);
    // Cell of the cursor on the visible rows, if shown.
    std::optional<QPoint> visibleCursor() const;

    QPointer<TerminalEmulator> m_term;
    KeyHook m_keyHook;
    TerminalFont m_font;
    TerminalColors m_colors;
    double m_opacity = 1.0;

    // Scroll position: while scrolled back, the absolute number of the top
    // visible line; nothing while following the bottom.
    std::optional<qint64> m_anchor;
    double m_wheelRemainder = 0;
    double m_zoomRemainder = 0;

    // Repaint bookkeeping per visible row: what was painted there last. A
    // line's cell storage moves with its content when the emulator rotates
    // rows (scroll regions), so it tells lines of one generation apart.
    struct PaintedRow {
        const TermCell *cells = nullptr;
        quint64 generation = 0;
        qint64 absolute = -1;
    };
    std::vector<PaintedRow> m_painted;
    std::optional<QPoint> m_paintedCursor;
    bool m_paintedFocus = false;
    QTimer m_frameTimer;
    QElapsedTimer m_sinceFrame;
    quint64 m_frames = 0;

    TerminalSelection m_selection;
    bool m_selectionOnAlt = false;
    bool m_dragging = false;
    bool m_pressedInSelection = false;
    QPointF m_pressPos;
    QElapsedTimer m_autoScrollClock;
    QPointer<SelectionToolbar> m_toolbar;

    QString m_preedit;
    double m_pinchStartSize = 0;
    double m_pinchScale = 1;
    bool m_altShown = false;
};

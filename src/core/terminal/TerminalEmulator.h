#pragma once

#include "terminal/LineRing.h"
#include "terminal/TermLine.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QRegularExpression;
struct VTerm;
struct VTermState;

// A terminal emulator (xterm-compatible, libvterm's parser and state layer)
// drawing into a cell grid of its own: screen and scrollback of the main
// screen form one ring of lines; the alternate screen (full-screen programs)
// has no scrollback. Lives on the GUI thread.
//
// Lines are addressed by buffer index: 0 is the oldest scrollback line of the
// active screen, lineCount() - 1 the bottom screen row, firstScreenLine() the
// top screen row. When the scrollback is full each new line drops the oldest
// one and droppedLines() grows by one, which lets a view keep anchors stable.
class TerminalEmulator : public QObject {
    Q_OBJECT
public:
    using OutputHook = std::function<void(const QByteArray &bytes)>;
    using ResizeHook = std::function<void(int cols, int rows, int pixelWidth, int pixelHeight)>;
    enum class MouseMode { None, Click, Drag, Move };

    explicit TerminalEmulator(int cols = 80, int rows = 24, int scrollbackLines = 1000, QObject *parent = nullptr);
    ~TerminalEmulator() override;

    // ---- output of the host ---------------------------------------------
    // Parses and draws the bytes (UTF-8; a sequence split between two writes
    // is joined, malformed bytes show as U+FFFD). Everything given is
    // processed; a caller with a large block may slice it. Emits
    // contentChanged() at most once per call.
    void write(const QByteArray &bytes);
    void write(const QString &text);
    void write(const char *bytes, qsizetype len);
    template <size_t N>
    void write(const char (&literal)[N]) { write(literal, qsizetype(N - 1)); }

    // Empties screen and scrollback of the active screen.
    void clearBuffer();
    // Moves the cursor (0-based column and row of the screen).
    void setCursorPosition(int col, int row);

    int columns() const { return m_cols; }
    int rows() const { return m_rows; }
    int scrollbackLimit() const { return m_scrollback; }
    // New size; content is kept (lines are cut or padded, no reflow) and the
    // resize hook is called with the new size.
    void resize(int cols, int rows, int pixelWidth = 0, int pixelHeight = 0);

    // ---- hooks ----------------------------------------------------------
    // Receives everything the terminal sends to the host: keyboard input,
    // pastes and replies to the host's queries (one call per action).
    void setOutputHook(OutputHook hook) { m_outputHook = std::move(hook); }
    // Called after each resize() so that the pty/channel can follow.
    void setResizeHook(ResizeHook hook) { m_resizeHook = std::move(hook); }

    // ---- input from the user --------------------------------------------
    // Pastes text: "\r\n" and "\n" become "\r"; when the program asked for
    // bracketed paste the text is wrapped in ESC[200~ ... ESC[201~ and any
    // such markers inside it are removed.
    void paste(const QString &text);
    // Typed text or text committed by an input method, sent as UTF-8.
    void sendText(const QString &text);
    // A key press (Qt::Key, modifiers, the event's text). Returns false when
    // the key produces nothing (a lone modifier, say).
    bool sendKey(int qtKey, Qt::KeyboardModifiers mods, const QString &text = QString());
    // Mouse reporting, when the program asked for it (see mouseMode()).
    // row/col are screen cells; button 1 left, 2 middle, 3 right, 4/5 wheel
    // up/down.
    void mouseMove(int row, int col, Qt::KeyboardModifiers mods = {});
    void mouseButton(int button, bool pressed, Qt::KeyboardModifiers mods = {});
    void focusIn();
    void focusOut();

    // ---- modes and state set by the program -------------------------------
    bool bracketedPaste() const;
    bool applicationCursorKeys() const;
    MouseMode mouseMode() const { return m_mouseMode; }
    bool mouseReporting() const { return m_mouseMode != MouseMode::None; }
    bool altScreen() const { return m_altActive; }
    QPoint cursorPosition() const; // x = column, y = screen row
    bool cursorVisible() const { return m_cursorVisible; }
    bool cursorBlink() const { return m_cursorBlink; }
    int cursorShape() const { return m_cursorShape; } // 1 block, 2 underline, 3 bar
    bool reverseVideo() const { return m_reverseVideo; }
    QString title() const { return m_title; } // kept, never reported back

    // ---- buffer access for drawing ----------------------------------------
    int lineCount() const { return active().count(); }
    int firstScreenLine() const { return active().firstScreenLine(); }
    const TermLine &line(int index) const { return active().at(index); }
    const TermLine &screenLine(int row) const { return active().at(active().firstScreenLine() + row); }
    quint64 droppedLines() const { return active().dropped(); }
    // Raised by every write that changed something; lines carry the number
    // of the write that last changed them (TermLine::generation()).
    quint64 generation() const { return m_generation; }

    // The characters of one cell (a cluster may hold several code points).
    QString cellText(const TermCell &cell) const;
    // The text of a line, trailing blanks removed. When cellColumns is given
    // it receives, for each UTF-16 position of the result, the cell column
    // it came from (wide characters and clusters span several positions or
    // cells).
    QString lineText(int index, std::vector<int> *cellColumns = nullptr) const;
    // The text from (startLine, startCol) to (endLine, endCol) inclusive;
    // lines are joined by "\n" unless the later one is a wrapped continuation.
    QString text(int startLine, int startCol, int endLine, int endCol) const;

    // ---- highlight colours --------------------------------------------------
    // Cells [fromCol, toCol) of a line get a direct foreground colour and the
    // default background, until cleared or overwritten by new output.
    void setHighlight(int lineIndex, int fromCol, int toCol, QRgb rgb);
    // Colours every non-overlapping match of `re` in every line (positions
    // mapped back to cells). Returns the number of matches.
    int highlightMatches(const QRegularExpression &re, QRgb rgb);
    void clearHighlights();
    // Removes the colours of one line of the current screen.
    void clearHighlight(int lineIndex);

signals:
    // Something visible changed (content, cursor, modes); at most once per
    // write() call.
    void contentChanged();
    void titleChanged(const QString &title);
    void bell();
    // Mouse reporting mode or alternate screen changed.
    void modesChanged();

private:
    struct Callbacks;
    friend struct Callbacks;

    LineRing &active() { return m_altActive ? m_alt : m_main; }
    const LineRing &active() const { return m_altActive ? m_alt : m_main; }
    TermCell blankCell() const;
    char32_t clusterKey(const uint32_t *chars, int n);
    void flushOutput();
    void finishChange();
    void markChanged()
    {
        if (!m_changed) {
            m_changed = true;
            ++m_generation;
        }
    }
    QByteArray probe(const std::function<void()> &fn) const;
    void sendBytes(const QByteArray &bytes);
    void repairWideCells(TermLine &line, int from, int to);

    // libvterm state callbacks
    int onPutGlyph(const uint32_t *chars, int width, int row, int col);
    int onMoveCursor(int row, int col, bool visible);
    int onScrollRect(int startRow, int endRow, int startCol, int endCol, int down, int right);
    int onMoveRect(int dRow0, int dRow1, int dCol0, int dCol1, int sRow0, int sRow1, int sCol0, int sCol1);
    int onErase(int startRow, int endRow, int startCol, int endCol);
    int onResize(int rows, int cols, int *deltaRow, int *deltaCol);

    VTerm *m_vt = nullptr;
    VTermState *m_state = nullptr;
    LineRing m_main;
    LineRing m_alt;
    bool m_altActive = false;
    int m_cols;
    int m_rows;
    int m_scrollback;

    TermCell m_pen;
    quint64 m_generation = 1;
    bool m_changed = false;
    bool m_modesChanged = false;

    // Wrap detection: the row of the last glyph written, -1 after the cursor
    // was moved elsewhere.
    int m_wrapRow = -1;
    int m_wrapEnd = 0; // column after the last glyph written
    QByteArray m_utf8Tail; // first bytes of a code point split between writes

    // Clusters by key (key = 0x110000 + index).
    std::vector<std::u32string> m_clusters;
    QHash<QString, char32_t> m_clusterIndex;

    QByteArray m_out;
    QByteArray *m_captureOut = nullptr;
    OutputHook m_outputHook;
    ResizeHook m_resizeHook;

    MouseMode m_mouseMode = MouseMode::None;
    bool m_cursorVisible = true;
    bool m_cursorBlink = true;
    int m_cursorShape = 1;
    bool m_reverseVideo = false;
    QString m_title;
};

/*
 * Shows the store's saved commands as clickable rows and reports a click on one. reload() rebuilds
 * the rows from the store. layoutRows(), run again on each resize, caches each row's rect and
 * wrapped statement lines for the current width. paintEvent only draws these cached rows.
 * heightForWidth repeats the same height sum for any width without touching the cache, so a layout
 * can size the widget. The hover index follows mouse moves and leave events and is reset on
 * reload.
 */
#include "workspace/CommandList.h"

#include "common/ColorBrightness.h"
#include "settings/Appearance.h"
#include "store/HostStorage.h"
#include "workspace/WorkspaceColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {
// Used both around each row and inside it, around the text.
const int kPad = 8;
const int kSpacing = 4;
} // namespace

CommandList::CommandList(HostStorage *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // Without a store the list stays empty.
    if (m_store)
        connect(&m_store->commandList, &Observable::changed, this, &CommandList::reload);
    // A theme change only repaints, because the colours are read at paint time.
    connect(&Appearance::instance().terminalTheme, &Observable::changed, this, qOverload<>(&QWidget::update));
    reload();
}

QFont CommandList::nameFont() const
{
    QFont f = font();
    f.setPointSizeF(14);
    return f;
}

QFont CommandList::statementFont() const
{
    QFont f = font();
    f.setPointSizeF(12);
    return f;
}

QStringList CommandList::statementLines(const QString &statement, int width) const
{
    QString text = statement;
    // Newlines become line separators so QTextLayout breaks inside one paragraph; the separators
    // are stripped from each shown line.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetrics fm(statementFont());
    QTextLayout layout(text, statementFont());
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    QStringList lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Clamped to 1 so a widget with no width yet still lays out.
        line.setLineWidth(std::max(1, width));
        // At most two lines are kept. If a statement wraps to three lines, line one is taken as
        // laid out, and line two is the whole remainder with separators turned into spaces, cut
        // with an ellipsis at width.
        if (lines.size() == 1) {
            // The second line takes the rest, cut with an ellipsis.
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // trimmed() drops the space left at a wrap point.
        lines << text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    }
    layout.endLayout();
    return lines;
}

void CommandList::reload()
{
    m_rows.clear();
    if (m_store) {
        for (const CommandPtr &c : m_store->commandList)
            m_rows.append(Row{c, {}, {}});
    }
    // Old indices point at rows that no longer exist.
    m_hover = -1;
    layoutRows();
    // Tells the parent layout to ask heightForWidth again for the new row count.
    updateGeometry();
    update();
}

void CommandList::layoutRows()
{
    // A kPad margin on each side of the row and another inside it: at width 300 a row is 284 wide
    // and its text 268.
    const int textWidth = width() - 4 * kPad;
    const int nameH = QFontMetrics(nameFont()).height();
    const int lineH = QFontMetrics(statementFont()).height();
    int y = 0;
    for (Row &r : m_rows) {
        r.lines = statementLines(r.command->statement, textWidth);
        // Each row reserves room for at least one statement line. With a 20 px name, 17 px lines
        // and two lines, h = 8 + 20 + 4 + 34 + 8 = 74.
        const int h = kPad + nameH + kSpacing + int(std::max<qsizetype>(1, r.lines.size())) * lineH + kPad;
        r.rect = QRect(kPad, y, width() - 2 * kPad, h);
        y += h + kSpacing;
    }
}

int CommandList::heightForWidth(int width) const
{
    const int textWidth = width - 4 * kPad;
    const int nameH = QFontMetrics(nameFont()).height();
    const int lineH = QFontMetrics(statementFont()).height();
    int y = 0;
    // Must match the height sum in layoutRows. It also counts the spacing after the last row.
    for (const Row &r : m_rows)
        y += kPad + nameH + kSpacing
             + int(std::max<qsizetype>(1, statementLines(r.command->statement, textWidth).size())) * lineH + kPad
             + kSpacing;
    return y;
}

QSize CommandList::sizeHint() const
{
    // Before the widget has a width, 300 is assumed for both width and height.
    return {300, heightForWidth(width() > 0 ? width() : 300)};
}

QRect CommandList::rowRect(int index) const
{
    // An index out of range gives an empty QRect.
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).rect : QRect();
}

int CommandList::rowAt(QPoint pos) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).rect.contains(pos))
            return i;
    return -1;
}

void CommandList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fg = WorkspaceColors::foreground();
    // The statement colour is the foreground passed through adjustColorBrightness with a factor of
    // 1.2.
    const QColor light = adjustColorBrightness(fg, 1.2);
    const int nameH = QFontMetrics(nameFont()).height();
    const int lineH = QFontMetrics(statementFont()).height();
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        if (i == m_hover) {
            QPainterPath path;
            path.addRoundedRect(QRectF(r.rect), 10, 10);
            p.fillPath(path, WorkspaceColors::unselectedTitle());
        }
        const int x = r.rect.left() + kPad;
        const int w = r.rect.width() - 2 * kPad;
        p.setFont(nameFont());
        p.setPen(fg);
        p.drawText(QRect(x, r.rect.top() + kPad, w, nameH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nameFont()).elidedText(r.command->name, Qt::ElideRight, w));
        p.setFont(statementFont());
        p.setPen(light);
        int y = r.rect.top() + kPad + nameH + kSpacing;
        for (const QString &line : r.lines) {
            p.drawText(QRect(x, y, w, lineH), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineH;
        }
    }
}

void CommandList::mouseMoveEvent(QMouseEvent *event)
{
    const int hover = rowAt(event->position().toPoint());
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void CommandList::leaveEvent(QEvent *)
{
    if (m_hover != -1) {
        m_hover = -1;
        update();
    }
}

void CommandList::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the left button counts, and the row is taken where the button is released.
    if (event->button() != Qt::LeftButton)
        return;
    const int i = rowAt(event->position().toPoint());
    if (i >= 0)
        emit commandClicked(m_rows.at(i).command);
}

void CommandList::resizeEvent(QResizeEvent *)
{
    // The cached rects and lines depend on the width, so they are rebuilt on every resize.
    layoutRows();
}

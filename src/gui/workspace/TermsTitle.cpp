/*
 * Paints one tab title as a rounded box holding the elided name and a grey cross, sized to the
 * name's width at 14 pt. Its fill and text colours swap between selected and unselected. A left
 * click released inside the title emits closeRequested when it falls on the cross area and
 * selectRequested anywhere else.
 */
#include "workspace/TermsTitle.h"

#include "workspace/WorkspaceColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
const int kPadX = 10;
const int kGap = 8;
const int kMark = 10;
const int kHeight = 30;
} // namespace

TermsTitle::TermsTitle(const QString &name, bool selected, QWidget *parent)
    : QWidget(parent), m_name(name), m_selected(selected)
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(name);
}

void TermsTitle::setSelected(bool selected)
{
    // Repaints only on a real change.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QFont TermsTitle::textFont() const
{
    QFont f = font();
    f.setPointSizeF(14);
    return f;
}

QSize TermsTitle::sizeHint() const
{
    const int text = QFontMetrics(textFont()).horizontalAdvance(m_name);
    // Padding, text, 2 px, gap, mark and padding: a name 80 px wide gives 10 + 80 + 2 + 8 + 10 +
    // 10 = 120 by 30.
    return {kPadX + text + 2 + kGap + kMark + kPadX, kHeight};
}

QRect TermsTitle::closeRect() const
{
    // The hit area extends 4 px past the cross on each side and covers the full height: at width
    // 120 the cross spans x 100..110 and the area x 96..113.
    return QRect(width() - kPadX - kMark - 4, 0, kMark + 8, height());
}

QColor TermsTitle::fillColor() const
{
    return m_selected ? WorkspaceColors::foreground() : WorkspaceColors::unselectedTitle();
}

QColor TermsTitle::textColor() const
{
    return m_selected ? WorkspaceColors::background() : WorkspaceColors::foreground();
}

void TermsTitle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.fillPath(box, fillColor());

    p.setFont(textFont());
    p.setPen(textColor());
    // The text area excludes the gap and the mark, so a long name is elided before it reaches the
    // cross.
    const QRect textRect(kPadX, 0, width() - 2 * kPadX - kGap - kMark, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(textFont()).elidedText(m_name, Qt::ElideRight, textRect.width()));

    // The close mark: a grey cross.
    const QRectF mark(width() - kPadX - kMark, (height() - kMark) / 2.0, kMark, kMark);
    p.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(mark.topLeft(), mark.bottomRight());
    p.drawLine(mark.topRight(), mark.bottomLeft());
}

void TermsTitle::mouseReleaseEvent(QMouseEvent *event)
{
    // A press dragged off the title and released outside it does nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (closeRect().contains(event->position().toPoint()))
        emit closeRequested(m_name);
    else
        emit selectRequested(m_name);
}

/*
 * Builds a fixed 34 px row: an empty status slot on the left, a stretch, and four auto-raised icon
 * buttons whose clicks are re-emitted as the toolbar's own signals. Tooltips are set in
 * retranslate, which is bound through I18n so they follow the language. The rounded translucent
 * background is repainted when the terminal theme or the background opacity changes.
 */
#include "workspace/TermToolbar.h"

#include "app/I18n.h"
#include "settings/Appearance.h"
#include "workspace/WorkspaceColors.h"
#include "workspace/WorkspaceIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

TermToolbar::TermToolbar(QWidget *parent) : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(10, 4, 10, 4);
    m_layout->setSpacing(6);
    m_statusSlot = new QWidget(this);
    m_statusSlot->setObjectName(QStringLiteral("statusSlot"));
    // The slot's layout has no margins, so a widget put into it lines up with the toolbar's own
    // content margin.
    auto *slotLayout = new QHBoxLayout(m_statusSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_statusSlot);
    // The stretch pushes the four buttons to the right end.
    m_layout->addStretch(1);
    // The tips start empty and are set in retranslate.
    m_copy = addButton(WorkspaceIcon::Copy, {});
    m_paste = addButton(WorkspaceIcon::Paste, {});
    m_reconnect = addButton(WorkspaceIcon::Reconnect, {});
    m_focus = addButton(WorkspaceIcon::Focus, {});
    connect(m_copy, &QToolButton::clicked, this, &TermToolbar::copyClicked);
    connect(m_paste, &QToolButton::clicked, this, &TermToolbar::pasteClicked);
    connect(m_reconnect, &QToolButton::clicked, this, &TermToolbar::reconnectClicked);
    connect(m_focus, &QToolButton::clicked, this, &TermToolbar::focusClicked);
    connect(&Appearance::instance().terminalTheme, &Observable::changed, this, qOverload<>(&QWidget::update));
    connect(&Appearance::instance().terminalBackgroundOpacity, &Observable::changed, this,
            qOverload<>(&QWidget::update));
    I18n::bind(this, [this] { retranslate(); });
    setFixedHeight(34);
}

QToolButton *TermToolbar::addButton(int kind, const QString &tip)
{
    auto *b = new QToolButton(this);
    // kind is cast back to a WorkspaceIcon kind; every icon is drawn grey at 18 px.
    b->setIcon(WorkspaceIcon::make(WorkspaceIcon::Kind(kind), QColor(0x9E, 0x9E, 0x9E), 18));
    b->setIconSize(QSize(18, 18));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // With NoFocus a click does not take keyboard focus away from the terminal.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(tip);
    m_layout->addWidget(b);
    return b;
}

void TermToolbar::retranslate()
{
    m_copy->setToolTip(I18n::t(QStringLiteral("复制")));
    m_paste->setToolTip(I18n::t(QStringLiteral("粘贴")));
    m_reconnect->setToolTip(I18n::t(QStringLiteral("重新连接")));
    m_focus->setToolTip(I18n::t(QStringLiteral("专注模式")));
}

void TermToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the antialiased edge inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, WorkspaceColors::translucentBackground());
}

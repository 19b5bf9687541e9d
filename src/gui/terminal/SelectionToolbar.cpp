/*
 * Builds a horizontal bar of four icon buttons from a table, each button's click forwarded as one
 * of the bar's own signals, and draws the bar itself as a rounded grey rectangle lifted by a drop
 * shadow. Each button takes its object name from the table, so button() can find it by name with
 * findChild. Tooltips are set through I18n bindings rather than directly, so they follow the
 * current language.
 */
#include "terminal/SelectionToolbar.h"

#include "app/I18n.h"
#include "terminal/ToolbarIcon.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {

// Material grey 800.
const QColor kBarColor(0x42, 0x42, 0x42);

} // namespace

SelectionToolbar::SelectionToolbar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::ArrowCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);

    // One row per button: object name, icon kind, untranslated tooltip and the signal its click
    // emits.
    struct Def {
        const char *name;
        ToolbarIcon::Kind kind;
        QString tip;
        // A pointer to one of this class's own signals; connect accepts it as the receiver's slot,
        // so a button click re-emits that signal with no extra slot.
        void (SelectionToolbar::*signal)();
    };
    const Def defs[] = {
        {"copy", ToolbarIcon::Copy, QStringLiteral("复制"), &SelectionToolbar::copyClicked},
        {"copyPaste", ToolbarIcon::CopyPaste, QStringLiteral("复制并粘贴"), &SelectionToolbar::copyPasteClicked},
        {"ai", ToolbarIcon::Ai, QStringLiteral("AI"), &SelectionToolbar::aiClicked},
        {"selectAll", ToolbarIcon::SelectAll, QStringLiteral("全选"), &SelectionToolbar::selectAllClicked},
    };
    for (const Def &d : defs) {
        // The kind travels as int because addButton's signature in the header takes int; addButton
        // casts it back to ToolbarIcon::Kind.
        QToolButton *b = addButton(QString::fromLatin1(d.name), d.kind, d.tip);
        connect(b, &QToolButton::clicked, this, d.signal);
        layout->addWidget(b);
    }

    // A light shadow lifts the bar off the terminal text.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);
    // adjustSize sets the bar's size from the layout: four 50 px buttons plus 4 px side margins
    // give 208 x 40, since the top and bottom margins are 0.
    adjustSize();
}

QToolButton *SelectionToolbar::addButton(const QString &name, int kind, const QString &tip)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setFixedSize(ButtonWidth, ButtonHeight);
    b->setIcon(ToolbarIcon::make(ToolbarIcon::Kind(kind), Qt::white, IconSize));
    b->setIconSize(QSize(IconSize, IconSize));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    // The buttons draw no frame of their own; only hover and press darken them over the bar's
    // grey.
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 8px; background: transparent; }"
                                    "QToolButton:hover { background: rgba(0, 0, 0, 70); }"
                                    "QToolButton:pressed { background: rgba(0, 0, 0, 110); }"));
    // The untranslated text is captured so the tooltip can be set again from it each time I18n
    // runs the binding.
    I18n::bind(b, [b, tip] { b->setToolTip(I18n::t(tip)); });
    return b;
}

QToolButton *SelectionToolbar::button(const QString &name) const
{
    // Returns null for a name not in the table.
    return findChild<QToolButton *>(name);
}

void SelectionToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kBarColor);
    // The widget is translucent, so only this rounded rectangle is visible and the corners outside
    // it stay transparent.
    p.drawRoundedRect(QRectF(rect()), Radius, Radius);
}

/*
 * Draws one stored key as a row: its name in bold, an untranslated "Type: " line, and select and
 * delete icon buttons. The buttons emit selectRequested and deleteRequested with the row's key.
 * The row only reports these requests and changes nothing itself.
 */
#include "hosts_panels/SecureItemRow.h"

#include "hosts_panels/SvgIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Builds a flat 18 px icon button with an object name for lookup, shaded with the given CSS colour
// on hover.
QToolButton *iconButton(const QString &icon, const QString &name, const QString &hover, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    // The icon is rendered at the parent's device pixel ratio so it stays sharp on high-density
    // screens.
    b->setIcon(QIcon(SvgIcon::pixmap(icon, 18, parent->devicePixelRatioF())));
    b->setIconSize(QSize(18, 18));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px; }"
                                    "QToolButton:hover { background: %1; border-radius: 4px; }")
                         .arg(hover));
    return b;
}
} // namespace

SecureItemRow::SecureItemRow(SecureItemPtr key, QWidget *parent) : QWidget(parent), m_key(std::move(key))
{
    setObjectName(QStringLiteral("secureItemRow"));
    // Same 56 px height as a group row.
    setFixedHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 8, 6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(m_key->name, this);
    name->setStyleSheet(QStringLiteral("color: white; background: transparent; font-weight: bold;"));
    // The prefix is fixed text and does not go through I18n.
    auto *type = new QLabel(QStringLiteral("Type: ") + m_key->type, this);
    type->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150); background: transparent;"));
    texts->addWidget(name);
    texts->addWidget(type);
    row->addLayout(texts, 1);
    m_select = iconButton(QStringLiteral("panels/select.svg"), QStringLiteral("keySelect"),
                          QStringLiteral("rgba(33,150,243,90)"), this);
    m_delete = iconButton(QStringLiteral("panels/delete.svg"), QStringLiteral("keyDelete"),
                          QStringLiteral("rgba(244,67,54,90)"), this);
    row->addWidget(m_select);
    row->addWidget(m_delete);
    connect(m_select, &QToolButton::clicked, this, [this] { emit selectRequested(m_key); });
    connect(m_delete, &QToolButton::clicked, this, [this] { emit deleteRequested(m_key); });
}

void SecureItemRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 10));
    // Unlike group rows there is no hover shade; the 2 px vertical inset separates the rows.
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 8, 8);
}

/*
 * Builds the About panel as a column: title, mission and contact texts, a mail row with a
 * selectable support address, a home-page link, and the version pushed to the bottom by a stretch.
 * The three texts are stored untranslated and assigned only in the callback given to I18n::bind.
 * The background is painted from the sidebar colour and repainted when that setting changes.
 */
#include "ui/About.h"

#include "app/I18n.h"
#include "common/AppConfig.h"
#include "settings/Appearance.h"
#include "ui/LinkText.h"
#include "ui/PaintedIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Source texts passed to I18n::t for the title, mission and contact labels.
const QString kTitle = QStringLiteral("关于Velkor");
const QString kMission = QStringLiteral(
    "我们致力于打造一款原生轻量级、高性能、高便捷性的Shell工具，我们将引入AI、云同步、命令市场等一系列功能来提升与服务器交互中的效率，我们将保持高速的迭代，感谢您的使用！");
const QString kContact = QStringLiteral("有任何建议或者意见，可随时向我们发送邮件，我们将在24小时内响应");
} // namespace

About::About(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 40, 20, 20);
    column->setSpacing(12);

    const QString white = QStringLiteral("color: white; background: transparent;");
    // An alpha of 178 out of 255 is about 70 % opacity, used for the secondary texts.
    const QString dimmed = QStringLiteral("color: rgba(255, 255, 255, 178); background: transparent;");

    m_title = new QLabel(this);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(white);
    m_mission = new QLabel(this);
    m_contact = new QLabel(this);
    for (QLabel *label : {m_mission, m_contact}) {
        label->setWordWrap(true);
        label->setStyleSheet(dimmed);
    }
    column->addWidget(m_title);
    column->addWidget(m_mission);
    column->addWidget(m_contact);

    auto *mailRow = new QHBoxLayout;
    mailRow->addWidget(new PaintedIcon(PaintedIcon::Mail, QColor(0x81, 0xD4, 0xFA), 18, this));
    m_email = new QLabel(AppConfig::supportEmail(), this);
    // Made selectable so the address can be copied; it is not a clickable link.
    m_email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_email->setStyleSheet(QStringLiteral("color: #81D4FA; background: transparent;"));
    mailRow->addWidget(m_email, 1);
    column->addLayout(mailRow);

    auto *webRow = new QHBoxLayout;
    webRow->addWidget(new PaintedIcon(PaintedIcon::Web, QColor(0x21, 0x96, 0xF3), 18, this));
    const QString home = AppConfig::homePage();
    // The home page is used both as the shown text and as the opened address.
    m_home = new LinkText(home, home, this);
    webRow->addWidget(m_home, 0);
    webRow->addStretch(1);
    column->addLayout(webRow);

    column->addStretch(1);
    auto *version = new QLabel(Version, this);
    version->setStyleSheet(dimmed);
    column->addWidget(version);

    // The title, mission and contact labels get their text only here, so this callback is where
    // translatable text belongs.
    I18n::bind(this, [this] {
        m_title->setText(I18n::t(kTitle));
        m_mission->setText(I18n::t(kMission));
        m_contact->setText(I18n::t(kContact));
    });
    // Repaints when the sidebar colour changes, because paintEvent reads it.
    connect(&Appearance::instance().sidebarColor, &Observable::changed, this, qOverload<>(&QWidget::update));
}

// Fills the whole panel with the sidebar colour, which shows through the labels' transparent
// backgrounds.
void About::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(Appearance::instance().sidebarColor()));
}

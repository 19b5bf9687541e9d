/*
 * Makes a bold label that opens its stored address with the system URL handler when a left click
 * is released inside it. launch() logs a warning and emits launchFailed when the address doesn't
 * parse, has no scheme or cannot be opened.
 */
#include "ui/LinkText.h"

#include "app/Log.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

LinkText::LinkText(const QString &text, const QString &address, QWidget *parent)
    : QLabel(text, parent), m_address(address)
{
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setStyleSheet(QStringLiteral("color: #2196F3; background: transparent;"));
}

bool LinkText::launch()
{
    const QUrl url(m_address);
    // An address without a scheme, such as a bare host name, fails before the desktop is asked to
    // open it.
    if (url.isValid() && !url.scheme().isEmpty() && QDesktopServices::openUrl(url))
        return true;
    const QString error = QStringLiteral("Could not launch ") + m_address;
    qCWarning(lcUi).noquote() << error;
    emit launchFailed(error);
    return false;
}

void LinkText::mouseReleaseEvent(QMouseEvent *event)
{
    // The link opens only if the release is still inside the label, so dragging off cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        launch();
    QLabel::mouseReleaseEvent(event);
}

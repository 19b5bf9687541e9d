#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class MenuLogic;

// One entry of the menu column: an icon only, with its hover text. It is drawn
// on the highlight gradient while the current menu key contains its key or
// while the pointer is over it. A click runs MenuLogic::activate(key).
class MenuItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int ItemHeight = 50;
    static constexpr int IconSize = 22;

    MenuItem(MenuLogic *menu, const QString &menuKey, const QString &hoverText, const QString &icon,
             QWidget *parent = nullptr);

    QString menuKey() const { return m_key; }
    bool highlighted() const;
    bool hovered() const { return m_hover; }
    // The two ends of the highlight gradient, left to right, for the page shown.
    QPair<QColor, QColor> highlightColors() const;

signals:
    void clicked(const QString &menuKey);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    MenuLogic *m_menu;
    QString m_key;
    QPixmap m_icon;
    bool m_hover = false;
    bool m_pressed = false;
};

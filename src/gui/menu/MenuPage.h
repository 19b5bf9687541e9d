#pragma once

#include <QList>
#include <QWidget>

class MenuItem;
class MenuLogic;
class VelkorLogo;

// The menu column: the logo, the entries and, at the bottom, the "about"
// entry. Its background is the terminal background (at the saved opacity)
// while the terminal page is shown, else the window colour.
class MenuPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int ColumnWidth = 60;
    static constexpr int AboutHeight = 450;
    static constexpr int AboutWidth = 300;

    // Uses the Registry's MenuLogic when menu is null.
    explicit MenuPage(MenuLogic *menu = nullptr, QWidget *parent = nullptr);

    MenuLogic *menu() const { return m_menu; }
    VelkorLogo *logo() const { return m_logo; }
    QList<MenuItem *> items() const { return m_items; }
    MenuItem *item(const QString &key) const;
    QColor background() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showAbout();

    MenuLogic *m_menu;
    VelkorLogo *m_logo;
    QList<MenuItem *> m_items;
};

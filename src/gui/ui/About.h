#pragma once

#include <QWidget>

class QLabel;
class LinkText;

// The About panel: title, mission text, support contacts and version, on the
// window colour. Shown in an overlay from the menu.
class About : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelHeight = 450;
    static constexpr int PanelWidth = 300;
    static inline const QString Version = QStringLiteral("1.0.5");

    explicit About(QWidget *parent = nullptr);

    LinkText *homeLink() const { return m_home; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_mission;
    QLabel *m_contact;
    QLabel *m_email;
    LinkText *m_home;
};

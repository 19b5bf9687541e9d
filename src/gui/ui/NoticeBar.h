#pragma once

#include "app/Notices.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class PaintedIcon;

// The floating bar at the bottom of the window that shows the success and
// failure notices, one after another: each slides in, stays, and slides out.
class NoticeBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int SlideMs = 1000;
    static constexpr int StayMs = 2000;

    // A child of window that follows its size and listens to Notices::posted.
    explicit NoticeBar(QWidget *window);

    void post(Notices::Kind kind, const QString &title, const QString &message);
    // Shorter timings for tests.
    void setTimings(int slideMs, int stayMs);

    bool isBusy() const { return m_busy; }
    int queued() const { return int(m_queue.size()); }
    Notices::Kind currentKind() const { return m_current.kind; }
    QString currentTitle() const;
    QString currentMessage() const;

signals:
    void shown(const QString &title);
    void dismissed(const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Item {
        Notices::Kind kind = Notices::Success;
        QString title;
        QString message;
    };
    void showNext();
    void slideOut();
    void place();
    QPoint shownPos() const;
    QPoint hiddenPos() const;

    QList<Item> m_queue;
    Item m_current;
    bool m_busy = false;
    bool m_leaving = false;
    int m_slideMs = SlideMs;
    QTimer m_stay;
    QLabel *m_title;
    QLabel *m_message;
    PaintedIcon *m_tick;
    PaintedIcon *m_info;
    QPropertyAnimation *m_anim;
};

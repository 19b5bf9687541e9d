#pragma once

#include <QCoroTask>
#include <QPixmap>
#include <QWidget>
#include <functional>

class DragStrip;
class HostStorage;
class NoticeBar;
class ResizeBorder;
class WindowButtons;

// The root view and the one window: frameless, 1300 x 800 at first, the
// background picture (configuration "bg") or the window colour behind
// everything, the menu column (60 px) on the left and the page area on the
// right, the notice bar, the drag strip and the resize border. Closing asks
// for confirmation; confirming completes the store's writes and exits with 0.
class Velkor : public QWidget {
    Q_OBJECT
public:
    static constexpr int InitialWidth = 1300;
    static constexpr int InitialHeight = 800;
    static constexpr int MenuWidth = 60;

    // Uses the Registry's HostStorage when store is null.
    explicit Velkor(HostStorage *store = nullptr, QWidget *parent = nullptr);
    ~Velkor() override;

    // The two areas later parts fill: the menu column and the page area.
    QWidget *leftSide() const { return m_left; }
    QWidget *rightSide() const { return m_right; }
    // Puts a view into an area (the area takes ownership; a previous view is deleted).
    void setLeftContent(QWidget *view);
    void setRightContent(QWidget *view);

    NoticeBar *noticeBar() const { return m_notices; }
    DragStrip *dragStrip() const { return m_drag; }
    ResizeBorder *resizeBorder() const { return m_resize; }
    WindowButtons *windowButtons() const { return m_buttons; }

    // Whether the close button asks first (on by default).
    void setPreventClose(bool on) { m_preventClose = on; }
    bool preventClose() const { return m_preventClose; }
    // What ends the process after the close was confirmed (tests replace it).
    void setExitFunction(std::function<void(int)> exitFn) { m_exit = std::move(exitFn); }
    bool isAskingToClose() const { return m_asking; }

    // The picture painted behind everything; null when none is set or readable.
    const QPixmap &backgroundPicture() const { return m_picture; }
    // Re-reads the picture and repaints (on focus and on configuration changes).
    void rebuild();
    // Size and place the window in the middle of its screen.
    void centerOnScreen();

signals:
    void rebuilt();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> askToClose();
    void placeContent(QWidget *area, QWidget *view);

    HostStorage *m_store;
    QWidget *m_left;
    QWidget *m_right;
    NoticeBar *m_notices;
    DragStrip *m_drag;
    ResizeBorder *m_resize;
    WindowButtons *m_buttons;
    QPixmap m_picture;
    QString m_picturePath;
    bool m_preventClose = true;
    bool m_asking = false;
    std::function<void(int)> m_exit;
};

#pragma once

#include <QWidget>
#include <functional>

class ItermLogic;

// The side-panel page selector of one tab: three equal boxes "文件", "AI" and
// "命令" for pages 0, 1 and 2. The selected page is "tapIndex" of the tab's
// information entry (the last page clicked while there is no entry); its box
// is drawn reversed.
class TermTab : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(int page)>;

    TermTab(ItermLogic *logic, QString tabName, Callback callback, QWidget *parent = nullptr);

    // The page shown as selected.
    int selectedPage() const;
    QRect boxRect(int page) const;

    QSize sizeHint() const override { return {300, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ItermLogic *m_logic;
    QString m_tabName;
    Callback m_callback;
    // The page last clicked, shown while the tab has no information entry.
    int m_page = 0;
};

#pragma once

#include <QList>
#include <QWidget>

class ItermLogic;
class TermsTitle;

// The strip of tab titles: one TermsTitle per open tab in strip order, left
// to right, wrapping onto further lines (2 px between titles, 5 px between
// lines, 100 px kept free at the right end). Follows the tab list, the
// selected tab and the theme.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int TitleGap = 2;
    static constexpr int LineGap = 5;
    static constexpr int RightReserve = 100;

    explicit TabStrip(ItermLogic *logic, QWidget *parent = nullptr);

    const QList<TermsTitle *> &titles() const { return m_titles; }
    TermsTitle *title(const QString &name) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void select();
    // Places the titles for a width; returns the height used.
    int arrange(int width, bool move) const;

    ItermLogic *m_logic;
    QList<TermsTitle *> m_titles;
};

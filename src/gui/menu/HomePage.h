#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class HomeLogic;
class QStackedLayout;
class QVariantAnimation;

// The page area: every page at once in a stack, the one of the current page
// key on top. Hidden pages keep their state; a page that comes to the top
// fades in from transparent over 500 ms.
class HomePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int FadeMs = 500;

    // Uses the Registry's HomeLogic when home is null.
    explicit HomePage(HomeLogic *home = nullptr, QWidget *parent = nullptr);

    HomeLogic *home() const { return m_home; }
    // The widget holding the page of key (the page itself, or an empty page).
    QWidget *pageWidget(const QString &key) const;
    QWidget *currentPageWidget() const;
    // Opacity of the page on top (1 when no fade runs).
    qreal fadeOpacity() const;
    bool isFading() const;

private:
    void showCurrent();

    HomeLogic *m_home;
    QStackedLayout *m_stack;
    QHash<QString, QWidget *> m_pages;
    QVariantAnimation *m_fade;
    QPointer<QWidget> m_fading;
};

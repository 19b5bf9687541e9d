#pragma once

#include <QMap>
#include <QWidget>

class EmptyPage;
class HostStorage;
class ItermLogic;
class MyTermView;
class QStackedWidget;
class TabStrip;

// The terminal page: the tab strip, then the selected tab's view, or the
// empty page when no tab is selected. Keeps one view per open tab (hidden
// views go on working) and follows the workspace state and the theme.
class ItermPage : public QWidget {
    Q_OBJECT
public:
    // Takes the Registry's ItermLogic and HostStorage when none is given.
    explicit ItermPage(QWidget *parent = nullptr);
    ItermPage(ItermLogic *logic, HostStorage *store, QWidget *parent = nullptr);

    ItermLogic *logic() const { return m_logic; }
    TabStrip *tabStrip() const { return m_strip; }
    EmptyPage *emptyPage() const { return m_empty; }
    MyTermView *view(const QString &name) const { return m_views.value(name); }
    // The widget shown below the strip (a view or the empty page).
    QWidget *currentWidget() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void syncViews();
    void showCurrent();
    void focusView(const QString &name);
    void requestHosts();

    ItermLogic *m_logic;
    HostStorage *m_store;
    TabStrip *m_strip;
    QStackedWidget *m_stack;
    EmptyPage *m_empty;
    QMap<QString, MyTermView *> m_views;
};

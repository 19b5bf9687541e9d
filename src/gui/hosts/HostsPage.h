#pragma once

#include <QWidget>

class HostForm;
class HostTable;
class HostsLogic;
class QFrame;
class QLabel;
class QLineEdit;

// The hosts page (page key "hosts"): the search field, then a panel with the
// title, the connection form and the host table. A view over HostsLogic and
// its state; the group and key panels come from HostsPanelHooks.
class HostsPage : public QWidget {
    Q_OBJECT
public:
    // Uses the Registry's HostsLogic when logic is null.
    explicit HostsPage(HostsLogic *logic = nullptr, QWidget *parent = nullptr);

    HostsLogic *logic() const { return m_logic; }
    QLineEdit *searchField() const { return m_search; }
    QFrame *panel() const { return m_panel; }
    HostForm *form() const { return m_form; }
    HostTable *table() const { return m_table; }

    // Opens the group list, the new-group form or the key list in the overlay
    // (nothing but a log line when no panels are registered).
    void openGroupList();
    void openAddGroup();
    void openSecureList();

signals:
    // The cloud-sync button was pressed.
    void syncRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updatePanelStyle();

    HostsLogic *m_logic;
    QLineEdit *m_search;
    QFrame *m_panel;
    QLabel *m_title;
    HostForm *m_form;
    HostTable *m_table;
};

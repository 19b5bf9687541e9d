#pragma once

#include <QWidget>

class CommandList;
class HostStorage;
class ItermLogic;
class QLabel;
class QStackedWidget;
class TermTab;

// The side panel of an SSH tab: the page selector, the selected page (0 the
// file browser, 1 the AI assistant, 2 the quick commands) and the transfer
// status line ("fileTranTaskString" of the tab's information entry). Pages
// not shown keep their state. Follows "tapIndex" of the information entry.
class SidePanel : public QWidget {
    Q_OBJECT
public:
    SidePanel(ItermLogic *logic, QString tabName, HostStorage *store, QWidget *parent = nullptr);

    int currentPage() const;
    // Shows a page and writes it into the information entry (when there is one).
    void setPage(int page);
    // Replaces the content of page 0 or 1 (file browser, AI assistant).
    void setPageWidget(int page, QWidget *widget);
    QWidget *pageWidget(int page) const;

    TermTab *selector() const { return m_selector; }
    CommandList *commandList() const { return m_commands; }
    QLabel *statusLine() const { return m_status; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followInfo();

    ItermLogic *m_logic;
    QString m_tabName;
    TermTab *m_selector;
    QStackedWidget *m_pages;
    CommandList *m_commands;
    QLabel *m_status;
};

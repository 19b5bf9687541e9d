#pragma once

#include "records/Command.h"
#include "session/MyTerm.h"
#include "workspace/MyTermViewState.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class CommandSender;
class DirectoryTracker;
class DragHandle;
class HostStorage;
class ItermLogic;
class MyTerm;
class SidePanel;
class TermToolbar;
class TerminalDisplay;

// What one tab shows: the session's terminal with the toolbar below it and,
// for SSH sessions, the drag handle and the side panel on the right.
// Colours output by the highlight rules a second after output stops, and
// follows "cd" commands typed into the terminal.
class MyTermView : public QWidget {
    Q_OBJECT
public:
    MyTermView(MyTerm *term, QString tabName, ItermLogic *logic, HostStorage *store, QWidget *parent = nullptr);
    ~MyTermView() override;

    MyTerm *term() const { return m_term; }
    const QString &tabName() const { return m_tabName; }
    MyTermViewState &state() { return m_state; }
    TerminalDisplay *display() const { return m_display; }
    TermToolbar *toolbar() const { return m_toolbar; }
    DragHandle *dragHandle() const { return m_handle; }
    // nullptr while hidden by focus mode, and always for local sessions.
    SidePanel *sidePanel() const { return m_panel; }
    DirectoryTracker *directoryTracker() const { return m_tracker; }
    // Whether the session may have a side panel (an SSH host, port != 0).
    bool hasSidePanel() const;

    // Applies the store's highlight rules to the whole buffer and repaints.
    void highLight();
    // Colours every match of one pattern (background left at the default).
    void changeTextColorExp(const QString &pattern, QRgb foreground, QRgb background = 0);
    void processCommand(const QString &line);
    QCoro::Task<void> updateCurrentDirectory(QString arg);

    // Pastes text into this terminal (bracketed when the program asked for it).
    void pasteText(const QString &text);
    void setSidePanelWidth(double width);
    void toggleFocusMode();
    // Opens the command sender window for a command over the window.
    CommandSender *openCommandSender(const CommandPtr &command);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildSidePanel();
    void reconnect();
    bool onKey(QKeyEvent *event);

    QPointer<MyTerm> m_term;
    QString m_tabName;
    ItermLogic *m_logic;
    HostStorage *m_store;
    MyTermViewState m_state;
    TerminalDisplay *m_display;
    TermToolbar *m_toolbar;
    DragHandle *m_handle;
    SidePanel *m_panel = nullptr;
    DirectoryTracker *m_tracker;
};

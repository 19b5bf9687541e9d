#pragma once

#include "records/SSHAccount.h"
#include "workspace/ItermState.h"

#include <QObject>
#include <QString>

class MyTerm;
class TerminalEmulator;

// Controller of the terminal workspace: owns the open sessions keyed by tab
// name, the selected tab and the per-tab information map. The GUI builds one
// view per entry of termViews and follows currentTab; the menu connects to
// showHostsRequested() / showTerminalRequested().
class ItermLogic : public QObject {
    Q_OBJECT
public:
    explicit ItermLogic(QObject *parent = nullptr);
    ~ItermLogic() override;

    ItermState &state() { return m_state; }
    const ItermState &state() const { return m_state; }

    // The name a tab wanting `wanted` gets among the open tabs.
    QString uniqueTabName(const QString &wanted) const;
    // The session of an open tab; nullptr for "normal" and unknown names.
    MyTerm *session(const QString &name) const;

    // Opens a tab: picks the unique name, constructs the session (which
    // starts connecting), enters it in termViews, selects it and asks for
    // the terminal page. Returns the session (owned by this controller).
    MyTerm *openTab(SSHAccountPtr account, const QString &wantedName, bool isLocal);
    // The same with the usual wanted name: "Bash" for a local shell, else
    // the host record's name when it has one, else its address.
    MyTerm *openTab(SSHAccountPtr account, bool isLocal);
    static QString wantedName(const SSHAccountPtr &account, bool isLocal);
    // Puts the name at the front of the strip when absent, selects it and
    // asks for keyboard focus on its view.
    void addTermsTitle(const QString &name);
    // Closes a tab: stops its status poll (dropping its information entry),
    // ends the connection or the local shell, removes the tab and selects
    // its left neighbour (the new first tab when it was the first).
    void closeTerm(const QString &name);
    // Pastes text + "\r\n" into every open tab's terminal, in strip order.
    void sendCommandToAll(const QString &text);

    // Pastes into a terminal: wrapped in a bracketed paste when the program
    // asked for it, else sent as typed input.
    static void pasteInto(TerminalEmulator *terminal, const QString &text);

    // Page switching, for the empty page's button and the opening sequence.
    void showHosts() { emit showHostsRequested(); }
    void showTerminal() { emit showTerminalRequested(); }

signals:
    void showHostsRequested();
    void showTerminalRequested();
    // The view of this tab should take the keyboard focus.
    void focusRequested(const QString &name);

private:
    ItermState m_state;
};

#pragma once

#include "hosts/HostsState.h"
#include "records/SSHAccount.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

class HostStorage;

// Controller of the hosts page: turns the connection form into host records
// and terminal tabs, opens, edits and deletes saved hosts, filters the list
// by search text or group and measures each host's ping time.
//
// Positions given to the operations refer to the shown list: the filtered
// hosts when a filter matched at least one host, all saved hosts otherwise.
//
// Tabs are opened through openTermRequested(); whoever owns the workspace
// connects it (and showTerminalRequested() to the menu).
class HostsLogic : public QObject {
    Q_OBJECT
public:
    // Hosts pinged at start-up, and the delays before them.
    static constexpr int StartupPingCount = 29;
    static constexpr int StartupPingDelayMs = 500;
    static constexpr int StartupPingSpacingMs = 50;
    // Delay of the ping of a quick-connected address.
    static constexpr int QuickConnectPingDelayMs = 500;

    // Uses the Registry's HostStorage when store is null.
    explicit HostsLogic(HostStorage *store = nullptr, QObject *parent = nullptr);

    HostsState &state() { return m_state; }
    const HostsState &state() const { return m_state; }
    HostStorage *store() const { return m_store; }

    // Sets every saved address's ping to -1, follows the search text and the
    // host list, and schedules the start-up pings.
    void onInit();

    void addTerm(bool save);
    void addTermExist(int index);
    void addLocalTerm();
    void editModel(int index);
    void saveEdit();
    void quitEditModel();
    void removeAccount(int index);
    void filterGroup(const QString &uuid);
    // Applies the search text to the saved hosts.
    void search();
    // Pings the address and stores the result in the ping map (never shown as an error).
    QCoro::Task<void> getPing(QString address);

    // The shown list, and its entry at index (null when out of range).
    QList<SSHAccountPtr> shownHosts() const;
    SSHAccountPtr shownHost(int index) const;
    // The host opened by editModel; null when not editing.
    SSHAccountPtr editedHost() const { return m_edited; }

    // Whether text is a port: a decimal whole number in 1..65535 (after trimming).
    static bool isValidPort(const QString &text);

signals:
    // Open a terminal tab for account; the workspace makes wantedName unique.
    void openTermRequested(SSHAccountPtr account, QString wantedName, bool isLocal);
    // Show the terminal page (sent after every tab opened here).
    void showTerminalRequested();

private:
    struct FormInput {
        QString address, port, username, password, name, remark, groupName;
    };
    FormInput readForm() const;
    bool checkForm(const FormInput &in) const;
    void clearForm();
    void openTab(const SSHAccountPtr &account, const QString &wantedName, bool isLocal);
    void schedulePing(const QString &address, int delayMs);

    HostsState m_state;
    HostStorage *m_store;
    SSHAccountPtr m_edited;
};

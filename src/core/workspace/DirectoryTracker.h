#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class MyTerm;
class RxMap;
class TerminalEmulator;

// Follows the remote working directory of one SSH tab by watching the "cd"
// commands typed into it. The directory lives under "currentDirectory" in
// the tab's entry of the workspace's information map; nothing is tracked
// until that entry has a directory.
class DirectoryTracker : public QObject {
    Q_OBJECT
public:
    DirectoryTracker(MyTerm *term, QString tabName, RxMap *sessionInfo, QObject *parent = nullptr);

    // The line the cursor is on: all buffer lines joined by "\n", trimmed,
    // and the last piece taken.
    static QString currentLine(const TerminalEmulator &terminal);

    // Looks for a cd command in the line and follows its argument.
    void processCommand(const QString &line);
    // Works out the new directory, checks on the server that it exists and
    // then stores it; a path the server denies changes nothing.
    QCoro::Task<void> updateCurrentDirectory(QString arg);

    // The remote user's home directory, asked of the session's SFTP client
    // the first time it is needed and then kept; empty while unknown.
    QCoro::Task<QString> homeDirectory();

signals:
    // A new directory was stored (the file browser reloads its list).
    void directoryChanged(const QString &path);

private:
    QPointer<MyTerm> m_term;
    QString m_tabName;
    QPointer<RxMap> m_sessionInfo;
    QString m_home;
};

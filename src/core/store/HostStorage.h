#pragma once

#include "app/Observable.h"
#include "app/Paths.h"
#include "records/Command.h"
#include "records/CommandFolder.h"
#include "records/Forward.h"
#include "records/Group.h"
#include "records/HighlightItem.h"
#include "records/SSHAccount.h"
#include "records/SecureItem.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

class SecretStore;
class StoreFile;

// The local store: every saved record in observable lists, the configuration
// map, the theme, the login token, the sync password and two counters. The
// document lives in one JSON file (with a backup copy) in the data folder;
// passwords, keys, the token and the sync password live in the OS credential store.
class HostStorage : public QObject {
    Q_OBJECT
public:
    // Store keys.
    static inline const QString kHosts = QStringLiteral("hosts");
    static inline const QString kGroups = QStringLiteral("groups");
    static inline const QString kSecures = QStringLiteral("secures");
    static inline const QString kForward = QStringLiteral("forward");
    static inline const QString kCommand = QStringLiteral("command");
    static inline const QString kCommandFolder = QStringLiteral("commandFolder");
    static inline const QString kLights = QStringLiteral("lights");
    static inline const QString kConfigs = QStringLiteral("configs_key");
    static inline const QString kTheme = QStringLiteral("theme");
    static inline const QString kSkipUpdate = QStringLiteral("skip_update");
    static inline const QString kLoginToken = QStringLiteral("login_token_key");
    static inline const QString kSynPwd = QStringLiteral("syn_pwd_key");
    static inline const QString kSynVersion = QStringLiteral("syc_version_key");

    RxList<SSHAccountPtr> hostList;
    RxList<GroupPtr> groupList;
    RxList<SecureItemPtr> secureList;
    RxList<ForwardPtr> forwardList;
    RxList<CommandPtr> commandList;
    RxList<HighlightItemPtr> lightList;
    RxList<CommandFolderPtr> commandFolderList;
    RxMap configs;
    Rx<QString> synPwd;
    Rx<QString> loginToken;

    explicit HostStorage(QString dir = Paths::dataDir());
    ~HostStorage() override;

    // Loads the file (synchronous, fast). Secrets are filled by loadSecrets().
    void onInit();
    // Fills secrets from the credential store; main awaits it before showing the window.
    QCoro::Task<void> loadSecrets();

    void saveAllHosts();
    void saveAllGroup();
    void saveAllSecure();
    void saveAllForwards();
    void saveAllCommand();
    void saveAllCommandFolder();
    void saveAllLights();

    // Insert at the front or replace in place; always true.
    bool storageAccount(SSHAccountPtr account);
    bool storageGroup(GroupPtr group);
    bool storageSecure(SecureItemPtr item);
    bool storageForward(ForwardPtr forward);
    bool storageCommand(CommandPtr command);
    bool storageCommandFolder(CommandFolderPtr folder);

    // Remove the record object, tell the service, write the list; always true.
    bool removeAccount(SSHAccountPtr account);
    bool removeSecure(SecureItemPtr item);
    bool removeCommandFolder(CommandFolderPtr folder);
    bool removeCommand(CommandPtr command);

    void deleteGroupByUUID(const QString &uuid);
    void deleteGroupByName(const QString &name);
    int getGroupsHostCount(const QString &uuid) const;
    // The groups sorted by lastTime, oldest first; groupList keeps its order.
    QList<GroupPtr> allGroups() const;

    SSHAccountPtr getSSHOne(const QString &uuid) const;
    GroupPtr getGroupOne(const QString &name) const;
    GroupPtr getGroupOneByUUID(const QString &uuid) const;
    SecureItemPtr getSecureOne(const QString &name) const;
    SecureItemPtr getSecureOneByUID(const QString &uuid) const;

    void storeConfig();
    std::optional<QJsonObject> getTheme() const;
    void storeTheme(const QJsonObject &theme);

    int getSkipAppVersion() const;     // -1 when never stored
    void storeSkipAppVersion(int build);

    void saveLoginToken(const QString &token);
    void saveSynPwd(const QString &password);
    void addSynVersion();
    void storeSynVersion(int version);
    int getSynVersion() const;         // -1 when never stored

    // Erases the whole store (file and secrets) and empties the synced lists,
    // the configuration map and the token.
    QCoro::Task<void> deleteAllLocalData();

    // Completes every pending file write now (used before exit).
    void flush();
    // Waits until every credential-store operation started so far has finished.
    QCoro::Task<void> settleSecrets();

    // The in-memory document (what the file will hold after flush()).
    const QJsonObject &document() const;
    QString filePath() const;
    QString backupPath() const;
    SecretStore &secrets();

signals:
    void remoteRemoveRequested(const QString &uuid);
    void marketRemoveRequested(const QString &uuid);
    // A list was encoded and written under its key (the file write may follow later).
    void listSaved(const QString &key);

private:
    void loadLists();
    void writeKey(const QString &key, const QJsonValue &value);
    void syncSecrets(const QString &account, const QString &value);
    void dropSecrets(const QString &account);

    struct Private;
    std::unique_ptr<Private> d;
};

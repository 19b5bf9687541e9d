/*
 * Keeps the local store: one JSON document loaded from a StoreFile and decoded into observable
 * record lists, with secrets kept in a SecretStore. onInit loads the document and lists
 * synchronously; loadSecrets then fills empty password and key fields from the credential store
 * and rewrites any list loaded with secrets in clear. Saves encode a whole list to JSON text and
 * write it under its key through writeKey, which folds all writes of one event-loop turn into a
 * single flush. Host and key saves first pass each secret through syncSecrets, whose known and
 * unreadable maps stop it from rewriting unchanged values or deleting entries it could not read.
 */
#include "store/HostStorage.h"

#include "app/I18n.h"
#include "app/Log.h"
#include "app/Notices.h"
#include "store/SecretStore.h"
#include "store/StoreFile.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace {

// Credential-store account names, one per record uuid: a host's password under hosts/, a key and
// its passphrase under secures/.
QString hostPasswordAccount(const QString &uuid) { return QStringLiteral("hosts/%1/password").arg(uuid); }
QString keyAccount(const QString &uuid) { return QStringLiteral("secures/%1/privateKey").arg(uuid); }
QString keyPasswordAccount(const QString &uuid) { return QStringLiteral("secures/%1/privateKeyPassword").arg(uuid); }

// Decodes a list stored as JSON text; elements that fail the reading rules are
// skipped and logged by position only (they may hold secrets).
template <class T>
QList<std::shared_ptr<T>> readList(const QJsonObject &doc, const QString &key)
{
    QList<std::shared_ptr<T>> out;
    const QJsonValue member = doc.value(key);
    // A missing member is normal (first run or a list never saved) and gives an empty list without
    // a warning.
    if (member.isUndefined())
        return out;
    if (!member.isString()) {
        qCWarning(lcStore) << "store member" << key << "is not JSON text; list starts empty";
        return out;
    }
    QJsonParseError err{};
    const QJsonDocument list = QJsonDocument::fromJson(member.toString().toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !list.isArray()) {
        qCWarning(lcStore) << "store member" << key << "does not decode as an array; list starts empty";
        return out;
    }
    const QJsonArray array = list.array();
    QSet<QString> seen;
    for (qsizetype i = 0; i < array.size(); ++i) {
        // A non-object element and one that T::fromJson rejects (null) are handled alike.
        std::shared_ptr<T> record = array[i].isObject() ? T::fromJson(array[i].toObject()) : nullptr;
        if (!record) {
            qCWarning(lcStore) << "skipping unreadable element" << i << "of" << key;
            continue;
        }
        // The first element with a uuid wins: for uuids a, b, a only elements 0 and 1 are kept, so
        // lookups by uuid stay unambiguous.
        if (seen.contains(record->uuid)) {
            qCWarning(lcStore) << "skipping element" << i << "of" << key << "with a repeated uuid";
            continue;
        }
        seen.insert(record->uuid);
        out.append(record);
    }
    return out;
}

// The list as JSON text, each record passed through blank() first (a copy).
template <class T, class Blank>
QString listText(const RxList<std::shared_ptr<T>> &list, Blank blank)
{
    // The array is built by concatenating each record's own JSON text; null entries are skipped
    // and the first flag keeps commas only between records.
    QByteArray out("[");
    bool first = true;
    for (const auto &r : list) {
        if (!r)
            continue;
        if (!first)
            out += ',';
        first = false;
        // Blanking acts on this copy, so the live record in the list keeps its secrets in memory.
        T copy = *r;
        blank(copy);
        out += copy.toJsonText();
    }
    out += ']';
    return QString::fromUtf8(out);
}

template <class T>
QString listText(const RxList<std::shared_ptr<T>> &list)
{
    // Overload for lists with nothing to blank: the lambda leaves each copy as it is.
    return listText(list, [](T &) {});
}

template <class T, class Match>
qsizetype indexWhere(const RxList<std::shared_ptr<T>> &list, Match match)
{
    // Returns the index of the first non-null record that matches, or -1, which insertOrReplace
    // reads as not found.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i] && match(*list[i]))
            return i;
    return -1;
}

template <class T>
void insertOrReplace(RxList<std::shared_ptr<T>> &list, qsizetype at, std::shared_ptr<T> record)
{
    // Records not found go to the front, so newly stored records appear first in the list.
    if (at >= 0)
        list.replace(at, std::move(record));
    else
        list.insert(0, std::move(record));
}

// Removes the record object, or failing that the record with its uuid.
template <class T>
void removeRecord(RxList<std::shared_ptr<T>> &list, const std::shared_ptr<T> &record)
{
    // removeOne compares the shared pointers; the uuid fallback catches a different object that
    // stands for the same record, and removes only the first such record.
    if (list.removeOne(record))
        return;
    const qsizetype i = indexWhere(list, [&](const T &r) { return r.uuid == record->uuid; });
    if (i >= 0)
        list.removeAt(i);
}

} // namespace

// dirty means the document has changes not yet in the file; writeScheduled means a zero-delay
// flush is already queued.
struct HostStorage::Private {
    explicit Private(const QString &dir) : file(dir) {}

    StoreFile file;
    QJsonObject doc;
    bool dirty = false;
    bool writeScheduled = false;
    SecretStore secrets;
    // Last value known to be in the credential store, per account.
    QHash<QString, QString> known;
    // Accounts whose entry could not be read this run: never blanked or deleted implicitly.
    QSet<QString> unreadable;
    // Lists loaded with secrets in clear, rewritten once the secrets are filed.
    QSet<QString> plainSecrets;
};

HostStorage::HostStorage(QString dir) : d(std::make_unique<Private>(dir))
{
    // Only a notice is shown; values typed this run still reach syncSecrets, and known and
    // unreadable keep working in memory.
    connect(&d->secrets, &SecretStore::unavailable, this, [] {
        showToastFail(I18n::t(QStringLiteral("无法访问系统钥匙串")),
                      I18n::t(QStringLiteral("本次运行中输入的密码将不会被记住")));
    });
}

HostStorage::~HostStorage()
{
    // Writes the document if a queued flush has not run yet, so changes made just before
    // destruction still reach the file.
    flush();
}

QString HostStorage::filePath() const { return d->file.path(); }
QString HostStorage::backupPath() const { return d->file.backupPath(); }
const QJsonObject &HostStorage::document() const { return d->doc; }
SecretStore &HostStorage::secrets() { return d->secrets; }

// ---------------------------------------------------------------- loading

void HostStorage::onInit()
{
    // After this the lists hold only what the file had; secrets kept in the credential store stay
    // empty until loadSecrets runs.
    d->doc = d->file.load();
    loadLists();
}

void HostStorage::loadLists()
{
    const QJsonObject &doc = d->doc;
    // The configuration map is stored as JSON text inside a string member; a missing or non-string
    // member leaves configs as it was.
    if (doc.value(kConfigs).isString()) {
        const QJsonDocument c = QJsonDocument::fromJson(doc.value(kConfigs).toString().toUtf8());
        if (c.isObject())
            configs.assign(c.object());
        else
            qCWarning(lcStore) << "configuration map does not decode; starting empty";
    }
    groupList.assign(readList<Group>(doc, kGroups));
    forwardList.assign(readList<Forward>(doc, kForward));
    secureList.assign(readList<SecureItem>(doc, kSecures));
    hostList.assign(readList<SSHAccount>(doc, kHosts));
    commandList.assign(readList<Command>(doc, kCommand));
    commandFolderList.assign(readList<CommandFolder>(doc, kCommandFolder));
    // A non-empty value here means the file still holds the sync password in clear, so loadSecrets
    // will move it.
    if (doc.value(kSynPwd).isString()) {
        synPwd.set(doc.value(kSynPwd).toString());
        if (!synPwd().isEmpty())
            d->plainSecrets.insert(kSynPwd);
    }
    if (doc.value(kLoginToken).isString()) {
        loginToken.set(doc.value(kLoginToken).toString());
        if (!loginToken().isEmpty())
            d->plainSecrets.insert(kLoginToken);
    }
    lightList.assign(readList<HighlightItem>(doc, kLights));

    // One host with a password in the file marks the whole hosts list, since a list is only ever
    // rewritten whole.
    for (const auto &h : hostList)
        if (h->password && !h->password->isEmpty())
            d->plainSecrets.insert(kHosts);
    for (const auto &s : secureList)
        if (!s->privateKey.isEmpty() || !s->privateKeyPassword.isEmpty())
            d->plainSecrets.insert(kSecures);
    if (!d->plainSecrets.isEmpty())
        qCInfo(lcStore) << "store file holds secrets in clear for" << d->plainSecrets.values();
}

QCoro::Task<void> HostStorage::loadSecrets()
{
    struct Pending {
        QString account;
        std::function<void(const QString &)> apply;
    };
    QList<Pending> wanted;
    // A host whose password came from the file needs no read; only empty or absent passwords are
    // fetched.
    for (const auto &h : hostList.items()) {
        if (h->password && !h->password->isEmpty())
            continue;
        // Weak pointers let a record removed or replaced while the reads are awaited be skipped
        // instead of kept alive and written to.
        std::weak_ptr<SSHAccount> w = h;
        wanted.append({hostPasswordAccount(h->uuid), [w](const QString &v) {
                           if (auto p = w.lock())
                               p->password = v;
                       }});
    }
    for (const auto &s : secureList.items()) {
        std::weak_ptr<SecureItem> w = s;
        if (s->privateKey.isEmpty())
            wanted.append({keyAccount(s->uuid), [w](const QString &v) {
                               if (auto p = w.lock())
                                   p->privateKey = v;
                           }});
        if (s->privateKeyPassword.isEmpty())
            wanted.append({keyPasswordAccount(s->uuid), [w](const QString &v) {
                               if (auto p = w.lock())
                                   p->privateKeyPassword = v;
                           }});
    }
    // The token is read only when the document has the member as a string, which saveLoginToken
    // guarantees by writing an empty string there.
    if (d->doc.value(kLoginToken).isString() && loginToken().isEmpty())
        wanted.append({kLoginToken, [this](const QString &v) { loginToken.set(v); }});
    if (d->doc.value(kSynPwd).isString() && synPwd().isEmpty())
        wanted.append({kSynPwd, [this](const QString &v) { synPwd.set(v); }});

    // Start every read, then collect them (tasks run as soon as they are created).
    std::vector<QCoro::Task<SecretStore::Result>> reads;
    // All reads start before any is awaited, so they run concurrently; awaiting by index keeps
    // each result paired with wanted[i].
    reads.reserve(wanted.size());
    for (const auto &w : wanted)
        reads.push_back(d->secrets.read(w.account));
    int found = 0, failed = 0;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const SecretStore::Result r = co_await std::move(reads[i]);
        switch (r.status) {
        case SecretStore::Status::Found:
            // Found and NotFound both record what the store holds, so a later syncSecrets with the
            // same value does nothing; NotFound counts as known empty.
            d->known.insert(wanted[i].account, r.value);
            wanted[i].apply(r.value);
            ++found;
            break;
        case SecretStore::Status::NotFound:
            d->known.insert(wanted[i].account, QString());
            break;
        case SecretStore::Status::Failed:
            // Failed reads are remembered so that saving an empty field never deletes an entry
            // whose value was simply unreadable.
            d->unreadable.insert(wanted[i].account);
            ++failed;
            break;
        }
    }
    qCInfo(lcSecrets) << "secrets loaded:" << found << "found," << failed << "unreadable of" << wanted.size();
    // The apply callbacks change records in place, so observers are told the lists changed.
    hostList.refresh();
    secureList.refresh();

    // Move secrets found in clear into the credential store and blank them in the file.
    if (d->secrets.available() && !d->plainSecrets.isEmpty()) {
        const QSet<QString> plain = std::exchange(d->plainSecrets, {});
        if (plain.contains(kHosts))
            saveAllHosts();
        if (plain.contains(kSecures))
            saveAllSecure();
        // Passing the current value files it in the credential store and blanks the member in the
        // document.
        if (plain.contains(kLoginToken))
            saveLoginToken(loginToken());
        if (plain.contains(kSynPwd))
            saveSynPwd(synPwd());
        // Flushes at once so the cleartext copies leave the file without waiting for the queued
        // write.
        flush();
    }
}

// ---------------------------------------------------------------- writing

void HostStorage::writeKey(const QString &key, const QJsonValue &value)
{
    // Every call marks the document dirty, but only the first in a turn queues a flush:
    // storageAccount writes hosts and then the sync version, and both land in one file write.
    d->doc.insert(key, value);
    d->dirty = true;
    if (!d->writeScheduled) {
        d->writeScheduled = true;
        QTimer::singleShot(0, this, [this] { flush(); });
    }
}

void HostStorage::flush()
{
    // Cleared first so a writeKey after this flush queues a new one.
    d->writeScheduled = false;
    if (!d->dirty)
        return;
    // On a failed write dirty stays set, so the next flush tries again with the whole document.
    if (d->file.write(d->doc))
        d->dirty = false;
}

QCoro::Task<void> HostStorage::settleSecrets()
{
    co_await d->secrets.settle();
}

void HostStorage::syncSecrets(const QString &account, const QString &value)
{
    // Examples: known "abc" and value "abc" returns here; known "abc" and value "" removes the
    // entry and records it as empty; value "" for an account never read or unreadable does
    // nothing.
    const auto known = d->known.constFind(account);
    if (known != d->known.constEnd() && *known == value)
        return;
    if (value.isEmpty()) {
        // Never replace an entry we could not read, nor one we never knew of, by nothing.
        if (d->unreadable.contains(account) || known == d->known.constEnd())
            return;
        d->known.insert(account, QString());
        d->secrets.remove(account);
        return;
    }
    // A value written this run is known, so the account is no longer treated as unreadable.
    d->known.insert(account, value);
    d->unreadable.remove(account);
    d->secrets.write(account, value);
}

void HostStorage::dropSecrets(const QString &account)
{
    // Unlike syncSecrets this removes even unreadable or unknown entries, because the record that
    // owned them is going away.
    d->known.remove(account);
    d->unreadable.remove(account);
    d->secrets.remove(account);
}

void HostStorage::saveAllHosts()
{
    // A host without a password is synced as empty, which removes its entry only if one is known
    // to exist.
    for (const auto &h : hostList)
        syncSecrets(hostPasswordAccount(h->uuid), h->password.value_or(QString()));
    // Only non-empty passwords are blanked to an empty string; hosts with no password keep none.
    writeKey(kHosts, listText(hostList, [](SSHAccount &h) {
                 if (h.password && !h.password->isEmpty())
                     h.password = QString();
             }));
    emit listSaved(kHosts);
}

void HostStorage::saveAllGroup()
{
    writeKey(kGroups, listText(groupList));
    emit listSaved(kGroups);
}

void HostStorage::saveAllSecure()
{
    for (const auto &s : secureList) {
        syncSecrets(keyAccount(s->uuid), s->privateKey);
        syncSecrets(keyPasswordAccount(s->uuid), s->privateKeyPassword);
    }
    // Both secret fields are cleared in every copy, so the file never holds key material after a
    // save.
    writeKey(kSecures, listText(secureList, [](SecureItem &s) {
                 s.privateKey.clear();
                 s.privateKeyPassword.clear();
             }));
    emit listSaved(kSecures);
}

void HostStorage::saveAllForwards()
{
    writeKey(kForward, listText(forwardList));
    emit listSaved(kForward);
}

void HostStorage::saveAllCommand()
{
    writeKey(kCommand, listText(commandList));
    emit listSaved(kCommand);
}

void HostStorage::saveAllCommandFolder()
{
    writeKey(kCommandFolder, listText(commandFolderList));
    emit listSaved(kCommandFolder);
}

void HostStorage::saveAllLights()
{
    writeKey(kLights, listText(lightList));
    emit listSaved(kLights);
}

// ---------------------------------------------------------------- one record

bool HostStorage::storageAccount(SSHAccountPtr account)
{
    // Hosts are matched by uuid as given; unlike the other storage methods no uuid is generated
    // here.
    const qsizetype at = indexWhere(hostList, [&](const SSHAccount &h) { return h.uuid == account->uuid; });
    insertOrReplace(hostList, at, account);
    hostList.refresh();
    saveAllHosts();
    addSynVersion();
    return true;
}

bool HostStorage::storageGroup(GroupPtr group)
{
    if (group->uuid.isEmpty())
        group->uuid = RecordJson::newUuid();
    // Groups are matched by name, not uuid: storing a group under an existing name replaces that
    // record whatever its uuid.
    const qsizetype at = indexWhere(groupList, [&](const Group &g) { return g.name == group->name; });
    insertOrReplace(groupList, at, group);
    saveAllGroup();
    addSynVersion();
    return true;
}

bool HostStorage::storageSecure(SecureItemPtr item)
{
    if (item->uuid.isEmpty())
        item->uuid = RecordJson::newUuid();
    // Keys are matched by name too, so storing under an existing name replaces that key.
    const qsizetype at = indexWhere(secureList, [&](const SecureItem &s) { return s.name == item->name; });
    // A key replaced under the same name by a record with another uuid leaves its old secrets behind.
    if (at >= 0 && secureList[at]->uuid != item->uuid) {
        dropSecrets(keyAccount(secureList[at]->uuid));
        dropSecrets(keyPasswordAccount(secureList[at]->uuid));
    }
    insertOrReplace(secureList, at, item);
    saveAllSecure();
    addSynVersion();
    return true;
}

bool HostStorage::storageForward(ForwardPtr forward)
{
    if (forward->uuid.isEmpty())
        forward->uuid = RecordJson::newUuid();
    const qsizetype at = indexWhere(forwardList, [&](const Forward &f) { return f.uuid == forward->uuid; });
    insertOrReplace(forwardList, at, forward);
    saveAllForwards();
    addSynVersion();
    return true;
}

bool HostStorage::storageCommand(CommandPtr command)
{
    if (command->uuid.isEmpty())
        command->uuid = RecordJson::newUuid();
    const qsizetype at = indexWhere(commandList, [&](const Command &c) { return c.uuid == command->uuid; });
    insertOrReplace(commandList, at, command);
    saveAllCommand();
    addSynVersion();
    return true;
}

bool HostStorage::storageCommandFolder(CommandFolderPtr folder)
{
    if (folder->uuid.isEmpty())
        folder->uuid = RecordJson::newUuid();
    const qsizetype at = indexWhere(commandFolderList, [&](const CommandFolder &f) { return f.uuid == folder->uuid; });
    insertOrReplace(commandFolderList, at, folder);
    saveAllCommandFolder();
    addSynVersion();
    return true;
}

bool HostStorage::removeAccount(SSHAccountPtr account)
{
    // The host is gone before saveAllHosts runs, so that save never syncs its account; dropSecrets
    // removes the password explicitly.
    removeRecord(hostList, account);
    emit remoteRemoveRequested(account->uuid);
    dropSecrets(hostPasswordAccount(account->uuid));
    saveAllHosts();
    addSynVersion();
    return true;
}

bool HostStorage::removeSecure(SecureItemPtr item)
{
    // As with hosts, the removed key is not seen by saveAllSecure, hence both dropSecrets calls.
    removeRecord(secureList, item);
    emit remoteRemoveRequested(item->uuid);
    dropSecrets(keyAccount(item->uuid));
    dropSecrets(keyPasswordAccount(item->uuid));
    saveAllSecure();
    addSynVersion();
    return true;
}

bool HostStorage::removeCommandFolder(CommandFolderPtr folder)
{
    removeRecord(commandFolderList, folder);
    emit remoteRemoveRequested(folder->uuid);
    saveAllCommandFolder();
    addSynVersion();
    return true;
}

bool HostStorage::removeCommand(CommandPtr command)
{
    removeRecord(commandList, command);
    emit remoteRemoveRequested(command->uuid);
    emit marketRemoveRequested(command->uuid);
    saveAllCommand();
    addSynVersion();
    return true;
}

// ---------------------------------------------------------------- groups

void HostStorage::deleteGroupByUUID(const QString &uuid)
{
    // Unknown uuids do nothing: no hosts change and the sync version stays put.
    const GroupPtr group = getGroupOneByUUID(uuid);
    if (!group)
        return;
    // Iterates a copy because storageAccount replaces entries of hostList during the loop.
    const QList<SSHAccountPtr> hosts = hostList.items();
    for (const auto &h : hosts) {
        if (h->group && *h->group == uuid) {
            h->group = QString();
            // Each moved host gets its version bumped and its own save; each storageAccount also
            // bumps the sync version, so moving three hosts adds four in all.
            h->version += 1;
            storageAccount(h);
        }
    }
    // Removes the exact pointer found by getGroupOneByUUID.
    groupList.removeOne(group);
    emit remoteRemoveRequested(uuid);
    saveAllGroup();
    addSynVersion();
}

void HostStorage::deleteGroupByName(const QString &name)
{
    if (const GroupPtr g = getGroupOne(name))
        deleteGroupByUUID(g->uuid);
}

int HostStorage::getGroupsHostCount(const QString &uuid) const
{
    return int(std::count_if(hostList.begin(), hostList.end(),
                             [&](const SSHAccountPtr &h) { return h->group && *h->group == uuid; }));
}

QList<GroupPtr> HostStorage::allGroups() const
{
    QList<GroupPtr> sorted = groupList.items();
    // A stable sort keeps groups with equal lastTime in groupList's order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GroupPtr &a, const GroupPtr &b) { return a->lastTime < b->lastTime; });
    return sorted;
}

// ---------------------------------------------------------------- lookups

SSHAccountPtr HostStorage::getSSHOne(const QString &uuid) const
{
    const qsizetype i = indexWhere(hostList, [&](const SSHAccount &h) { return h.uuid == uuid; });
    return i >= 0 ? hostList[i] : nullptr;
}

GroupPtr HostStorage::getGroupOne(const QString &name) const
{
    const qsizetype i = indexWhere(groupList, [&](const Group &g) { return g.name == name; });
    return i >= 0 ? groupList[i] : nullptr;
}

GroupPtr HostStorage::getGroupOneByUUID(const QString &uuid) const
{
    const qsizetype i = indexWhere(groupList, [&](const Group &g) { return g.uuid == uuid; });
    return i >= 0 ? groupList[i] : nullptr;
}

SecureItemPtr HostStorage::getSecureOne(const QString &name) const
{
    const qsizetype i = indexWhere(secureList, [&](const SecureItem &s) { return s.name == name; });
    return i >= 0 ? secureList[i] : nullptr;
}

SecureItemPtr HostStorage::getSecureOneByUID(const QString &uuid) const
{
    const qsizetype i = indexWhere(secureList, [&](const SecureItem &s) { return s.uuid == uuid; });
    return i >= 0 ? secureList[i] : nullptr;
}

// ---------------------------------------------------------------- single values

void HostStorage::storeConfig()
{
    // Compact JSON text, the form loadLists decodes.
    writeKey(kConfigs, QString::fromUtf8(QJsonDocument(configs.object()).toJson(QJsonDocument::Compact)));
}

std::optional<QJsonObject> HostStorage::getTheme() const
{
    const QJsonValue v = d->doc.value(kTheme);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

void HostStorage::storeTheme(const QJsonObject &theme)
{
    writeKey(kTheme, theme);
}

int HostStorage::getSkipAppVersion() const
{
    const QJsonValue v = d->doc.value(kSkipUpdate);
    // A stored non-integral number also gives -1, since toInt falls back to its default.
    return v.isDouble() ? v.toInt(-1) : -1;
}

void HostStorage::storeSkipAppVersion(int build)
{
    writeKey(kSkipUpdate, build);
}

void HostStorage::saveLoginToken(const QString &token)
{
    syncSecrets(kLoginToken, token);
    // The member is set to an empty string, not removed, so loadSecrets later knows to read the
    // token from the credential store.
    writeKey(kLoginToken, QString());
    loginToken.set(token);
}

void HostStorage::saveSynPwd(const QString &password)
{
    syncSecrets(kSynPwd, password);
    writeKey(kSynPwd, QString());
    synPwd.set(password);
}

void HostStorage::addSynVersion()
{
    // A version never stored reads as -1, so the first increment stores 0.
    storeSynVersion(getSynVersion() + 1);
}

void HostStorage::storeSynVersion(int version)
{
    writeKey(kSynVersion, version);
}

int HostStorage::getSynVersion() const
{
    const QJsonValue v = d->doc.value(kSynVersion);
    return v.isDouble() ? v.toInt(-1) : -1;
}

// ---------------------------------------------------------------- erase

QCoro::Task<void> HostStorage::deleteAllLocalData()
{
    // Account names are collected before the lists are cleared, since they are derived from the
    // records' uuids.
    QStringList accounts{kLoginToken, kSynPwd};
    for (const auto &h : hostList)
        accounts << hostPasswordAccount(h->uuid);
    for (const auto &s : secureList)
        accounts << keyAccount(s->uuid) << keyPasswordAccount(s->uuid);

    // The emptied document is written at once rather than on the queued flush.
    d->doc = QJsonObject{};
    d->dirty = true;
    flush();

    hostList.clear();
    groupList.clear();
    secureList.clear();
    commandList.clear();
    commandFolderList.clear();
    configs.clear();
    loginToken.set(QString());

    // Let writes already under way finish first, so none of them re-creates an entry.
    co_await d->secrets.settle();
    std::vector<QCoro::Task<bool>> removals;
    for (const QString &a : accounts) {
        // Forgetting known and unreadable makes later saves treat these accounts as never read.
        d->known.remove(a);
        d->unreadable.remove(a);
        removals.push_back(d->secrets.remove(a));
    }
    // Removals run concurrently and are awaited together; their results are not checked.
    for (auto &r : removals)
        co_await std::move(r);
    qCInfo(lcStore) << "all local data deleted";
    showToastFail(I18n::t(QStringLiteral("所有数据已被删除")), I18n::t(QStringLiteral("所有本地数据已被删除")));
}

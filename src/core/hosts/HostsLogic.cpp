/*
 * Drives the hosts page from the observable fields of HostsState and the saved hosts of
 * HostStorage. Form actions read and trim every input and check address and port. They then build
 * or update an SSHAccount, store it and ask the workspace for a tab. Search and group filters
 * write filteredHosts; while that is empty all hosts are shown, and every index goes through
 * shownHost. Pings run as coroutines started by single-shot timers and store -1 for unknown or
 * unreachable.
 */
#include "hosts/HostsLogic.h"

#include "app/I18n.h"
#include "app/Log.h"
#include "app/Notices.h"
#include "app/Registry.h"
#include "hosts/Ping.h"
#include "store/HostStorage.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace {

bool containsLower(const std::optional<QString> &field, const QString &needle)
{
    return field && field->toLower().contains(needle);
}

void failInput()
{
    showToastFail(I18n::t(QStringLiteral("输入不能为空")), I18n::t(QStringLiteral("请检查您的IP和端口是否正确输入")));
}

void failPort()
{
    showToastFail(I18n::t(QStringLiteral("端口无效")), I18n::t(QStringLiteral("请检查您的IP和端口是否正确输入")));
}

} // namespace

HostsLogic::HostsLogic(HostStorage *store, QObject *parent)
    : QObject(parent), m_store(store ? store : Registry::instance().find<HostStorage>())
{
    Q_ASSERT(m_store);
}

void HostsLogic::onInit()
{
    // Every saved address starts at -1 (unknown), and hosts sharing an address share one entry.
    for (const SSHAccountPtr &h : m_store->hostList)
        m_state.pings.edit().insert(h->host, -1);
    m_state.pings.refresh();

    connect(&m_state.searchInput, &Observable::changed, this, &HostsLogic::search);
    // Searching again whenever the host list changes keeps the filtered list in step with
    // additions and removals.
    connect(&m_store->hostList, &Observable::changed, this, &HostsLogic::search);

    QPointer<HostsLogic> self(this);
    QTimer::singleShot(StartupPingDelayMs, this, [self] {
        if (!self)
            return;
        const QList<SSHAccountPtr> hosts = self->m_store->hostList.items();
        // At most the first 29 hosts are pinged. Each is scheduled with the same 50 ms delay from
        // this point, so they all start together rather than one after another.
        for (qsizetype i = 0; i < hosts.size() && i < StartupPingCount; ++i)
            self->schedulePing(hosts.at(i)->host, StartupPingSpacingMs);
    });
}

void HostsLogic::schedulePing(const QString &address, int delayMs)
{
    QTimer::singleShot(delayMs, this, [this, address] { getPing(address); });
}

QCoro::Task<void> HostsLogic::getPing(QString address)
{
    qCDebug(lcHosts).noquote() << address + QStringLiteral(" start ping");
    QPointer<HostsLogic> self(this);
    // This object may be destroyed while the ping is awaited; the QPointer check keeps the result
    // from being written into freed state.
    const int ms = co_await Ping::ping(address);
    if (!self)
        co_return;
    if (ms < 0)
        qCDebug(lcHosts).noquote() << QStringLiteral("Ping error: ") + address + QStringLiteral(" unreachable");
    // Negative results are normalised, so -1 is the only "no value" mark in the map.
    m_state.pings.insert(address, ms < 0 ? -1 : ms);
}

bool HostsLogic::isValidPort(const QString &text)
{
    const QString t = text.trimmed();
    // Text of more than five characters is rejected before conversion; for example, "065535" fails
    // here, while "08080" passes as 8080.
    if (t.isEmpty() || t.size() > 5)
        return false;
    for (const QChar c : t) {
        // Only ASCII digits pass, so "+22" and text with inner spaces are rejected.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int port = t.toInt();
    return port >= 1 && port <= 65535;
}

QList<SSHAccountPtr> HostsLogic::shownHosts() const
{
    // An empty filter shows all hosts, so a search that matches nothing looks the same as no
    // search.
    return m_state.filteredHosts.isEmpty() ? m_store->hostList.items() : m_state.filteredHosts.items();
}

SSHAccountPtr HostsLogic::shownHost(int index) const
{
    const QList<SSHAccountPtr> hosts = shownHosts();
    return index >= 0 && index < hosts.size() ? hosts.at(index) : nullptr;
}

void HostsLogic::search()
{
    // The search text is lowered once and tested against the lowered address, name, remark and
    // username. A hit in any one of them includes the host.
    const QString t = m_state.searchInput().toLower();
    if (t.isEmpty()) {
        if (!m_state.filteredHosts.isEmpty())
            m_state.filteredHosts.clear();
        return;
    }
    QList<SSHAccountPtr> found;
    for (const SSHAccountPtr &h : m_store->hostList) {
        if (h->host.toLower().contains(t) || containsLower(h->name, t) || containsLower(h->remark, t)
            || h->username.toLower().contains(t))
            found.append(h);
    }
    m_state.filteredHosts.assign(found);
}

void HostsLogic::filterGroup(const QString &uuid)
{
    if (uuid.isEmpty()) {
        m_state.filteredHosts.clear();
        return;
    }
    QList<SSHAccountPtr> found;
    for (const SSHAccountPtr &h : m_store->hostList) {
        // A set group field matches when its text contains the uuid anywhere, not only when it
        // equals it.
        if (h->group && h->group->contains(uuid))
            found.append(h);
    }
    m_state.filteredHosts.assign(found);
}

HostsLogic::FormInput HostsLogic::readForm() const
{
    FormInput in;
    in.address = m_state.addressInput().trimmed();
    in.port = m_state.portInput().trimmed();
    in.username = m_state.usernameInput().trimmed();
    in.password = m_state.passwordInput().trimmed();
    in.name = m_state.nameInput().trimmed();
    in.remark = m_state.remarkInput().trimmed();
    in.groupName = m_state.groupNameInput().trimmed();
    return in;
}

bool HostsLogic::checkForm(const FormInput &in) const
{
    if (in.address.isEmpty() || in.port.isEmpty()) {
        failInput();
        return false;
    }
    if (!isValidPort(in.port)) {
        failPort();
        return false;
    }
    return true;
}

void HostsLogic::clearForm()
{
    m_state.addressInput.set({});
    m_state.usernameInput.set({});
    m_state.passwordInput.set({});
    m_state.nameInput.set({});
    m_state.remarkInput.set({});
    m_state.groupNameInput.set({});
    m_state.portInput.set(QStringLiteral("22"));
}

void HostsLogic::addTerm(bool save)
{
    const FormInput in = readForm();
    if (!checkForm(in))
        return;
    // A blank name falls back to the address; for example, address "host1" with no name gives the
    // tab name "host1".
    const QString name = in.name.isEmpty() ? in.address : in.name;

    // The ping entry is reset and a new ping scheduled even when save is false, so quick
    // connections also get a ping value.
    m_state.pings.insert(in.address, -1);
    schedulePing(in.address, QuickConnectPingDelayMs);

    const GroupPtr group = m_store->getGroupOne(in.groupName);

    auto account = std::make_shared<SSHAccount>(in.address, in.port.toInt(), in.username);
    account->password = in.password;
    account->name = name;
    if (!in.remark.isEmpty())
        account->remark = in.remark;
    // When getGroupOne finds no group, the account's group becomes an empty string.
    account->group = group ? group->uuid : QString();
    account->lastTime = RecordJson::LocalTime::now();
    account->timestamp = QDateTime::currentMSecsSinceEpoch();
    account->isSyn = false;
    const QString key = m_state.selectedKeyUuid().trimmed();
    // The selected key is used only with public-key authentication; an empty selection leaves
    // keyPath unset.
    if (m_state.authMethod() == HostsState::PublicKeyAuth && !key.isEmpty())
        account->keyPath = key;
    account->keyBoard = m_state.authMethod() == HostsState::KeyboardAuth;

    // With save false, the account exists only for the opened tab and is never stored.
    if (save)
        m_store->storageAccount(account);

    clearForm();
    m_state.formExpanded.set(false);

    openTab(account, name, false);
}

void HostsLogic::addTermExist(int index)
{
    const SSHAccountPtr host = shownHost(index);
    if (!host)
        return;
    host->lastTime = RecordJson::LocalTime::now();
    m_store->storageAccount(host);
    // The tab name is the host's name when that is set and non-empty, otherwise its address.
    openTab(host, host->name && !host->name->isEmpty() ? *host->name : host->host, false);
}

void HostsLogic::addLocalTerm()
{
    auto account = std::make_shared<SSHAccount>(QStringLiteral("host"), 0, QStringLiteral("username"));
    openTab(account, QStringLiteral("Bash"), true);
}

void HostsLogic::openTab(const SSHAccountPtr &account, const QString &wantedName, bool isLocal)
{
    emit openTermRequested(account, wantedName, isLocal);
    emit showTerminalRequested();
}

void HostsLogic::editModel(int index)
{
    const SSHAccountPtr host = shownHost(index);
    if (!host)
        return;
    // saveEdit later writes to this object itself, not to whatever entry editIndex points at by
    // then.
    m_edited = host;
    m_state.editing.set(true);
    m_state.formExpanded.set(true);
    m_state.editIndex.set(index);

    m_state.addressInput.set(host->host);
    m_state.portInput.set(QString::number(host->port));
    m_state.usernameInput.set(host->username);
    m_state.passwordInput.set(host->password.value_or(QString()));
    m_state.nameInput.set(host->name.value_or(QString()));
    m_state.remarkInput.set(host->remark.value_or(QString()));

    auto usePassword = [this] {
        m_state.authMethod.set(HostsState::PasswordAuth);
        m_state.selectedKeyUuid.set({});
        m_state.authMethodInput.set(HostsState::kPassword);
    };
    // Keyboard authentication is checked first, so a stored key path is ignored when keyBoard is
    // set.
    if (host->keyBoard) {
        m_state.authMethod.set(HostsState::KeyboardAuth);
        m_state.authMethodInput.set(HostsState::kKeyboard);
    } else if (!host->keyPath || host->keyPath->isEmpty()) {
        usePassword();
    } else if (const SecureItemPtr key = m_store->getSecureOneByUID(*host->keyPath)) {
        m_state.authMethod.set(HostsState::PublicKeyAuth);
        m_state.authMethodInput.set(HostsState::kPublicKey);
        m_state.selectedKeyUuid.set(key->uuid);
    } else {
        usePassword();
    }
}

void HostsLogic::saveEdit()
{
    const FormInput in = readForm();
    if (!checkForm(in))
        return;
    const SSHAccountPtr host = m_edited;
    if (!host)
        return;

    const QString key = m_state.selectedKeyUuid().trimmed();
    // Any method other than public key clears keyPath to an empty string instead of keeping the
    // old key.
    host->keyPath = m_state.authMethod() == HostsState::PublicKeyAuth && !key.isEmpty() ? key : QString();
    host->name = in.name.isEmpty() ? in.address : in.name;
    host->host = in.address;
    host->port = in.port.toInt();
    host->username = in.username;
    host->password = in.password;
    // Unlike addTerm, an empty remark is stored as an empty string rather than left unset.
    host->remark = in.remark;
    host->timestamp = QDateTime::currentMSecsSinceEpoch();
    host->keyBoard = m_state.authMethod() == HostsState::KeyboardAuth;
    // An unmatched group name keeps the host's previous group, whereas addTerm would store an
    // empty one.
    if (const GroupPtr group = m_store->getGroupOne(in.groupName))
        host->group = group->uuid;
    host->version += 1;
    host->syncStatus = 0;

    m_store->storageAccount(host);
    // Edit mode ends, clearing and collapsing the form, before search re-applies the filter to the
    // changed fields.
    quitEditModel();
    showToastSuccess(I18n::t(QStringLiteral("修改成功")), I18n::t(QStringLiteral("主机信息已被修改并更新")));
    search();
}

void HostsLogic::quitEditModel()
{
    m_edited.reset();
    m_state.editing.set(false);
    m_state.formExpanded.set(false);
    m_state.editIndex.set(-1);
    clearForm();
    m_state.authMethod.set(HostsState::PasswordAuth);
    m_state.selectedKeyUuid.set({});
    m_state.authMethodInput.set({});
}

void HostsLogic::removeAccount(int index)
{
    const SSHAccountPtr host = shownHost(index);
    if (!host)
        return;
    host->timestamp = QDateTime::currentMSecsSinceEpoch();
    host->isSyn = true;
    // Ending edit mode when the edited host is deleted keeps saveEdit from writing to a removed
    // record.
    if (m_edited == host)
        quitEditModel();
    m_store->removeAccount(host);
    search();
}

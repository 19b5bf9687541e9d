/*
 * Holds one imported key file from importFile() or setImported() until addKey() stores it as a
 * SecureItem under a chosen name. remove() deletes a stored key after the user confirms. m_file is
 * the only state shared between these calls, and importedChanged() announces each time it is
 * replaced. Failures are shown as notices; an unreadable file is only logged, with its reason.
 */
#include "hosts_panels/KeyPanelLogic.h"

#include "app/DialogService.h"
#include "app/I18n.h"
#include "app/Log.h"
#include "app/Notices.h"
#include "app/Registry.h"
#include "store/HostStorage.h"

#include <QDateTime>
#include <QPointer>

KeyPanelLogic::KeyPanelLogic(HostStorage *store, QObject *parent)
    : QObject(parent), m_store(store ? store : Registry::instance().find<HostStorage>())
{
    Q_ASSERT(m_store);
}

QCoro::Task<bool> KeyPanelLogic::importFile()
{
    DialogService *dialogs = DialogService::get();
    if (!dialogs)
        co_return false;
    QPointer<KeyPanelLogic> self(this);
    const auto path = co_await dialogs->openFile(I18n::t(QStringLiteral("证书文件")), {});
    // A cancelled or empty answer takes nothing. self is checked after each await because this
    // object may be deleted while waiting.
    if (!self || !path || path->isEmpty())
        co_return false;
    QString error;
    auto file = co_await KeyFile::read(*path, &error);
    if (!self)
        co_return false;
    // The previous import stays in m_file, since setImported() is not reached.
    if (!file) {
        qCWarning(lcHosts).noquote() << "Error: " + error;
        co_return false;
    }
    self->setImported(std::move(*file));
    co_return true;
}

void KeyPanelLogic::setImported(KeyFile file)
{
    m_file = std::move(file);
    emit importedChanged();
}

bool KeyPanelLogic::addKey(const QString &name, const QString &passphrase)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty()) {
        showToastFail(I18n::t(QStringLiteral("输入不能为空")), I18n::t(QStringLiteral("请检查您的证书名称是否输入")));
        return false;
    }
    // The name is checked before the file, so a taken name is reported even when nothing has been
    // imported.
    if (m_store->getSecureOne(trimmedName)) {
        showToastFail(I18n::t(QStringLiteral("该名称已被占用")),
                      I18n::t(QStringLiteral("该证书名称已被占用，为防止混淆，请更改名称")));
        return false;
    }
    // A key is never stored without its text and type.
    if (!m_file || m_file->text.isEmpty() || m_file->type.isEmpty()) {
        showToastFail(I18n::t(QStringLiteral("未导入证书")), I18n::t(QStringLiteral("请先导入证书文件")));
        return false;
    }
    // The size is the text's length in UTF-16 code units. m_file is not cleared afterwards, so the
    // same import can be added again under another name.
    auto key = std::make_shared<SecureItem>(trimmedName, m_file->type, int(m_file->text.size()), m_file->text,
                                            passphrase.trimmed(), QDateTime::currentMSecsSinceEpoch(), false,
                                            RecordJson::newUuid(), 0);
    m_store->storageSecure(key);
    qCInfo(lcHosts) << "key added" << key->uuid << "type" << key->type;
    showToastSuccess(I18n::t(QStringLiteral("添加成功")), I18n::t(QStringLiteral("新的证书文件")) + QStringLiteral(":")
                                                             + trimmedName + QStringLiteral(".+ ") + key->type
                                                             + I18n::t(QStringLiteral("已被添加")));
    return true;
}

QCoro::Task<bool> KeyPanelLogic::remove(SecureItemPtr key)
{
    DialogService *dialogs = DialogService::get();
    if (!dialogs || !key)
        co_return false;
    // The list that asked closes before the answer: only the store (alive
    // for the whole run) is used after the question.
    HostStorage *store = m_store;
    const QString text = I18n::t(QStringLiteral("确定要删除证书吗")) + QStringLiteral(" [") + key->name
        + QStringLiteral("] ？") + I18n::t(QStringLiteral("删除后将影响到使用该证书登录的主机")) + QStringLiteral("，")
        + I18n::t(QStringLiteral("此操作无法恢复")) + QStringLiteral("！");
    const bool ok = co_await dialogs->confirm(I18n::t(QStringLiteral("删除证书")), text, I18n::t(QStringLiteral("确定")),
                                              I18n::t(QStringLiteral("不删除")));
    // A cancel returns before any field of the key changes.
    if (!ok)
        co_return false;
    // Marked once the deletion is certain, so a cancelled question changes nothing.
    key->timestamp = QDateTime::currentMSecsSinceEpoch();
    key->isSyn = true;
    store->removeSecure(key);
    qCInfo(lcHosts) << "key removed" << key->uuid;
    co_return true;
}

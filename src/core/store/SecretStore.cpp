/*
 * Runs QtKeychain read, write and delete jobs as coroutines and keeps an in-memory fallback beside
 * them. Each keychain operation is bracketed by begin() and end(), so m_running counts the jobs in
 * flight, and settle() waits for the idle signal that end() emits at zero. A failed keychain
 * write, or a read error other than a missing entry, clears m_available. From then on read and
 * write use only m_memory, and remove only drops the memory entry.
 */
#include "store/SecretStore.h"

#include "app/Log.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

using namespace QKeychain;

namespace {
// Waits for a started job; the job is deleted later, outside its own signal.
QCoro::Task<void> finished(Job *job)
{
    // Auto-delete is off so the job still exists after finished, which lets the caller read
    // error() and textData(); each caller then calls deleteLater() itself.
    job->setAutoDelete(false);
    // Without this QtKeychain could fall back to its own storage outside the credential store.
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &Job::finished);
}
} // namespace

SecretStore::SecretStore(QString service, QObject *parent) : QObject(parent), m_service(std::move(service)) {}

void SecretStore::end()
{
    // Emits idle only when the last running operation ends, which wakes any settle() waiting on
    // it.
    if (--m_running == 0)
        emit idle();
}

void SecretStore::markUnavailable(int error, const QString &account)
{
    // The account name carries no secret; the value is never logged.
    qCWarning(lcSecrets) << "credential store unavailable (error" << error << ") at" << account;
    // Every failure is logged, but unavailable() is emitted only on the first transition from
    // available.
    if (!m_available)
        return;
    m_available = false;
    emit unavailable();
}

QCoro::Task<SecretStore::Result> SecretStore::read(QString account)
{
    // Once the store is unavailable, a key missing from memory is reported as Failed rather than
    // NotFound, because the keychain may still hold it.
    if (!m_available) {
        if (m_memory.contains(account))
            co_return Result{Status::Found, m_memory.value(account)};
        co_return Result{Status::Failed, {}};
    }
    begin();
    auto *job = new ReadPasswordJob(m_service, this);
    job->setKey(account);
    co_await finished(job);
    Result r;
    switch (job->error()) {
    case NoError:
        r = {Status::Found, job->textData()};
        break;
    case EntryNotFound:
        r = {Status::NotFound, {}};
        break;
    default:
        // Any error other than NoError and EntryNotFound switches the whole store to memory for
        // the rest of the run.
        markUnavailable(job->error(), account);
        r = {Status::Failed, {}};
        break;
    }
    job->deleteLater();
    end();
    co_return r;
}

QCoro::Task<bool> SecretStore::write(QString account, QString value)
{
    if (!m_available) {
        m_memory.insert(account, value);
        // Returns false even though the value is now held in memory and read() will return it.
        co_return false;
    }
    begin();
    auto *job = new WritePasswordJob(m_service, this);
    job->setKey(account);
    job->setTextData(value);
    co_await finished(job);
    const bool ok = job->error() == NoError;
    if (!ok) {
        markUnavailable(job->error(), account);
        // The value is kept in memory so that a later read() in this run still finds it.
        m_memory.insert(account, value);
    }
    job->deleteLater();
    end();
    co_return ok;
}

QCoro::Task<bool> SecretStore::remove(QString account)
{
    // The memory copy is dropped first, so a fallback value cannot outlive remove() even when the
    // keychain cannot be reached.
    m_memory.remove(account);
    if (!m_available)
        co_return false;
    begin();
    auto *job = new DeletePasswordJob(m_service, this);
    job->setKey(account);
    co_await finished(job);
    const Error e = job->error();
    // A missing entry counts as removed. Delete errors are only logged and do not mark the store
    // unavailable.
    const bool ok = e == NoError || e == EntryNotFound;
    if (!ok)
        qCWarning(lcSecrets) << "could not delete credential" << account << "error" << e;
    job->deleteLater();
    end();
    co_return ok;
}

QCoro::Task<void> SecretStore::settle()
{
    // Re-checks the count after each idle signal instead of assuming it is still zero when the
    // coroutine resumes.
    while (m_running > 0)
        co_await qCoro(this, &SecretStore::idle);
}

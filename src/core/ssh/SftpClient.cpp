/*
 * Exposes SFTP operations as coroutines whose protocol work runs on the SSH worker and whose
 * results come back to the awaiting caller. Each method creates an SshPromise and posts a lambda
 * through the shared worker handle. That lambda looks up the SftpSession for this channel id and
 * starts the request; the session's completion callback then resolves the promise, and the
 * coroutine resumes at co_await. If the post is refused or the session no longer exists, the
 * promise is resolved at once with a Closed error. The transfer methods wrap the session's block
 * callbacks, and progress and user callbacks are sent back to the caller's thread with toHome.
 */
#include "SftpClient.h"

#include "SftpSession.h"
#include "SshPromise.h"
#include "SshWorker.h"

#include <QFile>

namespace {

// This is the error every request resolves with when this channel's session cannot be reached.
SshError closedError()
{
    return SshError::make(SshError::Kind::Closed, QStringLiteral("SFTP session closed"));
}

// Reports progress on the caller's thread, at most every 256 KiB and at the end.
struct ProgressPoster {
    // Handle used to send each report to the caller's thread.
    std::shared_ptr<SshWorkerHandle> h;
    SftpProgress progress;
    // Byte count of the last report. It stays -1 until a report is made, so the first call with a
    // callback always reports.
    qint64 last = -1;
    void operator()(qint64 done, qint64 total, bool force = false)
    {
        // Example: with last at 100000 and total 1000000, a call at done 300000 is skipped because
        // the gap of 200000 is under 262144. A call at 400000 reports. Any call where done equals
        // total, or where force is set, also reports. Nothing happens when no callback was given.
        if (!progress || (!force && last >= 0 && done - last < 256 * 1024 && done != total))
            return;
        last = done;
        // The callback and the counts are copied into the posted lambda, so that lambda does not
        // touch the poster.
        h->toHome([p = progress, done, total] { p(done, total); });
    }
};

} // namespace

SftpClient::SftpClient(std::shared_ptr<SshWorkerHandle> handle, int id) : m_handle(std::move(handle)), m_id(id) {}

// close() only posts a job, so the channel is closed later on the worker, after this object is
// gone.
SftpClient::~SftpClient()
{
    close();
}

void SftpClient::close()
{
    // The posted lambda gets its own copies of the handle and the id because it may run after this
    // object is destroyed.
    auto h = m_handle;
    const int id = m_id;
    h->post([h, id] { SshWorker::from(h)->closeChannel(id); });
}

// Runs f(session) on the worker, or resolves p with a Closed error.
template <class T, class F>
static void onSession(const std::shared_ptr<SshWorkerHandle> &h, int id, SshPromise<T> p, T closed, F f)
{
    // When post returns false, the job will not run, so the promise is resolved here with the
    // closed value and the awaiting coroutine still resumes.
    if (!h->post([h, id, p, closed, f] {
            // sftp(id) gives null once the channel's session is gone, for example after close().
            // The request then resolves with the closed value instead of running.
            if (auto *s = SshWorker::from(h)->sftp(id))
                f(*s);
            else
                p.resolve(closed);
        }))
        p.resolve(closed);
}

QCoro::Task<SshResult<QList<SftpEntry>>> SftpClient::list(QString path)
{
    using R = SshResult<QList<SftpEntry>>;
    SshPromise<R> p;
    // R{{}, closedError()} pairs an empty list with the Closed error. It is the result when no
    // session exists.
    onSession(m_handle, m_id, p, R{{}, closedError()}, [p, path](SftpSession &s) {
        s.list(path, [p](R r) { p.resolve(r); });
    });
    co_return co_await p;
}

QCoro::Task<SshResult<SftpEntry>> SftpClient::stat(QString path)
{
    using R = SshResult<SftpEntry>;
    SshPromise<R> p;
    onSession(m_handle, m_id, p, R{{}, closedError()}, [p, path](SftpSession &s) {
        s.stat(path, [p](R r) { p.resolve(r); });
    });
    co_return co_await p;
}

QCoro::Task<SshResult<QString>> SftpClient::realPath(QString path)
{
    using R = SshResult<QString>;
    SshPromise<R> p;
    onSession(m_handle, m_id, p, R{{}, closedError()}, [p, path](SftpSession &s) {
        s.realPath(path, [p](R r) { p.resolve(r); });
    });
    co_return co_await p;
}

// Shared by mkdir, rmdir, remove and rename. type selects the SFTP request; the session uses other
// only for Rename and mode only for Mkdir.
static QCoro::Task<SshError> simpleRequest(std::shared_ptr<SshWorkerHandle> h, int id, quint8 type, QString path,
                                           QString other, quint32 mode)
{
    SshPromise<SshError> p;
    onSession(h, id, p, closedError(), [p, type, path, other, mode](SftpSession &s) {
        s.simple(type, path, other, mode, [p](SshError e) { p.resolve(e); });
    });
    co_return co_await p;
}

QCoro::Task<SshError> SftpClient::mkdir(QString path, quint32 mode)
{
    return simpleRequest(m_handle, m_id, sftp::Mkdir, path, {}, mode);
}

QCoro::Task<SshError> SftpClient::rmdir(QString path)
{
    return simpleRequest(m_handle, m_id, sftp::Rmdir, path, {}, 0);
}

QCoro::Task<SshError> SftpClient::remove(QString path)
{
    return simpleRequest(m_handle, m_id, sftp::Remove, path, {}, 0);
}

QCoro::Task<SshError> SftpClient::rename(QString from, QString to)
{
    return simpleRequest(m_handle, m_id, sftp::Rename, from, to, 0);
}

QCoro::Task<SshError> SftpClient::download(QString remotePath, QString localPath, SftpProgress progress)
{
    SshPromise<SshError> p;
    auto h = m_handle;
    // The local file is opened lazily, when the first block arrives. A remote open or read failure
    // before any data therefore leaves an existing local file untouched.
    onSession(h, m_id, p, closedError(), [h, p, remotePath, localPath, progress](SftpSession &s) {
        // Shared so that the block callback and the completion callback write to and close the
        // same file.
        auto file = std::make_shared<QFile>(localPath);
        auto poster = std::make_shared<ProgressPoster>(ProgressPoster{h, progress});
        auto sink = [file](QByteArrayView block) {
            // If this returns false, the session stops the download with a Cannot store error.
            if (!file->isOpen() && !file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                return false;
            return file->write(block.data(), block.size()) == block.size();
        };
        s.download(
            remotePath,
            [sink, poster](QByteArrayView block, qint64 done, qint64 total) {
                if (!sink(block))
                    return false;
                (*poster)(done, total);
                return true;
            },
            [p, file, poster, localPath](SshError e) {
                // An empty remote file never reaches the sink. On success the file is opened here
                // so the local file is still created or truncated.
                if (e.ok() && !file->isOpen() && !file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                    e = SshError::make(SshError::Kind::Protocol, QStringLiteral("Cannot write %1").arg(localPath));
                // A flush failure replaces only a successful result; an earlier error is kept.
                if (file->isOpen() && !file->flush() && e.ok())
                    e = SshError::make(SshError::Kind::Protocol, QStringLiteral("Cannot write %1").arg(localPath));
                // A forced final report gives the file size as both counts, so it is sent even for
                // an empty file or right after another report.
                if (e.ok())
                    (*poster)(file->size(), file->size(), true);
                // The file is closed before resolving, so it is complete when the caller resumes.
                file->close();
                p.resolve(e);
            });
    });
    co_return co_await p;
}

QCoro::Task<SshError> SftpClient::upload(QString localPath, QString remotePath, SftpProgress progress)
{
    SshPromise<SshError> p;
    auto h = m_handle;
    // The local file is opened before anything is sent, so an unreadable file never creates or
    // truncates the remote one.
    onSession(h, m_id, p, closedError(), [h, p, remotePath, localPath, progress](SftpSession &s) {
        auto file = std::make_shared<QFile>(localPath);
        if (!file->open(QIODevice::ReadOnly)) {
            p.resolve(SshError::make(SshError::Kind::Protocol, QStringLiteral("Cannot read %1").arg(localPath)));
            return;
        }
        const qint64 total = file->size();
        auto poster = std::make_shared<ProgressPoster>(ProgressPoster{h, progress});
        // The source cannot hand back an error, so a failed read is noted here and turned into a
        // Cannot read error on completion.
        auto readFailed = std::make_shared<bool>(false);
        s.upload(
            remotePath, total,
            [file, readFailed](int maxBytes, std::function<void(QByteArray)> give) {
                QByteArray block = file->read(maxBytes);
                // An empty block before the end of the file means the read failed. The empty block
                // is still passed on, and the session takes it as the end of data.
                if (block.isEmpty() && !file->atEnd())
                    *readFailed = true;
                give(block);
            },
            [poster, total](qint64 done) { (*poster)(done, total); },
            [p, poster, total, readFailed, localPath](SshError e) {
                if (e.ok() && *readFailed)
                    e = SshError::make(SshError::Kind::Protocol, QStringLiteral("Cannot read %1").arg(localPath));
                if (e.ok())
                    (*poster)(total, total, true);
                p.resolve(e);
            });
    });
    co_return co_await p;
}

// No local file is used here. Each block is copied out of the view, which does not outlive the
// session's callback, and is posted to the caller's thread. The sink always returns true, so
// delivery runs until the end of the file or an error.
QCoro::Task<SshError> SftpClient::read(QString remotePath, std::function<void(const QByteArray &, qint64)> onBlock)
{
    SshPromise<SshError> p;
    auto h = m_handle;
    onSession(h, m_id, p, closedError(), [h, p, remotePath, onBlock](SftpSession &s) {
        s.download(
            remotePath,
            [h, onBlock](QByteArrayView view, qint64 done, qint64) {
                h->toHome([onBlock, block = view.toByteArray(), done] { onBlock(block, done); });
                return true;
            },
            [p](SshError e) { p.resolve(e); });
    });
    co_return co_await p;
}

QCoro::Task<SshError> SftpClient::write(QString remotePath, std::function<QByteArray()> next, SftpProgress progress)
{
    SshPromise<SshError> p;
    auto h = m_handle;
    const int id = m_id;
    // The size is unknown, so the session gets -1 and every progress report carries -1 as the
    // total.
    onSession(h, id, p, closedError(), [h, id, p, remotePath, next, progress](SftpSession &s) {
        auto poster = std::make_shared<ProgressPoster>(ProgressPoster{h, progress});
        s.upload(
            remotePath, -1,
            [h, id, next](int, std::function<void(QByteArray)> give) {
                // next() runs on the caller's thread; its block comes back here.
                h->toHome([h, id, next, give] {
                    QByteArray block = next();
                    h->post([h, id, give, block] {
                        // The transfer may have ended while next() was running on the caller's
                        // thread. In that case the session is gone and give is not called.
                        if (SshWorker::from(h)->sftp(id))
                            give(block);
                    });
                });
            },
            [poster](qint64 done) { (*poster)(done, -1); },
            [p, poster](SshError e) {
                // The final forced report uses the last reported count as both done and total.
                // When no report was ever made, or no callback was given, last is -1 and nothing
                // is sent.
                if (e.ok() && poster->last >= 0)
                    (*poster)(poster->last, poster->last, true);
                p.resolve(e);
            });
    });
    co_return co_await p;
}

#pragma once

#include "SftpPacket.h"
#include "SshTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <map>
#include <memory>

class SshWorker;

// The SFTP protocol on one channel, on the worker thread. Requests carry ids
// and are answered through callbacks; transfers keep many requests in flight.
class SftpSession {
public:
    // A source of upload data: calls give(block) once per call, a block of at
    // most maxBytes; an empty block ends it.
    using Source = std::function<void(int maxBytes, std::function<void(QByteArray)> give)>;
    // Receives downloaded blocks in file order (the bytes are valid during the
    // call only); returns false to stop with an error.
    using Sink = std::function<bool(QByteArrayView block, qint64 done, qint64 total)>;

    // Request sizes for servers that do not tell their limits.
    static constexpr int kReadChunk = 64 * 1024;
    static constexpr int kWriteChunk = 64 * 1024;
    // Upper bound for servers that do ("limits@openssh.com"); OpenSSH's
    // sftp-server takes up to 255 KiB per read or write.
    static constexpr int kMaxChunk = 255 * 1024;
    static constexpr int kReadsInFlight = 64;
    static constexpr int kWritesInFlight = 32;

    SftpSession(SshWorker *worker, int channelId);
    ~SftpSession();

    int channelId() const { return m_channelId; }
    void start(std::function<void(SshError)> ready);
    // Channel data in arrival order; packets may be split anywhere.
    void onData(QByteArrayView data);
    // Request sizes in use: the defaults or what the server allows.
    int readChunk() const { return m_readChunk; }
    int writeChunk() const { return m_writeChunk; }
    void fail(SshError why);
    void pump() {}

    void list(const QString &path, std::function<void(SshResult<QList<SftpEntry>>)> done);
    void stat(const QString &path, std::function<void(SshResult<SftpEntry>)> done);
    void realPath(const QString &path, std::function<void(SshResult<QString>)> done);
    // mkdir, rmdir, remove and rename: answered by a status.
    void simple(quint8 type, const QString &path, const QString &other, quint32 mode,
                std::function<void(SshError)> done);
    void download(const QString &path, Sink sink, std::function<void(SshError)> done);
    void upload(const QString &path, qint64 total, Source source, std::function<void(qint64)> progress,
                std::function<void(SshError)> done);

private:
    using Reply = std::function<void(quint8 type, sftp::Reader &r)>;
    struct Download;
    struct Upload;

    // One request: body after the id, then tail (bulk data, not copied twice).
    void send(quint8 type, const sftp::Writer &body, Reply reply, QByteArrayView tail = {});
    void handleVersion(sftp::Reader &r);
    void handlePacket(QByteArrayView packet);
    void openHandle(const QString &path, quint32 flags, std::function<void(SshResult<QByteArray>)> done);
    void closeHandle(const QByteArray &handle);
    void readDir(const QString &path, QByteArray handle, std::shared_ptr<QList<SftpEntry>> acc,
                 std::function<void(SshResult<QList<SftpEntry>>)> done);
    void issueReads(const std::shared_ptr<Download> &d);
    void requestRange(const std::shared_ptr<Download> &d, qint64 offset, quint32 length);
    void accept(const std::shared_ptr<Download> &d, qint64 offset, QByteArrayView data);
    void issueWrites(const std::shared_ptr<Upload> &u);
    void sendWrite(const std::shared_ptr<Upload> &u, QByteArrayView block);
    void finishDownload(const std::shared_ptr<Download> &d, SshError why);
    void finishUpload(const std::shared_ptr<Upload> &u, SshError why);

    SshWorker *m_worker;
    int m_channelId;
    quint32 m_nextId = 1;
    QByteArray m_in; // a packet split across reads, gathered
    int m_readChunk = kReadChunk;
    int m_writeChunk = kWriteChunk;
    std::map<quint32, Reply> m_pending;
    std::function<void(SshError)> m_ready;
    bool m_failed = false;
    SshError m_failure;
};

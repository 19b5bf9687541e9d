#pragma once

#include "SshTypes.h"

#include <QObject>
#include <memory>

struct SshWorkerHandle;

// SFTP (version 3) on a channel of an SshConnection. Requests are pipelined:
// transfers keep many reads or writes in flight at once.
class SftpClient : public QObject {
    Q_OBJECT
public:
    ~SftpClient() override;

    // Entries of a directory without "." and "..".
    QCoro::Task<SshResult<QList<SftpEntry>>> list(QString path);
    // Follows symbolic links; name is the last path element.
    QCoro::Task<SshResult<SftpEntry>> stat(QString path);
    // The absolute form of a path ("." gives the login directory).
    QCoro::Task<SshResult<QString>> realPath(QString path);
    QCoro::Task<SshError> mkdir(QString path, quint32 mode = 0755);
    QCoro::Task<SshError> rmdir(QString path);
    QCoro::Task<SshError> remove(QString path);
    QCoro::Task<SshError> rename(QString from, QString to);

    // Streams a remote file into a local one (replaced). progress is called on
    // this object's thread with the running byte count.
    QCoro::Task<SshError> download(QString remotePath, QString localPath, SftpProgress progress = {});
    // Streams a local file to a remote one (created or truncated).
    QCoro::Task<SshError> upload(QString localPath, QString remotePath, SftpProgress progress = {});
    // Reads a remote file as blocks; onBlock gets each block in order with the
    // running byte count. The next blocks are requested while it runs.
    QCoro::Task<SshError> read(QString remotePath, std::function<void(const QByteArray &, qint64 done)> onBlock);
    // Writes the blocks that next() yields (an empty block ends the file).
    QCoro::Task<SshError> write(QString remotePath, std::function<QByteArray()> next, SftpProgress progress = {});

    // Ends the SFTP channel; later calls fail with a Closed error.
    void close();

private:
    friend class SshConnection;
    friend class SshWorker;
    SftpClient(std::shared_ptr<SshWorkerHandle> handle, int id);

    std::shared_ptr<SshWorkerHandle> m_handle;
    int m_id = 0;
};

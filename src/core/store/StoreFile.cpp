/*
 * Keeps one JSON object on disk as a main file plus a ".bak" copy inside a directory that the
 * constructor creates. load() tries the main file and then the backup through decode(). When both
 * fail, it moves an existing main file aside as ".damaged" and writes an empty object. write()
 * serialises the object compactly and passes the same bytes to writeAtomically(), first for the
 * main file and then for the backup. Each write goes through QSaveFile with owner-only
 * permissions, fsync, commit and a directory fsync.
 */
#include "store/StoreFile.h"

#include "app/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StoreFile::StoreFile(QString dir)
{
    // mkpath creates the directory and any missing parents, and succeeds when the directory
    // already exists.
    QDir().mkpath(dir);
    m_path = QDir(dir).filePath(QStringLiteral("velkor-store.json"));
}

bool StoreFile::decode(const QString &path, QJsonObject &out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    // decode() returns false and leaves out untouched in three cases: the file cannot be opened,
    // its text is not valid JSON, or it holds valid JSON that is not an object, such as an array.
    if (err.error != QJsonParseError::NoError) {
        qCWarning(lcStore) << "store file" << path << "does not decode:" << err.errorString() << "at" << err.offset;
        return false;
    }
    if (!doc.isObject()) {
        qCWarning(lcStore) << "store file" << path << "does not hold a JSON object";
        return false;
    }
    out = doc.object();
    return true;
}

QJsonObject StoreFile::load(Source *source)
{
    QJsonObject doc;
    if (decode(m_path, doc)) {
        if (source)
            *source = Source::Main;
        return doc;
    }
    // The backup is read only when the main file failed to open or decode.
    if (decode(backupPath(), doc)) {
        qCWarning(lcStore) << "store opened from its backup copy";
        if (source)
            *source = Source::Backup;
        return doc;
    }
    if (source)
        *source = Source::Empty;
    if (QFile::exists(m_path)) {
        // Keep the undecodable file for inspection rather than overwrite the only copy.
        const QString aside = m_path + QStringLiteral(".damaged");
        // Any earlier ".damaged" file is removed first, because QFile::rename does not replace an
        // existing target.
        QFile::remove(aside);
        QFile::rename(m_path, aside);
        qCWarning(lcStore) << "store and backup unreadable; opening empty, damaged file kept as" << aside;
    }
    // Writing the empty object means the next load finds a decodable main file instead of
    // repeating this recovery.
    write(QJsonObject{});
    return {};
}

bool StoreFile::write(const QJsonObject &doc)
{
    const QByteArray bytes = QJsonDocument(doc).toJson(QJsonDocument::Compact);
    const bool main = writeAtomically(m_path, bytes);
    // The backup is written only once the main file holds the new document,
    // so at every moment at least one of the two is complete.
    const bool backup = main && writeAtomically(backupPath(), bytes);
    // True only when both copies were replaced; if the main file fails, the backup is not
    // attempted.
    return main && backup;
}

bool StoreFile::writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        qCWarning(lcStore) << "cannot open" << path << "for writing:" << f.errorString();
        return false;
    }
    ::fchmod(f.handle(), S_IRUSR | S_IWUSR);
    // The bytes are moved out of Qt's buffer and fsynced before commit() renames the temporary
    // file over path, so a finished replace never exposes a partial file. On failure,
    // cancelWriting() leaves the old file in place.
    if (f.write(bytes) != bytes.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        qCWarning(lcStore) << "cannot write" << path << ":" << f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        qCWarning(lcStore) << "cannot replace" << path << ":" << f.errorString();
        return false;
    }
    // Make the rename itself durable.
    const int dirFd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    // A directory that cannot be opened only skips the directory fsync; the write still counts as
    // successful.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

#pragma once

#include <QJsonObject>
#include <QString>

// The store document on disk: one JSON object in a file, mirrored to a backup
// file after every write. Both files are replaced atomically (temporary file,
// fsync, rename) and are readable by their owner only.
class StoreFile {
public:
    explicit StoreFile(QString dir);

    QString path() const { return m_path; }
    QString backupPath() const { return m_path + QStringLiteral(".bak"); }

    enum class Source { Main, Backup, Empty };
    // The main file, else the backup, else an empty object (and then the empty
    // document is written, keeping an undecodable main file aside as ".damaged").
    QJsonObject load(Source *source = nullptr);

    // Writes the main file, then the backup. False when either could not be written.
    bool write(const QJsonObject &doc);

private:
    static bool writeAtomically(const QString &path, const QByteArray &bytes);
    static bool decode(const QString &path, QJsonObject &out);

    QString m_path;
};

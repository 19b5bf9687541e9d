/*
 * Reads a key file's bytes on a worker thread and turns them into a KeyFile holding its name, type
 * and text. readText() reports failure through its ReadResult, and read() passes the reason out
 * through the optional error pointer.
 */
#include "hosts_panels/KeyFile.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtConcurrent>

namespace {
struct ReadResult {
    QString text;
    QString error;
    bool ok = false;
};

ReadResult readText(const QString &path)
{
    ReadResult r;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = file.errorString();
        return r;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        r.error = file.errorString();
        return r;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    r.text = decoder.decode(bytes);
    // Invalid UTF-8 drops the decoded text, so no partial key is ever returned.
    if (decoder.hasError()) {
        r.text.clear();
        r.error = QStringLiteral("the file is not UTF-8 text");
        return r;
    }
    r.ok = true;
    return r;
}
} // namespace

QString KeyFile::typeFromFileName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "id_rsa.pem" gives "pem", "id_rsa" gives "id_rsa", and "key." gives an empty type.
    return dot < 0 ? fileName : fileName.mid(dot + 1);
}

QCoro::Task<std::optional<KeyFile>> KeyFile::read(QString path, QString *error)
{
    ReadResult r = co_await QtConcurrent::run(readText, path);
    if (!r.ok) {
        if (error)
            *error = r.error;
        co_return std::nullopt;
    }
    // fileName() drops the directory and keeps only the last part of the path.
    const QString name = QFileInfo(path).fileName();
    co_return KeyFile{name, typeFromFileName(name), std::move(r.text)};
}

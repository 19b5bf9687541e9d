/*
 * Connects ZMODEM sessions to the user. offerHandler and requestHandler wrap the coroutines behind
 * a QPointer guard, so once this object is destroyed an offer is skipped and a request gets no
 * files. _handleFileOffer cleans the offered name, asks for a directory and creates a new file. It
 * then connects finished to keep or delete that file, and accepts with a sink that writes blocks
 * and updates a Progress. _handleFileRequest asks for a file and builds its open, progress and
 * rejected callbacks. m_receivedLineOf carries state from one offer to the next within a session.
 */
#include "zmodem/ZmodemHandlers.h"

#include "app/DialogService.h"
#include "app/I18n.h"
#include "app/Log.h"
#include "zmodem/ZmodemFileName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <memory>

namespace {

// A remote name shown in the terminal must not carry control sequences.
QString printable(QString name)
{
    // This is the same replacement as safeBaseName but keeps the separators, because the full
    // offered name is shown.
    for (QChar &ch : name)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f || ch.category() == QChar::Other_Control)
            ch = u'_';
    return name;
}

// Writes the progress line only when its text changes (at most 1001 times).
struct Progress {
    ZmodemHandlers::TerminalWriter write;
    QString name;
    std::optional<qint64> size;
    qint64 shown = -1; // per mille last written

    void show(qint64 count)
    {
        // With an unknown or zero size, no progress line is written.
        if (!size || *size <= 0)
            return;
        // Cheap test first: the text only changes with the tenth of a percent.
        const qint64 perMille = qint64(double(count) / double(*size) * 1000.0 + 0.5);
        if (perMille == shown)
            return;
        shown = perMille;
        write(ZmodemHandlers::progressLine(name, count, *size));
    }
};

} // namespace

ZmodemHandlers::ZmodemHandlers(TerminalWriter writeTerminal, QObject *parent)
    : QObject(parent)
    , m_write(std::move(writeTerminal))
{
}

QString ZmodemHandlers::progressLine(const QString &name, qint64 count, qint64 size)
{
    // 512 of 2048 gives "25.0%"; a zero size shows "0.0%".
    const double percent = size > 0 ? double(count) / double(size) * 100.0 : 0.0;
    return QStringLiteral("\r\033[K") + name + QStringLiteral(": ") + QString::number(percent, 'f', 1)
        + QStringLiteral("%");
}

ZmodemOfferHandler ZmodemHandlers::offerHandler()
{
    QPointer<ZmodemHandlers> self(this);
    return [self](ZmodemIncomingFile *offer) -> QCoro::Task<void> {
        if (!self) {
            offer->skip();
            // With the handlers gone, the offer is skipped at once and an already finished task is
            // returned.
            return []() -> QCoro::Task<void> { co_return; }();
        }
        return self->_handleFileOffer(offer);
    };
}

ZmodemRequestHandler ZmodemHandlers::requestHandler()
{
    QPointer<ZmodemHandlers> self(this);
    return [self]() -> QCoro::Task<QList<ZmodemOutgoingFile>> {
        if (!self)
            return []() -> QCoro::Task<QList<ZmodemOutgoingFile>> { co_return {}; }();
        return self->_handleFileRequest();
    };
}

QCoro::Task<void> ZmodemHandlers::_handleFileOffer(ZmodemIncomingFile *offerPtr)
{
    // The offer is guarded because the coroutine suspends in the directory dialog.
    QPointer<ZmodemIncomingFile> offer(offerPtr);
    const ZmodemFileInfo info = offer->info();
    const QString name = ZmodemFileName::safeBaseName(info.name);
    if (name.isEmpty()) {
        qCInfo(lcZmodem) << "offered name has no usable file name; skipped";
        offer->skip();
        co_return;
    }
    QPointer<ZmodemHandlers> self(this);
    const std::optional<QString> dir = co_await DialogService::get()->pickDirectory(I18n::t("选择保存目录"));
    // Either object may have been destroyed while the dialog was open, so neither is used after
    // that.
    if (!offer || !self)
        co_return;
    QObject *const session = offer->parent();
    // Within a batch the previous file's "Received " line is still open:
    // this file's first line goes below it.
    auto breakFirst = std::make_shared<bool>(session && m_receivedLineOf == session);
    const TerminalWriter write = [write = m_write, breakFirst](const QString &text) {
        // Text that already starts with CRLF needs no added break.
        if (*breakFirst && !text.startsWith(QStringLiteral("\r\n")))
            write(QStringLiteral("\r\n") + text);
        else
            write(text);
        *breakFirst = false;
    };
    // A cancelled dialog or an empty directory skips the file.
    if (!dir || dir->isEmpty()) {
        offer->skip();
        co_return;
    }
    const QString path = ZmodemFileName::uniquePath(*dir, name);
    auto file = std::make_shared<QFile>(path);
    // NewOnly: never replace a file (or follow a link) that appeared meanwhile.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCWarning(lcZmodem) << "cannot create" << path << file->errorString();
        offer->skip();
        co_return;
    }
    const QString savedName = QFileInfo(path).fileName();
    if (savedName != name)
        write(QStringLiteral("\r\033[K") + I18n::t("同名文件已存在，另存为: ") + printable(savedName) + QStringLiteral("\r\n"));

    const QString shown = printable(info.name);
    auto progress = std::make_shared<Progress>(Progress{write, shown, info.size});
    auto count = std::make_shared<qint64>(0);
    // With the offer as context, the connection ends with the offer. A failed flush counts as
    // failure, so the partial file is removed.
    QObject::connect(offer, &ZmodemIncomingFile::finished, offer, [self, session, file, write, shown, progress,
                                                                 count](bool ok) {
        if (ok && file->flush()) {
            file->close();
            // One last update for the final count, written only if the per-mille value changed.
            progress->show(*count);
            write(QStringLiteral("\r\n") + QStringLiteral("Received ") + shown);
            if (self)
                self->m_receivedLineOf = session;
        } else {
            qCInfo(lcZmodem) << "incomplete file removed:" << file->fileName();
            file->remove();
        }
    });
    // Offset 0 always starts from the beginning. A short write returns false, which cancels the
    // transfer.
    offer->accept(0, [file, progress, count](QByteArrayView block) {
        if (file->write(block.data(), block.size()) != block.size())
            return false;
        *count += block.size();
        progress->show(*count);
        return true;
    });
}

QCoro::Task<QList<ZmodemOutgoingFile>> ZmodemHandlers::_handleFileRequest()
{
    const TerminalWriter write = m_write;
    const std::optional<QString> path = co_await DialogService::get()->openFile(I18n::t("选择要发送的文件"), {});
    if (!path || path->isEmpty())
        co_return {};
    const QFileInfo fileInfo(*path);
    if (!fileInfo.isFile() || !fileInfo.isReadable()) {
        qCWarning(lcZmodem) << "cannot read" << *path;
        co_return {};
    }
    ZmodemOutgoingFile out;
    out.info.name = fileInfo.fileName();
    out.info.size = fileInfo.size();
    out.info.mode = QStringLiteral("100644");
    out.info.filesRemaining = 1;
    out.info.bytesRemaining = fileInfo.size();
    out.info.mtime = fileInfo.lastModified().toSecsSinceEpoch();
    const QString filePath = fileInfo.absoluteFilePath();
    const QString name = out.info.name;
    // Each call opens the file anew and seeks to the resume offset. It returns nullptr if opening
    // or seeking fails.
    out.open = [filePath](qint64 offset) -> std::unique_ptr<QIODevice> {
        auto file = std::make_unique<QFile>(filePath);
        if (!file->open(QIODevice::ReadOnly) || (offset > 0 && !file->seek(offset)))
            return nullptr;
        return file;
    };
    auto progress = std::make_shared<Progress>(Progress{write, printable(name), out.info.size});
    // The line shows how much of the whole file the receiver has, also
    // after a resume.
    out.progress = [progress](qint64 offset, qint64 sent) { progress->show(offset + sent); };
    // "Rejected" goes on a new line below any progress line.
    out.rejected = [write, name] { write(QStringLiteral("\r\n") + QStringLiteral("Rejected ") + printable(name)); };
    QList<ZmodemOutgoingFile> files;
    files.append(std::move(out));
    co_return files;
}

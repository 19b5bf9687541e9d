/*
 * Runs the SFTP protocol over one SSH channel from the worker. Every request is sent with a fresh
 * id, and its reply callback is stored under that id. Incoming channel data is split into packets,
 * and each reply is handed to its callback. start() sends Init, and the Version reply (followed by
 * a limits query when the server offers one) calls the ready callback. Downloads and uploads keep
 * several Read or Write requests outstanding in shared Download and Upload state, put out-of-order
 * read data back in order, and close the file handle before reporting. fail() marks the session
 * dead and answers every pending request with type 0, which replyError turns into the stored
 * failure.
 */
#include "SftpSession.h"

#include "SshWorker.h"
#include "app/Log.h"

#include <QtEndian>

using namespace sftp;

struct SftpSession::Download {
    QString path;
    QByteArray handle;
    Sink sink;
    std::function<void(SshError)> done;
    // -1 while the size is unknown.
    qint64 total = -1;
    qint64 nextOffset = 0;   // next offset to ask for
    qint64 delivered = 0;    // bytes handed to the sink, in order
    // Shrinks when the server returns less than asked for before the end of the file.
    quint32 chunk = 0;       // bytes asked for per request
    int inFlight = 0;
    bool eof = false;
    bool finished = false;
    SshError error;
    // Ordered by offset, so finishDownload can take blocks from the lowest offset while they
    // continue the delivered data.
    std::map<qint64, QByteArray> early; // blocks that arrived ahead of a gap
};

struct SftpSession::Upload {
    QString path;
    QByteArray handle;
    Source source;
    std::function<void(qint64)> progress;
    std::function<void(SshError)> done;
    qint64 total = -1;
    qint64 offset = 0;    // bytes sent
    // Advanced by each write reply, error or not.
    qint64 confirmed = 0; // bytes the server acknowledged
    QByteArray pending;   // the source's last block, sent in pieces of the write size
    qsizetype pendingPos = 0;
    int inFlight = 0;
    // True while the source has been asked for a block and has not answered. It blocks new fetches
    // and holds off finishUpload.
    bool fetching = false;
    bool sourceDone = false;
    bool finished = false;
    SshError error;
};

SftpSession::SftpSession(SshWorker *worker, int channelId) : m_worker(worker), m_channelId(channelId) {}

SftpSession::~SftpSession()
{
    // Answers every pending callback with a Closed error. This does nothing if the session already
    // failed.
    fail(SshError::make(SshError::Kind::Closed, QStringLiteral("SFTP session closed")));
}

void SftpSession::start(std::function<void(SshError)> ready)
{
    m_ready = std::move(ready);
    Writer w;
    // The client's protocol version, 3.
    w.u32(3);
    m_worker->write(m_channelId, w.packet(Init));
}

void SftpSession::fail(SshError why)
{
    if (m_failed)
        return;
    m_failed = true;
    m_failure = why;
    // m_ready is moved out so it fires at most once, whether here or from the version handling.
    if (auto r = std::move(m_ready))
        r(why);
    // The map is moved out before the callbacks run, so any callback that sends or touches
    // m_pending does not change the map being walked.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto &[id, reply] : pending) {
        QByteArray none;
        Reader r(none);
        // The empty reader fails on any read, and replyError maps type 0 to m_failure.
        reply(0, r); // type 0: the session failed
    }
}

void SftpSession::send(quint8 type, const Writer &body, Reply reply, QByteArrayView tail)
{
    // A failed session answers at once, inside the caller's call, with type 0.
    if (m_failed) {
        Reader r(QByteArrayView{});
        reply(0, r);
        return;
    }
    const quint32 id = m_nextId++;
    m_pending[id] = std::move(reply);
    // Length, type and id in front of the body.
    const QByteArray &b = body.bytes();
    char head[9];
    // The length covers the type byte (1), the id (4), the body and the tail. For example, a
    // 10-byte body and a 4-byte tail give 19.
    qToBigEndian(quint32(5 + b.size() + tail.size()), head);
    head[4] = char(type);
    qToBigEndian(id, head + 5);
    QByteArray out;
    out.reserve(9 + b.size() + tail.size());
    out.append(head, 9);
    out.append(b);
    // tail lets a Write carry its data straight from the caller's view instead of copying it into
    // the Writer first.
    out.append(tail);
    m_worker->write(m_channelId, std::move(out));
}

namespace {
// Largest packet length accepted; anything larger fails the session instead of being buffered.
constexpr quint32 kMaxPacket = 16 * 1024 * 1024;
}

void SftpSession::onData(QByteArrayView data)
{
    // Whole packets are handled where they lie; only a packet split across
    // reads is gathered in m_in first.
    while (!data.isEmpty() && !m_failed) {
        // Either part of a packet is already held, or not even the 4-byte length fits, so the
        // packet is assembled in m_in.
        if (!m_in.isEmpty() || data.size() < 4) {
            if (m_in.size() < 4) {
                const qsizetype take = std::min<qsizetype>(4 - m_in.size(), data.size());
                m_in.append(data.first(take));
                data = data.sliced(take);
                if (m_in.size() < 4)
                    return;
            }
            const quint32 len = qFromBigEndian<quint32>(m_in.constData());
            if (len > kMaxPacket) {
                fail(SshError::make(SshError::Kind::Protocol, QStringLiteral("SFTP packet too large")));
                return;
            }
            // Example: length 20 means 24 bytes in all, counting the length field.
            const qsizetype whole = 4 + qsizetype(len);
            m_in.reserve(whole);
            const qsizetype take = std::min<qsizetype>(whole - m_in.size(), data.size());
            m_in.append(data.first(take));
            data = data.sliced(take);
            if (m_in.size() < whole)
                return;
            // The packet is handled while m_in still holds it; resizing m_in before this would
            // invalidate the view.
            handlePacket(QByteArrayView(m_in).sliced(4));
            m_in.resize(0); // keeps the room for the next split packet
            continue;
        }
        const quint32 len = qFromBigEndian<quint32>(data.data());
        if (len > kMaxPacket) {
            fail(SshError::make(SshError::Kind::Protocol, QStringLiteral("SFTP packet too large")));
            return;
        }
        // Only part of this packet is here, so everything left, starting with its length, is kept
        // until more data arrives.
        if (data.size() - 4 < qsizetype(len)) {
            m_in.reserve(4 + qsizetype(len));
            m_in.append(data);
            return;
        }
        handlePacket(data.sliced(4, len));
        data = data.sliced(4 + qsizetype(len));
    }
}

void SftpSession::handleVersion(Reader &r)
{
    const quint32 version = r.u32();
    qCDebug(lcSsh) << "sftp version" << version;
    // A missing or older version ends start-up with an error, and no requests are made.
    if (!r.ok() || version < 3) {
        if (auto ready = std::move(m_ready))
            ready(SshError::make(SshError::Kind::Protocol, QStringLiteral("Unsupported SFTP version %1").arg(version)));
        return;
    }
    bool limits = false;
    while (r.ok() && !r.atEnd()) {
        const QByteArrayView name = r.bytes();
        const QByteArrayView data = r.bytes();
        if (r.ok() && name == QByteArrayView("limits@openssh.com") && data == QByteArrayView("1"))
            limits = true;
    }
    if (!limits) {
        if (auto ready = std::move(m_ready))
            ready(SshError::none());
        return;
    }
    // The server tells how much one read or write may carry.
    Writer w;
    w.str(QByteArrayLiteral("limits@openssh.com"));
    send(Extended, w, [this](quint8 type, Reader &r) {
        if (type == ExtendedReply) {
            const quint64 packet = r.u64();
            const quint64 read = r.u64();
            const quint64 write = r.u64();
            if (r.ok()) {
                // Zero means the server did not say.
                quint64 writeCap = kMaxChunk;
                // 1024 bytes of the packet limit are left for the framing around a write's data.
                // For example, a packet limit of 32768 caps writes at 31744, or at kMaxChunk if
                // that is less.
                if (packet > 1024)
                    writeCap = std::min<quint64>(writeCap, packet - 1024);
                if (read > 0)
                    m_readChunk = int(std::min<quint64>(read, kMaxChunk));
                if (write > 0)
                    m_writeChunk = int(std::min<quint64>(write, writeCap));
                qCDebug(lcSsh) << "sftp limits: read" << read << "write" << write << "packet" << packet;
            }
        }
        // Type 0 means the session failed while waiting. Any other reply, even one that is not
        // ExtendedReply, lets the session start with its current chunk sizes.
        if (auto ready = std::move(m_ready))
            ready(type == 0 ? m_failure : SshError::none());
    });
}

void SftpSession::handlePacket(QByteArrayView packet)
{
    Reader r(packet);
    // Version carries no request id, so it is handled before an id is read.
    const quint8 type = r.u8();
    if (type == Version) {
        handleVersion(r);
        return;
    }
    const quint32 id = r.u32();
    auto it = m_pending.find(id);
    // Replies with an unknown id, or too short to hold one, are logged and dropped.
    if (!r.ok() || it == m_pending.end()) {
        qCWarning(lcSsh) << "unexpected sftp reply" << type << id;
        return;
    }
    // The callback is moved out and erased before it runs, so new requests it sends cannot disturb
    // it.
    Reply reply = std::move(it->second);
    m_pending.erase(it);
    reply(type, r);
}

namespace {

// The error carried by a reply that is not of the expected type.
SshError replyError(quint8 type, Reader &r, const QString &path, const SshError &failure)
{
    // Type 0 comes from fail() or from a send on a failed session. With no recorded failure, it
    // still reads as Closed.
    if (type == 0)
        return failure.ok() ? SshError::make(SshError::Kind::Closed, QStringLiteral("SFTP session closed")) : failure;
    if (type == Status) {
        const quint32 code = r.u32();
        const QString msg = QString::fromUtf8(r.str());
        // An OK status yields no error. Callers that expected data turn that into a Protocol error
        // themselves.
        if (code == FxOk)
            return SshError::none();
        return statusError(code, msg, path);
    }
    return SshError::make(SshError::Kind::Protocol, QStringLiteral("Unexpected SFTP reply %1").arg(type));
}

} // namespace

void SftpSession::openHandle(const QString &path, quint32 flags, std::function<void(SshResult<QByteArray>)> done)
{
    Writer w;
    w.path(path).u32(flags);
    // New files get mode 0644; otherwise an empty attribute set (flags 0) is sent.
    if (flags & OpenCreate)
        w.u32(AttrPermissions).u32(0644);
    else
        w.u32(0);
    send(Open, w, [this, path, done](quint8 type, Reader &r) {
        if (type == Handle) {
            done({r.str(), SshError::none()});
            return;
        }
        SshError e = replyError(type, r, path, m_failure);
        if (e.ok())
            e = SshError::make(SshError::Kind::Protocol, path + QStringLiteral(": no handle"));
        done({{}, e});
    });
}

void SftpSession::closeHandle(const QByteArray &handle)
{
    Writer w;
    w.str(handle);
    // The reply to Close is ignored.
    send(Close, w, [](quint8, Reader &) {});
}

void SftpSession::list(const QString &path, std::function<void(SshResult<QList<SftpEntry>>)> done)
{
    Writer w;
    w.path(path);
    send(Opendir, w, [this, path, done](quint8 type, Reader &r) {
        if (type != Handle) {
            SshError e = replyError(type, r, path, m_failure);
            done({{}, e.ok() ? SshError::make(SshError::Kind::Protocol, path) : e});
            return;
        }
        readDir(path, r.str(), std::make_shared<QList<SftpEntry>>(), done);
    });
}

void SftpSession::readDir(const QString &path, QByteArray handle, std::shared_ptr<QList<SftpEntry>> acc,
                          std::function<void(SshResult<QList<SftpEntry>>)> done)
{
    Writer w;
    w.str(handle);
    // Each Name reply adds a batch of entries and asks again through this same callback chain. A
    // status ends the listing, and only FxEof counts as success.
    send(Readdir, w, [this, path, handle, acc, done](quint8 type, Reader &r) {
        if (type == Name) {
            const quint32 n = r.u32();
            for (quint32 i = 0; i < n && r.ok(); ++i) {
                SftpEntry e;
                e.name = QString::fromUtf8(r.str());
                r.str(); // long name
                r.attrs(e);
                if (e.name != QLatin1String(".") && e.name != QLatin1String(".."))
                    acc->append(e);
            }
            // On a malformed batch the handle is still closed, and the entries gathered so far are
            // dropped.
            if (!r.ok()) {
                closeHandle(handle);
                done({{}, SshError::make(SshError::Kind::Protocol, QStringLiteral("Malformed directory listing"))});
                return;
            }
            readDir(path, handle, acc, done);
            return;
        }
        if (type == Status) {
            const quint32 code = r.u32();
            const QString msg = QString::fromUtf8(r.str());
            closeHandle(handle);
            if (code == FxEof)
                done({*acc, SshError::none()});
            else
                done({{}, statusError(code, msg, path)});
            return;
        }
        done({{}, replyError(type, r, path, m_failure)});
    });
}

void SftpSession::stat(const QString &path, std::function<void(SshResult<SftpEntry>)> done)
{
    Writer w;
    w.path(path);
    send(Stat, w, [this, path, done](quint8 type, Reader &r) {
        if (type == Attrs) {
            SftpEntry e;
            // The name is the part after the last slash: "/home/a/f.txt" gives "f.txt". A path
            // without a slash is used whole, and a path ending in a slash gives an empty name.
            const int slash = path.lastIndexOf(QLatin1Char('/'));
            e.name = slash >= 0 ? path.mid(slash + 1) : path;
            r.attrs(e);
            done({e, SshError::none()});
            return;
        }
        SshError e = replyError(type, r, path, m_failure);
        done({{}, e.ok() ? SshError::make(SshError::Kind::Protocol, path) : e});
    });
}

void SftpSession::realPath(const QString &path, std::function<void(SshResult<QString>)> done)
{
    Writer w;
    w.path(path);
    send(Realpath, w, [this, path, done](quint8 type, Reader &r) {
        // Only the first name in the reply is used.
        if (type == Name && r.u32() >= 1) {
            done({QString::fromUtf8(r.str()), SshError::none()});
            return;
        }
        SshError e = replyError(type, r, path, m_failure);
        done({{}, e.ok() ? SshError::make(SshError::Kind::Protocol, path) : e});
    });
}

void SftpSession::simple(quint8 type, const QString &path, const QString &other, quint32 mode,
                         std::function<void(SshError)> done)
{
    Writer w;
    w.path(path);
    if (type == Rename)
        w.path(other);
    // Rename carries a second path and Mkdir the permission attributes. The other request types
    // send the path alone.
    if (type == Mkdir)
        w.u32(AttrPermissions).u32(mode);
    send(type, w, [this, path, done](quint8 t, Reader &r) {
        if (t == Status) {
            done(replyError(t, r, path, m_failure));
            return;
        }
        // Any reply type other than a status becomes a Protocol error naming the path.
        SshError e = replyError(t, r, path, m_failure);
        done(e.ok() ? SshError::make(SshError::Kind::Protocol, path) : e);
    });
}

void SftpSession::download(const QString &path, Sink sink, std::function<void(SshError)> done)
{
    auto d = std::make_shared<Download>();
    d->path = path;
    d->sink = std::move(sink);
    d->done = std::move(done);
    openHandle(path, OpenRead, [this, d](SshResult<QByteArray> h) {
        if (!h.ok()) {
            d->finished = true;
            d->done(h.error);
            return;
        }
        d->handle = h.value;
        Writer w;
        w.str(d->handle);
        send(Fstat, w, [this, d](quint8 type, Reader &r) {
            if (type == Attrs) {
                SftpEntry e;
                // Size starts as all ones, so a reply without the size flag, or a failed Fstat,
                // leaves total at -1.
                e.size = quint64(-1);
                r.attrs(e);
                if (e.size != quint64(-1))
                    d->total = qint64(e.size);
            }
            // Reads start at the negotiated read size whatever the Fstat result, so a missing size
            // does not stop the download.
            d->chunk = quint32(m_readChunk);
            issueReads(d);
        });
    });
}

void SftpSession::issueReads(const std::shared_ptr<Download> &d)
{
    // Keeps up to kReadsInFlight reads outstanding at increasing offsets. For example, with chunk
    // 32768 the reads ask at 0, 32768, 65536 and so on. This stops after an EOF status or an
    // error.
    while (!d->finished && !d->eof && d->inFlight < kReadsInFlight && d->error.ok()) {
        const qint64 offset = d->nextOffset;
        d->nextOffset += d->chunk;
        requestRange(d, offset, d->chunk);
    }
}

void SftpSession::requestRange(const std::shared_ptr<Download> &d, qint64 offset, quint32 length)
{
    ++d->inFlight;
    Writer w;
    w.str(d->handle).u64(quint64(offset)).u32(length);
    send(Read, w, [this, d, offset, length](quint8 type, Reader &r) {
        --d->inFlight;
        // Once the download has been reported, a late reply only lowers the count.
        if (d->finished)
            return;
        if (type == Data) {
            const QByteArrayView data = r.bytes();
            // Empty data, or more data than asked for, counts as a malformed reply.
            if (!r.ok() || data.isEmpty() || quint64(data.size()) > length) {
                if (d->error.ok())
                    d->error = SshError::make(SshError::Kind::Protocol, d->path + QStringLiteral(": malformed read reply"));
            } else {
                if (quint64(data.size()) < length) {
                    // Less than asked: the end of the file or the most the
                    // server sends at once. The rest is asked for on its own;
                    // short of the end, later requests ask for no more.
                    const qint64 end = offset + data.size();
                    // Example: asking 32768 at 0 of a 100000-byte file and getting 16384 lowers
                    // chunk to 16384 and requests 16384 more at 16384. Near the end of the file,
                    // the chunk is not lowered.
                    if (d->total >= 0 && end < d->total && quint32(data.size()) < d->chunk)
                        d->chunk = quint32(data.size());
                    requestRange(d, end, length - quint32(data.size()));
                }
                accept(d, offset, data);
            }
        } else if (type == Status) {
            const quint32 code = r.u32();
            // Any read at or past the end gets FxEof, which stops new reads.
            if (code == FxEof)
                d->eof = true;
            else if (d->error.ok())
                d->error = statusError(code, QString::fromUtf8(r.str()), d->path);
        } else if (d->error.ok()) {
            d->error = replyError(type, r, d->path, m_failure);
            if (d->error.ok())
                d->error = SshError::make(SshError::Kind::Protocol, d->path);
        }
        // Every reply ends here, so the in-order blocks are handed over and either more reads are
        // issued or the download finishes.
        finishDownload(d, SshError::none());
    });
}

void SftpSession::accept(const std::shared_ptr<Download> &d, qint64 offset, QByteArrayView data)
{
    if (!d->error.ok())
        return;
    // Example: with 32768 bytes delivered, a block at 65536 waits in early until the one at 32768
    // arrives.
    if (offset != d->delivered) {
        d->early.emplace(offset, data.toByteArray()); // ahead of a gap: kept until the gap fills
        return;
    }
    d->delivered += data.size();
    if (!d->sink(data, d->delivered, d->total))
        d->error = SshError::make(SshError::Kind::Protocol, QStringLiteral("Cannot store %1").arg(d->path));
}

void SftpSession::finishDownload(const std::shared_ptr<Download> &d, SshError)
{
    // Hand over every block that continues the file.
    for (auto it = d->early.begin(); it != d->early.end() && it->first == d->delivered; it = d->early.erase(it)) {
        d->delivered += it->second.size();
        if (d->error.ok() && !d->sink(QByteArrayView(it->second), d->delivered, d->total))
            d->error = SshError::make(SshError::Kind::Protocol, QStringLiteral("Cannot store %1").arg(d->path));
    }
    if (!d->error.ok() || d->eof) {
        if (d->inFlight > 0)
            return; // wait for the requests still out
        if (d->finished)
            return;
        d->finished = true;
        closeHandle(d->handle);
        // Blocks still waiting after the end was seen lie beyond a gap that never filled.
        if (d->error.ok() && !d->early.empty())
            d->error = SshError::make(SshError::Kind::Protocol, d->path + QStringLiteral(": file changed while reading"));
        d->done(d->error);
        return;
    }
    issueReads(d);
}

void SftpSession::upload(const QString &path, qint64 total, Source source, std::function<void(qint64)> progress,
                         std::function<void(SshError)> done)
{
    auto u = std::make_shared<Upload>();
    u->path = path;
    u->total = total;
    u->source = std::move(source);
    u->progress = std::move(progress);
    u->done = std::move(done);
    // The remote file is created if missing and truncated if present.
    openHandle(path, OpenWrite | OpenCreate | OpenTruncate, [this, u](SshResult<QByteArray> h) {
        if (!h.ok()) {
            u->finished = true;
            u->done(h.error);
            return;
        }
        u->handle = h.value;
        issueWrites(u);
    });
}

void SftpSession::issueWrites(const std::shared_ptr<Upload> &u)
{
    if (u->finished)
        return;
    // The pending block is sent in pieces of m_writeChunk while fewer than kWritesInFlight writes
    // are out. For example, a 100000-byte block with a 32768 write size becomes writes of 32768,
    // 32768, 32768 and 1696.
    while (u->error.ok() && u->inFlight < kWritesInFlight && u->pendingPos < u->pending.size()) {
        const qsizetype n = std::min<qsizetype>(m_writeChunk, u->pending.size() - u->pendingPos);
        sendWrite(u, QByteArrayView(u->pending).sliced(u->pendingPos, n));
        u->pendingPos += n;
    }
    if (u->pendingPos >= u->pending.size()) {
        u->pending.clear();
        u->pendingPos = 0;
    }
    // finishUpload is attempted on an error, or once the source is done and everything is sent. It
    // waits on its own for outstanding writes.
    if (!u->error.ok() || (u->sourceDone && u->pending.isEmpty())) {
        finishUpload(u, SshError::none());
        return;
    }
    // Only one fetch runs at a time, and only after the previous block is fully sent and a write
    // slot is free.
    if (u->fetching || u->inFlight >= kWritesInFlight || !u->pending.isEmpty())
        return;
    u->fetching = true;
    // The source may answer later, from another call. Until it does, fetching stays true.
    u->source(m_writeChunk, [this, u](QByteArray block) {
        u->fetching = false;
        if (u->finished)
            return;
        // An empty block marks the end of the data.
        if (block.isEmpty()) {
            u->sourceDone = true;
            finishUpload(u, SshError::none());
            return;
        }
        u->pending = std::move(block);
        u->pendingPos = 0;
        issueWrites(u);
    });
}

void SftpSession::sendWrite(const std::shared_ptr<Upload> &u, QByteArrayView block)
{
    // Offsets are assigned in send order, so each write lands at its own place even when replies
    // come back out of order.
    const qint64 offset = u->offset;
    const qint64 len = block.size();
    u->offset += len;
    ++u->inFlight;
    Writer w;
    w.str(u->handle).u64(quint64(offset)).u32(quint32(len));
    send(
        Write, w,
        [this, u, len](quint8 type, Reader &r) {
            --u->inFlight;
            // Any reply other than an OK status is an error, and only the first error is kept.
            SshError e = replyError(type, r, u->path, m_failure);
            if (!e.ok() && u->error.ok())
                u->error = e;
            u->confirmed += len;
            if (u->progress && e.ok())
                u->progress(u->confirmed);
            issueWrites(u);
        },
        block);
}

void SftpSession::finishUpload(const std::shared_ptr<Upload> &u, SshError)
{
    // Waits until no write or fetch is outstanding. The last one to answer comes back here through
    // issueWrites or the fetch callback.
    if (u->finished || u->inFlight > 0 || u->fetching)
        return;
    u->finished = true;
    Writer w;
    w.str(u->handle);
    send(Close, w, [this, u](quint8 type, Reader &r) {
        SshError e = replyError(type, r, u->path, m_failure);
        // An earlier write error takes precedence over the result of Close.
        u->done(u->error.ok() ? e : u->error);
    });
}

/*
 * SshConnection runs one SshWorker on a thread of its own and talks to it only by posting lambdas
 * through the shared SshWorkerHandle. Answers come back through SshPromise, which resumes the
 * awaiting task on the thread that made the connection, or through toHome for worker callbacks.
 * Channels are opened in two steps: the worker opens the SshChannelOp, then a caller-side
 * SshChannel is created and attached. Exec and SFTP keep their data on the worker through the op's
 * sink. A failed post, meaning the worker is no longer there, resolves the promise with a Closed
 * error, so no task is left waiting.
 */
#include "SshConnection.h"

#include "SftpClient.h"
#include "SftpSession.h"
#include "SshChannel.h"
#include "SshRemoteForward.h"
#include "SshWorker.h"
#include "app/Log.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace {

SshError closedError()
{
    return SshError::make(SshError::Kind::Closed, QStringLiteral("Connection closed"));
}

// Runs a keyboard-interactive handler on the caller's thread and hands its answers back.
QCoro::Task<> askKeyboard(SshKeyboardHandler handler, QString name, QString instruction,
                          QList<SshKeyboardPrompt> prompts, std::function<void(std::optional<QStringList>)> reply)
{
    // A nullopt from the handler is passed through unchanged, giving up on this method.
    std::optional<QStringList> answers = co_await handler(name, instruction, prompts);
    // For example, three prompts and one answer gain two empty strings, and four answers for two
    // prompts lose the last two.
    if (answers && answers->size() != prompts.size()) {
        // One answer per prompt: pad or cut.
        while (answers->size() < prompts.size())
            answers->append(QString());
        while (answers->size() > prompts.size())
            answers->removeLast();
    }
    reply(std::move(answers));
}

} // namespace

SshConnection::SshConnection(SshConfig config, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_handle(std::make_shared<SshWorkerHandle>())
{
    // Worker callbacks and promises are delivered to this dispatcher, or to the application object
    // when the thread has none.
    m_handle->home = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!m_handle->home)
        m_handle->home = QCoreApplication::instance();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("ssh %1").arg(m_config.host));
    auto *worker = new SshWorker(m_config, m_handle);
    worker->moveToThread(m_thread);
    m_handle->worker = worker;

    QPointer<SshConnection> self(this);
    auto h = m_handle;
    // self guards against the connection being destroyed before the queued call runs on this
    // thread.
    worker->onClosed = [h, self](SshError why) {
        h->toHome([self, why] {
            if (self)
                self->onWorkerClosed(why);
        });
    };
    auto handler = m_config.keyboardInteractive;
    worker->onKeyboard = [h, handler](QString name, QString instruction, QList<SshKeyboardPrompt> prompts,
                                      std::function<void(std::optional<QStringList>)> reply) {
        h->toHome([handler, name, instruction, prompts, reply] {
            askKeyboard(handler, name, instruction, prompts, reply);
        });
    };
    // Forwarded connections are routed to the open SshRemoteForward child whose bound port
    // matches; when several match, the last one found wins.
    worker->onForwarded = [h, self](std::shared_ptr<SshChannelLink> link, quint16 port, QString origin,
                                     quint16 originPort) {
        h->toHome([h, self, link, port, origin, originPort] {
            SshRemoteForward *target = nullptr;
            if (self)
                for (auto *f : self->findChildren<SshRemoteForward *>(Qt::FindDirectChildrenOnly))
                    if (f->m_open && f->boundPort() == port)
                        target = f;
            // With no listener for the port, the channel is closed on the worker at once rather
            // than left unread.
            if (!target) {
                const int id = link->id;
                h->post([h, id] { SshWorker::from(h)->closeChannel(id); });
                return;
            }
            auto *ch = new SshChannel(h, link);
            ch->setParent(self);
            // gui is set before attach is posted, so the worker starts reading only once this
            // object exists to receive data.
            link->gui = ch;
            const int id = link->id;
            h->post([h, id] { SshWorker::from(h)->attach(id, false); });
            emit target->newChannel(ch, origin, originPort);
        });
    };
    m_thread->start();
}

SshConnection::~SshConnection()
{
    auto h = m_handle;
    // The worker is shut down on its own thread. The handle's pointer is cleared under its mutex
    // before the delete, so code that takes the pointer under that mutex finds null instead of a
    // freed worker.
    h->post([h] {
        auto *w = SshWorker::from(h);
        w->shutdown(SshError::make(SshError::Kind::Closed, QStringLiteral("Connection closed")));
        {
            std::lock_guard lock(h->mutex);
            h->worker = nullptr;
        }
        delete w;
        QThread::currentThread()->quit();
    });
    // Blocks until the posted lambda has run and the thread's event loop has quit.
    m_thread->wait();
    delete m_thread;
}

void SshConnection::onWorkerClosed(SshError why)
{
    m_connected = false;
    // closed() is emitted at most once, however many times the worker reports an end.
    if (m_closedEmitted)
        return;
    m_closedEmitted = true;
    qCInfo(lcSsh) << "connection to" << m_config.host << "ended:" << (why.ok() ? QStringLiteral("closed") : why.message);
    emit closed(why);
}

void SshConnection::close()
{
    auto h = m_handle;
    h->post([h] { SshWorker::from(h)->shutdown(SshError::none()); });
}

QCoro::Task<SshError> SshConnection::connectToHost()
{
    QPointer<SshConnection> self(this);
    SshPromise<SshError> p;
    auto h = m_handle;
    if (!h->post([h, p] { SshWorker::from(h)->start(p); }))
        p.resolve(closedError());
    SshError e = co_await p;
    // self is checked because the connection may be destroyed while the task is suspended.
    if (self && e.ok()) {
        self->m_connected = true;
        emit self->connected();
    }
    co_return e;
}

QCoro::Task<QString> SshConnection::inboundAlgorithms()
{
    SshPromise<QString> p;
    auto h = m_handle;
    // A worker that is gone yields an empty string, the same as not connected.
    if (!h->post([h, p] { p.resolve(SshWorker::from(h)->inboundAlgorithms()); }))
        p.resolve(QString());
    co_return co_await p;
}

namespace {

// Opens a channel on the worker and, when it works, makes its object here.
QCoro::Task<SshResult<SshChannel *>> openStream(std::shared_ptr<SshWorkerHandle> h, QPointer<SshConnection> owner,
                                                std::function<void(SshChannelOp &)> setup)
{
    // The link is made here and shared with the worker, which fills in the id on its thread.
    auto link = std::make_shared<SshChannelLink>();
    SshPromise<SshError> p;
    if (!h->post([h, p, link, setup] {
            auto *w = SshWorker::from(h);
            auto op = std::make_unique<SshChannelOp>();
            op->id = w->nextId();
            link->id = op->id;
            op->link = link;
            // setup fills the type-specific fields before openChannel reads them.
            setup(*op);
            // The promise resolves once, with the outcome of the opening steps.
            op->onOpened = [p](SshError e) { p.resolve(e); };
            w->openChannel(std::move(op));
        }))
        p.resolve(closedError());
    SshError e = co_await p;
    if (!e.ok())
        co_return SshResult<SshChannel *>{nullptr, e};
    auto *ch = new SshChannel(h, link);
    link->gui = ch;
    if (owner)
        ch->setParent(owner);
    const int id = link->id;
    h->post([h, id] { SshWorker::from(h)->attach(id, false); });
    co_return SshResult<SshChannel *>{ch, SshError::none()};
}

} // namespace

QCoro::Task<SshResult<SshChannel *>> SshConnection::openShell(SshPtyRequest pty)
{
    return openStream(m_handle, this, [pty](SshChannelOp &op) {
        op.type = SshChannelOp::Type::Shell;
        op.pty = pty;
    });
}

QCoro::Task<SshResult<SshChannel *>> SshConnection::openDirectTcpip(QString host, quint16 port, QString originHost,
                                                                    quint16 originPort)
{
    return openStream(m_handle, this, [host, port, originHost, originPort](SshChannelOp &op) {
        op.type = SshChannelOp::Type::DirectTcpip;
        op.remoteHost = host.toUtf8();
        op.remotePort = port;
        op.originHost = originHost.toUtf8();
        op.originPort = originPort;
    });
}

QCoro::Task<SshResult<SshExecResult>> SshConnection::exec(QString command)
{
    SshPromise<SshResult<SshExecResult>> p;
    auto h = m_handle;
    if (!h->post([h, p, command] {
            auto *w = SshWorker::from(h);
            auto op = std::make_unique<SshChannelOp>();
            op->id = w->nextId();
            op->type = SshChannelOp::Type::Exec;
            op->command = command.toUtf8();
            // No caller-side object will exist, so the op is marked attached and reading starts
            // without waiting for one.
            op->attached = true;
            auto out = std::make_shared<QByteArray>();
            op->sink = [out](QByteArrayView d) { out->append(d); };
            SshChannelOp *raw = op.get();
            // Success does not resolve here; the result waits for onClosed, when the output and
            // exit status are complete. SshPromise keeps only the first resolve, so a failed open
            // followed by a close still reports the opening error.
            op->onOpened = [p](SshError e) {
                if (!e.ok())
                    p.resolve({{}, e});
            };
            // raw is read at close time to pick up the exit status the worker stored in the op.
            op->onClosed = [p, out, raw](SshError why) { p.resolve({{*out, raw->exitStatus}, why}); };
            w->openChannel(std::move(op));
        }))
        p.resolve({{}, closedError()});
    co_return co_await p;
}

QCoro::Task<SshResult<SshRemoteForward *>> SshConnection::listenRemote(QString bindAddress, quint16 port)
{
    QPointer<SshConnection> self(this);
    SshPromise<SshResult<quint16>> p;
    auto h = m_handle;
    if (!h->post([h, p, bindAddress, port] {
            SshWorker::from(h)->listenForward(bindAddress, port, [p](SshResult<quint16> r) { p.resolve(r); });
        }))
        p.resolve({0, closedError()});
    SshResult<quint16> r = co_await p;
    // r.value is the port the server bound, which is the one it chose when port 0 was asked for.
    if (!r.ok())
        co_return SshResult<SshRemoteForward *>{nullptr, r.error};
    if (!self)
        co_return SshResult<SshRemoteForward *>{nullptr, closedError()};
    auto *f = new SshRemoteForward(h, bindAddress, r.value);
    // The parent is needed for routing: onForwarded finds listeners among the connection's direct
    // children.
    f->setParent(self);
    co_return SshResult<SshRemoteForward *>{f, SshError::none()};
}

QCoro::Task<SshResult<SftpClient *>> SshConnection::openSftp(QString serverCommand)
{
    QPointer<SshConnection> self(this);
    SshPromise<SshError> p;
    // idp carries the worker-assigned id back to this thread. It is written before the promise can
    // resolve, so reading it after the await sees the id.
    auto idp = std::make_shared<int>(0);
    auto h = m_handle;
    const QByteArray command = serverCommand.toUtf8();
    if (!h->post([h, p, idp, command] {
            auto *w = SshWorker::from(h);
            auto op = std::make_unique<SshChannelOp>();
            const int id = w->nextId();
            *idp = id;
            op->id = id;
            // An empty command opens the "sftp" subsystem; otherwise the command is run with exec
            // and its standard input and output carry SFTP.
            op->type = command.isEmpty() ? SshChannelOp::Type::Subsystem : SshChannelOp::Type::Exec;
            op->command = command.isEmpty() ? QByteArrayLiteral("sftp") : command;
            op->attached = true;
            // Channel data is looked up by id on each call, so data arriving after the session is
            // removed is dropped.
            op->sink = [h, id](QByteArrayView d) {
                if (auto *s = SshWorker::from(h)->sftp(id))
                    s->onData(d);
            };
            // After the channel opens, the SFTP version exchange runs, and the promise resolves
            // with its result. A missing session turns success into Closed.
            op->onOpened = [h, id, p](SshError e) {
                auto *s = SshWorker::from(h)->sftp(id);
                if (!e.ok() || !s) {
                    p.resolve(e.ok() ? closedError() : e);
                    return;
                }
                s->start([p](SshError e2) { p.resolve(e2); });
            };
            // On close, pending SFTP requests fail with the close reason, or with Closed for an
            // orderly end, and the session is dropped.
            op->onClosed = [h, id](SshError why) {
                auto *w = SshWorker::from(h);
                if (auto *s = w->sftp(id)) {
                    s->fail(why.ok() ? closedError() : why);
                    w->removeSftp(id);
                }
            };
            // The session is registered before openChannel so the callbacks can find it by id.
            w->addSftp(id, std::make_unique<SftpSession>(w, id));
            w->openChannel(std::move(op));
            // When openChannel did not keep the channel, the session it would have served is
            // removed again.
            if (!w->channel(id))
                w->removeSftp(id);
        }))
        p.resolve(closedError());
    SshError e = co_await p;
    if (!e.ok())
        co_return SshResult<SftpClient *>{nullptr, e};
    auto *c = new SftpClient(h, *idp);
    if (self)
        c->setParent(self);
    co_return SshResult<SftpClient *>{c, SshError::none()};
}

/*
 * SshChannel is the caller-thread face of one worker-side channel, identified by the link's id.
 * Every control call copies the shared handle and that id and posts a lambda that runs the
 * matching SshWorker method on the worker thread. Data and close events come back through the
 * deliver methods, which turn them into signals. m_open gates writes, acknowledgements and close
 * so that none of them is sent after the channel is known to be gone.
 */
#include "SshChannel.h"

#include "SshChannelLink.h"
#include "SshWorker.h"

SshChannel::SshChannel(std::shared_ptr<SshWorkerHandle> handle, std::shared_ptr<SshChannelLink> link)
    : m_handle(std::move(handle)), m_link(std::move(link))
{
}

SshChannel::~SshChannel()
{
    // A channel destroyed while open is closed on the worker, so the server side does not stay
    // open.
    if (m_open)
        close();
}

void SshChannel::write(const QByteArray &data)
{
    // Empty writes are dropped here and never reach the worker.
    if (!m_open || data.isEmpty())
        return;
    auto h = m_handle;
    const int id = m_link->id;
    h->post([h, id, data] { SshWorker::from(h)->write(id, data); });
}

void SshChannel::consumed(qint64 bytes)
{
    // With auto-consume on, the worker acknowledges every block itself, so a manual count here
    // would be counted twice.
    if (!m_open || m_autoConsume || bytes <= 0)
        return;
    auto h = m_handle;
    const int id = m_link->id;
    h->post([h, id, bytes] { SshWorker::from(h)->ack(id, bytes); });
}

// The local flag is updated at once so consumed() stops posting, even before the worker has seen
// the change.
void SshChannel::setAutoConsume(bool on)
{
    m_autoConsume = on;
    auto h = m_handle;
    const int id = m_link->id;
    h->post([h, id, on] { SshWorker::from(h)->setAutoAck(id, on); });
}

void SshChannel::sendEof()
{
    auto h = m_handle;
    const int id = m_link->id;
    h->post([h, id] { SshWorker::from(h)->sendEof(id); });
}

void SshChannel::close()
{
    // Only the first close posts closeChannel; m_open is cleared first, so a later destructor or
    // close() does nothing.
    if (!m_open)
        return;
    m_open = false;
    auto h = m_handle;
    const int id = m_link->id;
    h->post([h, id] { SshWorker::from(h)->closeChannel(id); });
}

void SshChannel::resizePty(int columns, int rows, int pixelWidth, int pixelHeight)
{
    auto h = m_handle;
    const int id = m_link->id;
    SshPtyRequest size;
    size.columns = columns;
    size.rows = rows;
    size.pixelWidth = pixelWidth;
    size.pixelHeight = pixelHeight;
    h->post([h, id, size] { SshWorker::from(h)->resize(id, size); });
}

void SshChannel::deliver(const QByteArray &data, bool isStderr)
{
    if (isStderr)
        emit stderrReceived(data);
    else
        emit dataReceived(data);
}

void SshChannel::deliverEof()
{
    emit eof();
}

void SshChannel::deliverClosed(SshError error, int exitStatus)
{
    const bool wasOpen = m_open;
    m_open = false;
    m_exitStatus = exitStatus;
    // closed() is suppressed only for an orderly end after a local close(); an error is always
    // reported, even then.
    if (wasOpen || !error.ok())
        emit closed(error);
}

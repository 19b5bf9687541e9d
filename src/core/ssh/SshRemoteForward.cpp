/*
 * SshRemoteForward is the caller-side record of a port the server listens on; close() posts the
 * cancel request to the worker thread and reports closed() exactly once.
 */
#include "SshRemoteForward.h"

#include "SshWorker.h"

SshRemoteForward::SshRemoteForward(std::shared_ptr<SshWorkerHandle> handle, QString bindAddress, quint16 port)
    : m_handle(std::move(handle)), m_bindAddress(std::move(bindAddress)), m_port(port)
{
}

SshRemoteForward::~SshRemoteForward()
{
    // Destruction cancels the forward as well, so closed() is also emitted from the destructor
    // when the forward is still open.
    close();
}

void SshRemoteForward::close()
{
    if (!m_open)
        return;
    m_open = false;
    auto h = m_handle;
    const QString address = m_bindAddress;
    const quint16 port = m_port;
    // Address and port are copied so the worker call does not touch this object.
    h->post([h, address, port] { SshWorker::from(h)->cancelForward(address, port); });
    emit closed(SshError::none());
}

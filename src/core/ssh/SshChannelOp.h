#pragma once

#include "SshChannelLink.h"
#include "SshPromise.h"
#include "SshTypes.h"

#include <QByteArray>
#include <functional>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <memory>

// Unacknowledged bytes after which a channel stops reading.
constexpr qint64 kSshBacklogLimit = 1024 * 1024;

// Worker-side state of one channel: opening steps, queued writes, reads gated
// by the consumer's acknowledgements. Touched only on the worker thread.
struct SshChannelOp {
    enum class Type { Shell, Exec, DirectTcpip, Forwarded, Subsystem };
    enum class Stage { Opening, Pty, Request, Open, Done };

    int id = 0;
    Type type = Type::Shell;
    Stage stage = Stage::Opening;
    ssh_channel channel = nullptr;
    std::shared_ptr<SshChannelLink> link;

    // opening parameters
    SshPtyRequest pty;
    QByteArray command;    // exec command or subsystem name
    QByteArray remoteHost; // direct-tcpip
    int remotePort = 0;
    QByteArray originHost;
    int originPort = 0;

    // Completes the opening: an empty error when the channel is usable.
    std::function<void(SshError)> onOpened;
    // Internal consumers (exec, SFTP) take data here instead of the caller's
    // thread; the bytes are valid during the call only.
    std::function<void(QByteArrayView)> sink;
    std::function<void(SshError)> onClosed; // internal consumers only

    bool attached = false; // the caller's object exists; reading may start
    bool autoAck = false;
    qint64 unacked = 0;
    // Bytes the server may still send before libssh has to widen the window
    // again (a lower bound: libssh may widen it on its own).
    qint64 windowLeft = 0;
    QByteArray out;       // interactive or stream writes, in order
    bool eofQueued = false;
    bool eofSent = false;
    bool eofSeen = false;
    bool closeQueued = false;
    bool resizeQueued = false;
    int exitStatus = -1;
    ssh_channel_callbacks_struct callbacks{};

    ~SshChannelOp()
    {
        if (channel)
            ssh_channel_free(channel);
    }
};

#pragma once

#include <QPointer>

class SshChannel;

// Ties a worker-side channel to its object on the caller's thread. gui is read
// and written on the caller's thread only.
struct SshChannelLink {
    int id = 0;
    QPointer<SshChannel> gui;
};

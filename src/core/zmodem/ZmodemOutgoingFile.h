#pragma once

#include "zmodem/ZmodemFileInfo.h"

#include <QIODevice>
#include <functional>
#include <memory>

// A file to send, made by the file-request handler. The engine opens it at
// the offset the receiver asks for and reads it block by block.
struct ZmodemOutgoingFile {
    ZmodemFileInfo info;
    // A readable device positioned at offset, or nullptr when it cannot be opened.
    std::function<std::unique_ptr<QIODevice>(qint64 offset)> open;
    // Bytes passed on since the offset the receiver asked for.
    std::function<void(qint64 offset, qint64 sentSinceOffset)> progress;
    // The receiver skipped the file.
    std::function<void()> rejected;
    // The file was sent completely (true) or the session ended before (false).
    std::function<void(bool ok)> finished;
};

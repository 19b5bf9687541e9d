#pragma once

#include "zmodem/ZmodemFileInfo.h"

#include <QObject>
#include <functional>

// A file offered by the remote sender. The file-offer handler answers it
// once, with accept() or skip(); a handler that returns without answering
// skips it. After accept() every received block goes to the sink in order;
// finished() tells how the file ended (false after an error or an abort,
// when the handler should remove what it wrote).
class ZmodemIncomingFile : public QObject {
    Q_OBJECT
public:
    // Returns false when the block could not be stored; the transfer is then
    // cancelled.
    using Sink = std::function<bool(QByteArrayView block)>;

    explicit ZmodemIncomingFile(ZmodemFileInfo info, QObject *parent = nullptr);

    const ZmodemFileInfo &info() const { return m_info; }

    void accept(qint64 offset, Sink sink);
    void skip();

    bool answered() const { return m_answered; }
    bool accepted() const { return m_accepted; }
    qint64 offset() const { return m_offset; }

    // Used by the engine.
    bool deliver(QByteArrayView block) { return m_sink ? m_sink(block) : true; }
    void finish(bool ok);
    bool isFinished() const { return m_finished; }

signals:
    void answeredChanged();
    void finished(bool ok);

private:
    ZmodemFileInfo m_info;
    Sink m_sink;
    qint64 m_offset = 0;
    bool m_answered = false;
    bool m_accepted = false;
    bool m_finished = false;
};

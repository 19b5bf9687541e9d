/*
 * Records one answer per offer: accept and skip do nothing after the first answer. finish runs
 * once and drops the sink, so later deliver calls store nothing and return true.
 */
#include "zmodem/ZmodemIncomingFile.h"

ZmodemIncomingFile::ZmodemIncomingFile(ZmodemFileInfo info, QObject *parent)
    : QObject(parent)
    , m_info(std::move(info))
{
}

void ZmodemIncomingFile::accept(qint64 offset, Sink sink)
{
    if (m_answered)
        return;
    m_answered = true;
    m_accepted = true;
    // A negative offset is clamped to 0.
    m_offset = std::max<qint64>(0, offset);
    m_sink = std::move(sink);
    emit answeredChanged();
}

void ZmodemIncomingFile::skip()
{
    if (m_answered)
        return;
    m_answered = true;
    emit answeredChanged();
}

void ZmodemIncomingFile::finish(bool ok)
{
    if (m_finished)
        return;
    m_finished = true;
    m_sink = nullptr;
    emit finished(ok);
}

#pragma once

#include "zmodem/ZmodemHandlerTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// What a terminal session does with ZMODEM transfers: the offer handler saves
// an incoming file in a directory the user picks, the request handler sends
// a file the user picks. Both report progress in the terminal through the
// given writer. The pickers go through DialogService::get().
class ZmodemHandlers : public QObject {
    Q_OBJECT
public:
    using TerminalWriter = std::function<void(const QString &text)>;

    explicit ZmodemHandlers(TerminalWriter writeTerminal, QObject *parent = nullptr);

    QCoro::Task<void> _handleFileOffer(ZmodemIncomingFile *offer);
    QCoro::Task<QList<ZmodemOutgoingFile>> _handleFileRequest();

    // Hooks for a ZmodemMultiplexer (they keep a guard on this object).
    ZmodemOfferHandler offerHandler();
    ZmodemRequestHandler requestHandler();

    // "\r\033[K" + name + ": " + percent with one decimal + "%".
    static QString progressLine(const QString &name, qint64 count, qint64 size);

private:
    TerminalWriter m_write;
    // The ZMODEM session whose last "Received " line is still the current
    // terminal line: the next file of that batch starts on a new line
    // instead of overwriting it.
    QPointer<QObject> m_receivedLineOf;
};

#pragma once

#include "zmodem/ZmodemIncomingFile.h"
#include "zmodem/ZmodemOutgoingFile.h"

#include <QCoroTask>
#include <QList>
#include <functional>

// The two hooks through which a ZMODEM session reaches the user.
// Offer: the remote side sends a file; answer it with accept() or skip().
// The pointer stays valid until the file's finished() or the session's end;
// keep a QPointer across suspension points.
using ZmodemOfferHandler = std::function<QCoro::Task<void>(ZmodemIncomingFile *offer)>;
// Request: the remote side wants files; an empty list sends none.
using ZmodemRequestHandler = std::function<QCoro::Task<QList<ZmodemOutgoingFile>>()>;

/*
 * Emits success and failure notices on the shared Notices object, cutting each message first.
 */
#include "app/Notices.h"

#include "app/Log.h"

Notices &Notices::instance()
{
    static Notices notices;
    return notices;
}

QString Notices::cut(const QString &message)
{
    // Example: a 60-unit message keeps units 0 to 49; titles pass through uncut.
    return message.size() > MaxMessageLength ? message.left(MaxMessageLength) : message;
}

void showToastSuccess(const QString &title, const QString &message)
{
    emit Notices::instance().posted(Notices::Success, title, Notices::cut(message));
}

void showToastFail(const QString &title, const QString &message)
{
    emit Notices::instance().posted(Notices::Fail, title, Notices::cut(message));
}

/*
 * Keeps the process-wide list of open overlays, newest last, and creates or removes each
 * OverlayEntry over the window of a given widget. Entries are held through QPointer, so an entry
 * destroyed elsewhere reads as null. entries() and last() skip such nulls, and forget() prunes
 * them when an entry dies without removeOverlay. Showing an entry and each successful
 * removeOverlay emit changed(); forget does not.
 */
#include "ui/OverlayService.h"

#include "ui/OverlayEntry.h"

#include <QWidget>

OverlayService &OverlayService::instance()
{
    static OverlayService service;
    return service;
}

OverlayEntry *OverlayService::showOverlay(QWidget *context, QWidget *content, bool closable, int height, int width)
{
    // With no window, content gets no parent. It is deleted here so the call always takes
    // ownership of it, and the caller gets nullptr.
    QWidget *window = context ? context->window() : nullptr;
    if (!window) {
        delete content;
        return nullptr;
    }
    auto *entry = new OverlayEntry(window, content, closable, height, width);
    // A click on the dim layer or the close mark goes through removeOverlay, the same path as
    // removeLast.
    connect(entry, &OverlayEntry::closeRequested, this, [this, entry] { removeOverlay(entry); });
    // Covers an entry that is destroyed together with its window while it is still listed.
    connect(entry, &QObject::destroyed, this, &OverlayService::forget);
    m_entries.append(entry);
    emit changed();
    return entry;
}

void OverlayService::removeOverlay(OverlayEntry *entry)
{
    if (!entry)
        return;
    const qsizetype i = m_entries.indexOf(QPointer<QObject>(entry));
    // An unknown or already removed entry stops here, so it is never deleted twice and changed()
    // is not emitted twice.
    if (i < 0)
        return;
    m_entries.removeAt(i);
    entry->hide();
    // The delete is deferred because this can run from the entry's own closeRequested signal,
    // while its event handler is still on the stack.
    entry->deleteLater();
    emit changed();
}

void OverlayService::removeLast()
{
    if (OverlayEntry *entry = last())
        removeOverlay(entry);
}

QList<OverlayEntry *> OverlayService::entries() const
{
    QList<OverlayEntry *> out;
    for (const auto &e : m_entries)
        if (e)
            out.append(static_cast<OverlayEntry *>(e.data()));
    return out;
}

OverlayEntry *OverlayService::last() const
{
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        if (*it)
            return static_cast<OverlayEntry *>(it->data());
    return nullptr;
}

void OverlayService::forget(QObject *entry)
{
    // The window was destroyed with the entry still open.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
        if (!m_entries[i] || m_entries[i].data() == entry)
            m_entries.removeAt(i);
}

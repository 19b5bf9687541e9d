#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class OverlayEntry;

// The process-wide list of open overlays, in the order they were opened. Forms
// and lists shown in an overlay close themselves with removeLast().
class OverlayService : public QObject {
    Q_OBJECT
public:
    static OverlayService &instance();

    // Shows content in a width x height box over the dimmed window of context.
    OverlayEntry *showOverlay(QWidget *context, QWidget *content, bool closable, int height, int width);
    // Removes the entry from the list and from the window (no-op when unknown).
    void removeOverlay(OverlayEntry *entry);
    // Removes the newest entry, if any.
    void removeLast();

    QList<OverlayEntry *> entries() const;
    OverlayEntry *last() const;

signals:
    void changed();

private:
    OverlayService() = default;
    void forget(QObject *entry);
    // Held as QObject so a half-destroyed entry is never cast.
    QList<QPointer<QObject>> m_entries;
};

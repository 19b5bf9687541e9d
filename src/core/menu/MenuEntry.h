#pragma once

#include <QList>
#include <QString>

// One entry of the menu column: its key, its hover text (shown as it is,
// without translation; empty for none) and the name of its icon file under
// static/img/menu/. The click of an entry is MenuLogic::activate(key).
struct MenuEntry {
    QString key;
    QString hoverText;
    QString icon;

    // The entries from the top of the column down; "about" sits apart at the bottom.
    static QList<MenuEntry> topEntries();
    static MenuEntry aboutEntry();
};

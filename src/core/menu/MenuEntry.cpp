/*
 * Lists the menu column's entries as key, hover text and icon name; topEntries gives them from the
 * top down.
 */
#include "menu/MenuEntry.h"

#include "menu/PageKeys.h"

QList<MenuEntry> MenuEntry::topEntries()
{
    // The settings entry has empty hover text, so it shows none, and "localhost" is an action key
    // rather than a page.
    return {
        {PageKeys::Hosts, QStringLiteral("主机列表"), QStringLiteral("dashboard")},
        {PageKeys::Iterm, QStringLiteral("终端"), QStringLiteral("terminal")},
        {PageKeys::Localhost, QStringLiteral("本地终端"), QStringLiteral("laptop")},
        {PageKeys::Forward, QStringLiteral("代理"), QStringLiteral("mediation")},
        {PageKeys::Codes, QStringLiteral("快捷命令"), QStringLiteral("code")},
        {PageKeys::CodeStore, QStringLiteral("命令市场"), QStringLiteral("lightbulb")},
        {PageKeys::Setting, QString(), QStringLiteral("settings")},
    };
}

MenuEntry MenuEntry::aboutEntry()
{
    return {PageKeys::About, QString(), QStringLiteral("rocket")};
}

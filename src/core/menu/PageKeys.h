#pragma once

#include <QString>
#include <QStringList>

// The keys that name the pages of the page area and the entries of the menu.
namespace PageKeys {
inline const QString Hosts = QStringLiteral("hosts");
inline const QString Iterm = QStringLiteral("iterm");
inline const QString Forward = QStringLiteral("forward");
inline const QString Codes = QStringLiteral("codes");
inline const QString CodeStore = QStringLiteral("code_store");
inline const QString Login = QStringLiteral("login");
inline const QString Setting = QStringLiteral("setting");
// Menu keys that name actions rather than pages.
inline const QString Localhost = QStringLiteral("localhost");
inline const QString About = QStringLiteral("about");

// The seven pages in the order they are constructed.
QStringList pageOrder();
bool isPage(const QString &key);
} // namespace PageKeys

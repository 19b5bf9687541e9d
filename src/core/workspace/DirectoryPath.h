#pragma once

#include <QString>
#include <optional>

namespace DirectoryPath {

// The argument of the first "cd" in a terminal line: the letters c and d
// anywhere in the line, optional white space, then the run of non-space
// characters (empty when none). Nothing when the line has no "cd".
std::optional<QString> cdArgument(const QString &line);

// The directory a cd with `arg` leads to from `current`:
//  - an argument starting with "/" is taken as it is;
//  - "~" and "~/..." are taken under `home`, the remote user's home
//    directory ("/root" when it is not known);
//  - otherwise the pieces between "/" are walked from `current`: ".." goes
//    up one level (never above "/"), "" and "." stay, other pieces go down.
QString resolve(const QString &current, const QString &arg, const QString &home = QStringLiteral("/root"));

} // namespace DirectoryPath

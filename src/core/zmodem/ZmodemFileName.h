#pragma once

#include <QString>

// Turning a name offered by a remote sender into a safe local file name.
namespace ZmodemFileName {

// The last component after '/' and '\', without a drive prefix ("C:"),
// control characters replaced by '_'. Empty when nothing usable is left
// ("", ".", "..", "a/").
QString safeBaseName(const QString &offered);

// dir/name when that does not exist yet, else the first free
// "stem (N).ext" in dir.
QString uniquePath(const QString &dir, const QString &name);

} // namespace ZmodemFileName

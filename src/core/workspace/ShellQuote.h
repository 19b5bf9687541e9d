#pragma once

#include <QString>

namespace ShellQuote {

// One single-quoted word for a POSIX shell: the text between single quotes,
// each ' inside written as '\'' so that nothing in it is interpreted.
QString quote(const QString &text);

} // namespace ShellQuote

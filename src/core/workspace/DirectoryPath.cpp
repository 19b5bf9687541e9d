/*
 * Turns a typed shell line into the directory it would move to: cdArgument pulls out the argument
 * of a cd command, and resolve applies it to the current path lexically, without consulting the
 * file system.
 */
#include "workspace/DirectoryPath.h"

#include <QRegularExpression>
#include <QStringList>

namespace DirectoryPath {

std::optional<QString> cdArgument(const QString &line)
{
    // Unanchored, so it matches the first "cd" anywhere in the line; "cd  /tmp x" gives "/tmp",
    // and a bare "cd" gives an empty string rather than nullopt.
    static const QRegularExpression cd(QStringLiteral("cd\\s*([^\\s]*)"));
    const QRegularExpressionMatch m = cd.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

QString resolve(const QString &current, const QString &arg, const QString &home)
{
    if (arg.startsWith(QLatin1Char('/')))
        return arg;
    // "~user" forms are not handled here and fall through to the relative walk.
    if (arg == QLatin1String("~") || arg.startsWith(QLatin1String("~/"))) {
        QString base = home.isEmpty() ? QStringLiteral("/root") : home;
        if (base.endsWith(QLatin1Char('/')) && arg.size() > 1)
            base.chop(1); // a home of "/" must not give "//dir"
        return base + arg.mid(1);
    }

    // Walks each piece of the argument; "." and empty pieces from "//" are skipped, so current
    // "/a/b" with "../c" gives "/a", then "/a/c".
    QString path = current;
    const QStringList pieces = arg.split(QLatin1Char('/'));
    for (const QString &piece : pieces) {
        if (piece.isEmpty() || piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (path == QLatin1String("/"))
                continue;
            const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
            // A cut at 0 means one component, as in "/a", so ".." leaves the root.
            if (cut == 0)
                path = QStringLiteral("/");
            else if (cut > 0)
                path = path.left(cut);
            continue;
        }
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += piece;
    }
    return path;
}

} // namespace DirectoryPath

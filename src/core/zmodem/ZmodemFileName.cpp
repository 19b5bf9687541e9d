/*
 * Reduces a sender's path to one local component with no control characters, then finds a name in
 * the target directory that is not taken yet, appending " (N)" until one is free.
 */
#include "zmodem/ZmodemFileName.h"

#include <QDir>
#include <QFileInfo>

QString ZmodemFileName::safeBaseName(const QString &offered)
{
    QString name = offered;
    // The later of the two separators wins: "a\\b/c" gives "c", and "a/" gives an empty name.
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (cut >= 0)
        name = name.mid(cut + 1);
    // A drive prefix without a separator ("c:x").
    if (name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter())
        name = name.mid(2);
    for (QChar &ch : name) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f || ch.category() == QChar::Other_Control)
            ch = u'_';
    }
    if (name == u"." || name == u"..")
        return {};
    return name;
}

QString ZmodemFileName::uniquePath(const QString &dir, const QString &name)
{
    const QDir directory(dir);
    QString path = directory.filePath(name);
    // A dangling link fails exists() but passes isSymLink(), so it still counts as taken.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return path;
    // "stem (N).ext"; a leading dot is part of the stem (".bashrc (1)").
    qsizetype dot = name.lastIndexOf(u'.');
    // A name with no dot, or with only a leading dot, keeps everything in the stem. "a.tar.gz"
    // becomes "a.tar (1).gz".
    if (dot <= 0)
        dot = name.size();
    const QString stem = name.left(dot);
    const QString ext = name.mid(dot);
    for (int n = 1;; ++n) {
        path = directory.filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext));
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
}

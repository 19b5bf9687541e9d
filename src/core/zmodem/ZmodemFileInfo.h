#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What a ZFILE frame tells about a file. On the wire it is the file name,
// a NUL, then "length mtime mode serial filesRemaining bytesRemaining"
// (length, files and bytes decimal, mtime and mode octal), then a NUL.
struct ZmodemFileInfo {
    QString name;                 // the path name as the sender gives it
    std::optional<qint64> size;   // absent when the sender did not say
    QString mode;                 // octal text, e.g. "100644"
    int filesRemaining = 0;       // this file included
    qint64 bytesRemaining = 0;    // this file included
    qint64 mtime = 0;             // seconds since 1970; 0 when unknown

    static ZmodemFileInfo fromSubpacket(QByteArrayView data);
    QByteArray toSubpacket() const;
};

/*
 * Reads and writes the ZFILE subpacket. fromSubpacket takes the name up to the first NUL and the
 * field text up to the next NUL, then reads fields by position. A missing or unparsable field
 * leaves its default or fallback in place. toSubpacket writes the same layout back, with the
 * serial as 0.
 */
#include "zmodem/ZmodemFileInfo.h"

#include <QList>

ZmodemFileInfo ZmodemFileInfo::fromSubpacket(QByteArrayView data)
{
    ZmodemFileInfo info;
    qsizetype nul = data.indexOf('\0');
    // With no NUL, the whole block is the name and there are no fields.
    if (nul < 0)
        nul = data.size();
    info.name = QString::fromUtf8(data.first(nul));
    QByteArrayView rest = nul < data.size() ? data.sliced(nul + 1) : QByteArrayView();
    const qsizetype end = rest.indexOf('\0');
    if (end >= 0)
        rest = rest.first(end);
    // simplified() trims and collapses runs of whitespace, so " 123  0 " splits into "123" and
    // "0".
    const QList<QByteArray> fields = rest.toByteArray().simplified().split(' ');
    auto field = [&](int i, int base, bool &ok) -> qint64 {
        ok = false;
        return i < fields.size() ? fields.at(i).toLongLong(&ok, base) : 0;
    };
    bool ok = false;
    const qint64 size = field(0, 10, ok);
    if (ok && size >= 0)
        info.size = size;
    const qint64 mtime = field(1, 8, ok);
    if (ok)
        info.mtime = mtime;
    const qint64 mode = field(2, 8, ok);
    if (ok && mode >= 0)
        info.mode = QString::number(mode, 8);
    // Field 3, the serial, is not read. filesRemaining falls back to 1 unless the field is between
    // 1 and 2^30 - 1.
    const qint64 files = field(4, 10, ok);
    info.filesRemaining = ok && files > 0 && files < (1 << 30) ? int(files) : 1;
    const qint64 bytes = field(5, 10, ok);
    // Without a usable field, bytesRemaining falls back to the size, or 0 when the size is
    // unknown.
    info.bytesRemaining = ok && bytes >= 0 ? bytes : info.size.value_or(0);
    return info;
}

QByteArray ZmodemFileInfo::toSubpacket() const
{
    QByteArray out = name.toUtf8();
    out.append('\0');
    bool modeOk = false;
    const qint64 modeValue = mode.toLongLong(&modeOk, 8);
    out.append(QByteArray::number(size.value_or(0)));
    out.append(' ').append(QByteArray::number(mtime, 8));
    // The mode text is parsed back as octal; text that does not parse is sent as 0100644.
    out.append(' ').append(QByteArray::number(modeOk ? modeValue : 0100644, 8));
    out.append(" 0 ").append(QByteArray::number(filesRemaining));
    out.append(' ').append(QByteArray::number(bytesRemaining));
    out.append('\0');
    return out;
}

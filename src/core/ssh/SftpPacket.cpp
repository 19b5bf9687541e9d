/*
 * Encodes and decodes the big-endian SSH wire types that SFTP messages are built from. Writer
 * appends fields to a body, and packet() prefixes that body with a length and a type byte. Reader
 * walks a byte view from a start position. When a field would run past the end, Reader returns
 * zero or an empty value and clears its ok flag, so a caller can read a whole message and check
 * ok() once. statusError turns a status code and the server's message into SshError text.
 */
#include "SftpPacket.h"

#include <QtEndian>

namespace sftp {

Writer &Writer::u8(quint8 v)
{
    m_data.append(char(v));
    return *this;
}

Writer &Writer::u32(quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    m_data.append(b, 4);
    return *this;
}

Writer &Writer::u64(quint64 v)
{
    char b[8];
    qToBigEndian(v, b);
    m_data.append(b, 8);
    return *this;
}

Writer &Writer::str(const QByteArray &s)
{
    u32(quint32(s.size()));
    m_data.append(s);
    return *this;
}

QByteArray Writer::packet(quint8 type) const
{
    QByteArray p;
    p.reserve(m_data.size() + 5);
    char b[4];
    // The length counts the type byte plus the body, not the length field itself. For example, a
    // 4-byte body gives length 5 and a 9-byte packet.
    qToBigEndian(quint32(m_data.size() + 1), b);
    p.append(b, 4);
    p.append(char(type));
    p.append(m_data);
    return p;
}

quint8 Reader::u8()
{
    // A short read leaves the position where it was. ok stays false for good, even if a later,
    // smaller read fits.
    if (m_pos + 1 > m_d.size()) {
        m_ok = false;
        return 0;
    }
    return quint8(m_d[m_pos++]);
}

quint32 Reader::u32()
{
    if (m_pos + 4 > m_d.size()) {
        m_ok = false;
        return 0;
    }
    const quint32 v = qFromBigEndian<quint32>(m_d.constData() + m_pos);
    m_pos += 4;
    return v;
}

quint64 Reader::u64()
{
    if (m_pos + 8 > m_d.size()) {
        m_ok = false;
        return 0;
    }
    const quint64 v = qFromBigEndian<quint64>(m_d.constData() + m_pos);
    m_pos += 8;
    return v;
}

QByteArray Reader::str()
{
    return bytes().toByteArray();
}

QByteArrayView Reader::bytes()
{
    const quint32 n = u32();
    // The sum is done in 64 bits, so a length near 2^32 cannot wrap. A length running past the end
    // fails without moving the position.
    if (!m_ok || qint64(m_pos) + n > m_d.size()) {
        m_ok = false;
        return {};
    }
    const QByteArrayView s = m_d.sliced(m_pos, n);
    m_pos += n;
    return s;
}

void Reader::attrs(SftpEntry &e)
{
    // Fields appear only when their flag bit is set, and always in this fixed order. Each one is
    // read or skipped in turn to keep the position right. uid/gid, the access time and the
    // extension pairs are read and dropped.
    const quint32 flags = u32();
    if (flags & AttrSize)
        e.size = u64();
    if (flags & AttrUidGid) {
        u32();
        u32();
    }
    if (flags & AttrPermissions) {
        e.permissions = u32();
        // The file-type bits of the mode select the kind; for example, 0100644 masks to 0100000, a
        // regular file. Without the permissions flag, kind is left unchanged.
        switch (e.permissions & 0170000) {
        case 0040000: e.kind = SftpEntry::Kind::Directory; break;
        case 0100000: e.kind = SftpEntry::Kind::File; break;
        case 0120000: e.kind = SftpEntry::Kind::Symlink; break;
        default: e.kind = SftpEntry::Kind::Other; break;
        }
    }
    if (flags & AttrTimes) {
        u32(); // access time
        e.modified = QDateTime::fromSecsSinceEpoch(qint64(u32()));
    }
    if (flags & AttrExtended) {
        const quint32 n = u32();
        for (quint32 i = 0; i < n && m_ok; ++i) {
            str();
            str();
        }
    }
}

SshError statusError(quint32 code, const QString &message, const QString &path)
{
    QString what;
    switch (code) {
    case FxEof: what = QStringLiteral("End of file"); break;
    case FxNoSuchFile: what = QStringLiteral("No such file"); break;
    case FxPermissionDenied: what = QStringLiteral("Permission denied"); break;
    case FxFailure: what = QStringLiteral("Failure"); break;
    default: what = QStringLiteral("SFTP error %1").arg(code); break;
    }
    // The server's message is appended only when it adds something. For example, code 2 with
    // message "No such file" and path /a gives "/a: No such file".
    if (!message.isEmpty() && message != what)
        what += QStringLiteral(" (%1)").arg(message);
    if (!path.isEmpty())
        what = path + QStringLiteral(": ") + what;
    return SshError::make(SshError::Kind::Protocol, what);
}

} // namespace sftp

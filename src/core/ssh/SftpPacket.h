#pragma once

#include "SshTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// SFTP version 3 message encoding (draft-ietf-secsh-filexfer-02).
namespace sftp {

enum : quint8 {
    Init = 1, Version = 2, Open = 3, Close = 4, Read = 5, Write = 6, Lstat = 7, Fstat = 8,
    Opendir = 11, Readdir = 12, Remove = 13, Mkdir = 14, Rmdir = 15, Realpath = 16, Stat = 17,
    Rename = 18,
    Status = 101, Handle = 102, Data = 103, Name = 104, Attrs = 105,
    Extended = 200, ExtendedReply = 201,
};
enum : quint32 { FxOk = 0, FxEof = 1, FxNoSuchFile = 2, FxPermissionDenied = 3, FxFailure = 4 };
enum : quint32 { OpenRead = 0x1, OpenWrite = 0x2, OpenAppend = 0x4, OpenCreate = 0x8, OpenTruncate = 0x10 };
enum : quint32 { AttrSize = 0x1, AttrUidGid = 0x2, AttrPermissions = 0x4, AttrTimes = 0x8, AttrExtended = 0x80000000u };

// Appends SSH wire types.
class Writer {
public:
    Writer &u8(quint8 v);
    Writer &u32(quint32 v);
    Writer &u64(quint64 v);
    Writer &str(const QByteArray &s);
    Writer &path(const QString &p) { return str(p.toUtf8()); }
    // Wraps the body into a packet: length, type, body.
    QByteArray packet(quint8 type) const;
    const QByteArray &bytes() const { return m_data; }

private:
    QByteArray m_data;
};

// Reads SSH wire types from bytes that outlive it; ok() turns false on the
// first short read.
class Reader {
public:
    explicit Reader(QByteArrayView d, qsizetype pos = 0) : m_d(d), m_pos(pos) {}
    quint8 u8();
    quint32 u32();
    quint64 u64();
    QByteArray str();
    // A string's bytes in place: valid as long as the bytes read from.
    QByteArrayView bytes();
    bool atEnd() const { return m_pos >= m_d.size(); }
    // Fills the attribute fields of e (not its name).
    void attrs(SftpEntry &e);
    bool ok() const { return m_ok; }

private:
    QByteArrayView m_d;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

// Text for an SFTP status code and the server's message.
SshError statusError(quint32 code, const QString &message, const QString &path);

} // namespace sftp

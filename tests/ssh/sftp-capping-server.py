#!/usr/bin/env python3
"""OpenSSH's sftp-server behind a filter that makes it a more limited server:
it sends at most CAP bytes per read reply (a short read, which SFTP allows)
and announces no protocol extensions, so clients cannot learn the cap up front.

usage: sftp-capping-server.py CAP   (speaks SFTP on standard input and output)
"""
import os
import struct
import subprocess
import sys
import threading

SSH_FXP_VERSION = 2
SSH_FXP_DATA = 103

cap = int(sys.argv[1])
server = subprocess.Popen(["/usr/lib/openssh/sftp-server"], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, bufsize=0)


def requests():
    while True:
        chunk = os.read(0, 65536)
        if not chunk:
            break
        server.stdin.write(chunk)
    server.stdin.close()


threading.Thread(target=requests, daemon=True).start()


def read_exactly(n):
    buf = b""
    while len(buf) < n:
        part = server.stdout.read(n - len(buf))
        if not part:
            sys.exit(0)
        buf += part
    return buf


out = sys.stdout.buffer
while True:
    (length,) = struct.unpack(">I", read_exactly(4))
    body = read_exactly(length)
    kind = body[0]
    if kind == SSH_FXP_VERSION:
        body = body[:5]  # type and version, no extensions
    elif kind == SSH_FXP_DATA:
        request_id, size = struct.unpack(">II", body[1:9])
        if size > cap:
            body = body[:1] + struct.pack(">II", request_id, cap) + body[9:9 + cap]
    out.write(struct.pack(">I", len(body)) + body)
    out.flush()

#!/usr/bin/env bash
# start-sshd.sh DIR [HOSTKEY]: starts one OpenSSH sshd on 127.0.0.1 at a free port,
# with its state in DIR (config, host key, log, pid). Authorised keys come from
# $VELKOR_TEST_SSHD_AUTHKEYS when set. HOSTKEY: an existing private host key to
# use, else one is generated. Prints "PORT PID" once the port accepts connections.
set -euo pipefail
dir=$1
hostkey=${2:-}
mkdir -p "$dir" /run/sshd
chmod 700 "$dir"
if [ -z "$hostkey" ]; then
  hostkey="$dir/host_ed25519"
  [ -f "$hostkey" ] || ssh-keygen -q -t ed25519 -N '' -C velkor-test-host -f "$hostkey"
fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
authkeys=${VELKOR_TEST_SSHD_AUTHKEYS:-$dir/authorized_keys}
cat > "$dir/sshd_config" <<CFG
Port $port
ListenAddress 127.0.0.1
HostKey $hostkey
PidFile $dir/sshd.pid
AuthorizedKeysFile $authkeys
StrictModes no
UsePAM yes
KbdInteractiveAuthentication yes
PasswordAuthentication yes
PubkeyAuthentication yes
PermitRootLogin no
AllowTcpForwarding yes
MaxSessions 64
MaxStartups 64
LogLevel DEBUG1
Subsystem sftp /usr/lib/openssh/sftp-server
CFG
/usr/sbin/sshd -D -f "$dir/sshd_config" -E "$dir/sshd.log" </dev/null >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "$port $pid"
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
echo "sshd did not start; see $dir/sshd.log" >&2
kill "$pid" 2>/dev/null || true
exit 1
